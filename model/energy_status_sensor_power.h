// Power from an energy-status counter: the energy the counter gained since the previous
// reading divided by the time between them. The register picks the name, the power plane
// (kind) and the register holding the energy unit.
#pragma once

#include "model/sensor_types.h"

#include <cstdint>
#include <memory>

class CpuHardwareProvider;
class IHwTimer;

// Energy-status registers (Intel SDM vol. 4 "RAPL"; AMD PPR "Core/Package Energy").
inline constexpr uint32_t MSR_RAPL_POWER_UNIT = 0x606;
    inline constexpr unsigned RAPL_ENERGY_UNIT_SHIFT = 8;  // bits 12..8: 1/2^n J per step
    inline constexpr uint32_t RAPL_ENERGY_UNIT_MASK = 0x1F;
inline constexpr uint32_t MSR_PKG_ENERGY_STATUS = 0x611;
inline constexpr uint32_t MSR_DRAM_ENERGY_STATUS = 0x619;
inline constexpr uint32_t MSR_PP0_ENERGY_STATUS = 0x639;
inline constexpr uint32_t MSR_PP1_ENERGY_STATUS = 0x641;
inline constexpr uint32_t MSR_AMD_RAPL_POWER_UNIT = 0xC0010299;
inline constexpr uint32_t MSR_AMD_CORE_ENERGY_STATUS = 0xC001029A;
inline constexpr uint32_t MSR_AMD_PKG_ENERGY_STATUS = 0xC001029B;

class EnergyStatusSensorPower : public SensorPower {
public:
    // Takes the energy unit from the unit register.
    static constexpr uint8_t kUnitFromRegister = 255;

    // number: the package (or, for the per-core register, the core) number in the name.
    // unitShift: a fixed unit exponent, or kUnitFromRegister. timer: the reference timer;
    // an OptimalHwTimer when empty.
    EnergyStatusSensorPower(uint32_t msr, std::shared_ptr<CpuHardwareProvider> provider, int number,
                            uint8_t unitShift = kUnitFromRegister, std::shared_ptr<IHwTimer> timer = {});

    // Once: starts the timer on a first non-zero counter reading, learns the unit and takes a
    // first reading. Later calls do nothing.
    void Initialize(IKernelMode* kernel);
    // Whether the first reading after Initialize succeeded.
    bool IsValid() override;
    // Milliwatts since the previous reading; false when the counter is not in the cache or no
    // unit is known (the value then stays).
    bool Read(IKernelMode* kernel) override;

    uint32_t GetRegister() const { return msr; }
    uint32_t GetUnitRegister() const { return unitMsr; }

private:
    uint32_t msr;
    uint32_t unitMsr;
    std::shared_ptr<CpuHardwareProvider> provider;
    uint64_t lastRaw = 0;
    uint32_t unitDivisor = 0;  // counter steps per joule; 0 = not known
    uint8_t unitShift;
    bool startedOk = false;
    bool started = false;
    std::shared_ptr<IHwTimer> timer;
};
