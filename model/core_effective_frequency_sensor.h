// "Core #c Thread #t Effective Frequency": the average clock of one logical processor over the
// last interval, from two counters that only count while it is not halted: one at the base
// (reference) clock and one at the actual core clock.
#pragma once

#include "model/sensor_types.h"

#include <cstdint>
#include <memory>

class CpuHardwareProvider;
class IHwTimer;
class SystemBusProvider;

// Fixed-function performance counters (Intel SDM vol. 3B "Fixed-Function Performance Counters").
inline constexpr uint32_t IA32_FIXED_CTR1 = 0x30A;  // unhalted core cycles
inline constexpr uint32_t IA32_FIXED_CTR2 = 0x30B;  // unhalted reference cycles

class CoreEffectiveFrequencySensor : public SensorFrequency {
public:
    // timer: the reference timer; an OptimalHwTimer when empty.
    CoreEffectiveFrequencySensor(int coreNumber, int threadNumber, std::shared_ptr<CpuHardwareProvider> provider,
                                 std::shared_ptr<SystemBusProvider> busProvider, uint32_t referenceCounter,
                                 uint32_t coreCounter, std::shared_ptr<IHwTimer> timer = {});

    // MHz x 1000 over the time since the previous reading. False when the sensor is not
    // valid or a counter is not in the cache; true after a reading even when the interval
    // gave no new value (no time passed, the reference counter stood still, or a counter
    // went backwards).
    bool Read(IKernelMode* kernel) override;
    // Takes the first readings; the sensor is valid from now on only when the counters and
    // a base multiplier exist, the timer works and a first update succeeds.
    virtual bool Start();

private:
    bool ReadCounters(uint64_t& reference, uint64_t& core) const;

    std::shared_ptr<CpuHardwareProvider> provider;
    std::shared_ptr<SystemBusProvider> busProvider;
    uint32_t referenceCounter;
    uint32_t coreCounter;
    int64_t baseRatio = 0;  // x 1000
    uint64_t previousReference = 0;
    uint64_t previousCore = 0;
    uint64_t lastReference = 0;
    uint64_t lastCore = 0;
    std::shared_ptr<IHwTimer> timer;
};
