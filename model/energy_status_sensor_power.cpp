/*
 * Maps each known energy-status register to a name template, a power plane kind and a unit
 * register, with a catch-all for other registers. Initialize starts the reference timer on a first
 * non-zero counter reading, learns the unit divisor and takes a first reading. Each Read then
 * turns the counter gain since the stored raw value, and the timer's elapsed seconds, into
 * milliwatts. Register reads go through the shared provider.
 */
#include "model/energy_status_sensor_power.h"

#include "model/cpu_hardware_provider.h"
#include "model/format_string.h"
#include "model/sensor_arithmetic.h"
#include "model/sensor_kinds.h"
#include "platform/optimal_hw_timer.h"

namespace {

struct EnergyRegister {
    uint32_t msr;
    const char* name;  // may hold %d for the number
    int plane;
    uint32_t unitMsr;
};

constexpr EnergyRegister kEnergyRegisters[] = {
    {MSR_PKG_ENERGY_STATUS, "Package Power", SensorKind::PowerPackage, MSR_RAPL_POWER_UNIT},
    {MSR_PP0_ENERGY_STATUS, "IA Cores", SensorKind::PowerCores, MSR_RAPL_POWER_UNIT},
    {MSR_PP1_ENERGY_STATUS, "iGPU", SensorKind::PowerGraphics, MSR_RAPL_POWER_UNIT},
    {MSR_DRAM_ENERGY_STATUS, "DRAM", SensorKind::PowerDram, MSR_RAPL_POWER_UNIT},
    {MSR_AMD_PKG_ENERGY_STATUS, "Package Power", SensorKind::PowerPackage, MSR_AMD_RAPL_POWER_UNIT},
    {MSR_AMD_CORE_ENERGY_STATUS, "Core #%d Power", SensorKind::PowerCores, MSR_AMD_RAPL_POWER_UNIT},
};

// Unknown registers get PowerOther and unit register 0. This template has no %d, so the number
// does not appear in the name.
constexpr EnergyRegister kOtherRegister = {0, "Power #", SensorKind::PowerOther, 0};

const EnergyRegister& Describe(uint32_t msr) {
    for (const auto& known : kEnergyRegisters) {
        if (known.msr == msr) {
            return known;
        }
    }
    return kOtherRegister;
}

std::string NameOf(uint32_t msr, int number) {
    std::string name;
    return FormatString(name, Describe(msr).name, number);
}

std::shared_ptr<IHwTimer> TimerOrOptimal(std::shared_ptr<IHwTimer> timer, const CpuHardwareProvider& provider) {
    if (timer) {
        return timer;
    }
    return std::make_shared<OptimalHwTimer>(provider.GetKernel());
}

}  // namespace

// timer is declared after provider, so *this->provider is already set when TimerOrOptimal runs.
// The provider parameter itself has already been moved from.
EnergyStatusSensorPower::EnergyStatusSensorPower(uint32_t msr, std::shared_ptr<CpuHardwareProvider> provider,
                                                 int number, uint8_t unitShift, std::shared_ptr<IHwTimer> timer)
    : SensorPower(NameOf(msr, number), Describe(msr).plane),
      msr(msr),
      unitMsr(Describe(msr).unitMsr),
      provider(std::move(provider)),
      unitShift(unitShift),
      timer(TimerOrOptimal(std::move(timer), *this->provider)) {}

void EnergyStatusSensorPower::Initialize(IKernelMode* kernel) {
    if (started) {
        return;
    }
    uint64_t raw = 0;
    // When the counter reads zero or the timer fails to init, started is still set. Initialize
    // then never retries, and IsValid stays false.
    if (provider->GetMsr(msr, raw) && raw != 0 && timer->Init()) {
        timer->Start();
        lastRaw = raw;
        uint64_t unit = 0;
        // If the unit register cannot be read, unitDivisor stays 0 and every Read returns false.
        if (provider->GetMsr(unitMsr, unit)) {
            const auto exponent = unitShift == kUnitFromRegister
                                      ? static_cast<uint32_t>(unit >> RAPL_ENERGY_UNIT_SHIFT & RAPL_ENERGY_UNIT_MASK)
                                      : uint32_t{unitShift};
            unitDivisor = ardentis::EnergyUnitDivisor(exponent);
        }
        startedOk = Update(kernel);
    }
    started = true;
}

bool EnergyStatusSensorPower::IsValid() {
    return startedOk;
}

bool EnergyStatusSensorPower::Read(IKernelMode*) {
    uint64_t raw = 0;
    // Without a unit the counter means nothing (and would divide by zero).
    if (unitDivisor == 0 || !provider->GetMsr(msr, raw)) {
        return false;
    }
    const double seconds = timer->GetDeltaSeconds();
    // With no elapsed time the previous value stays, but the raw counter is still recorded for the
    // next delta.
    if (seconds > 0.0) {
        value = ardentis::MilliwattsFromEnergy(ardentis::EnergyCounterDelta(lastRaw, raw), unitDivisor, seconds);
    }
    lastRaw = raw;
    return true;
}
