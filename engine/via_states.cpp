// CVIA's derived-state computation: what the full pass concludes from each thread's readings
// (features, caches, multipliers, platform, default voltage, mobile flag, bus clock).
#include "engine/via.h"

#include "engine/via_clock_rules.h"
#include "engine/via_registers.h"
#include "engine/via_thermal.h"

using namespace ardentis::via;

namespace {

// The C3 and older bus-clock rule covers raw signatures up to this one.
constexpr uint32_t kLastPowerOnConfigBusSignature = 0x69F;
// The C7 runs a 100 MHz bus.
constexpr float kC7BusClockMhz = 100.0f;
// Nano perfStatus multiplier codes are divided by 2; for example, code 21 gives 10.5.
constexpr uint8_t kNanoMultiplierDivisor = 2;

}  // namespace

void CVIA::ComputeThreadStates() {
    for (int index = 0; index < recordCount_; ++index) {
        if (IsValidThread(index)) {
            // Threads that IsValidThread rejects keep their earlier state.
            ComputeThreadState(index);
        }
    }
}

void CVIA::ComputeThreadState(int index) {
    ViaThreadRecord& r = records[index];
    ViaThreadState& s = states[index];
    const uint32_t signature = r.signature;

    // ComputeMultipliers must run before the frequency product below. platformFlags must be set
    // before the C7 mobile test reads it.
    ComputeFeatureBits(index);
    ComputeCacheSizes(index);
    ComputeMultipliers(index);

    // Only the two C7 models set platformFlags; every other signature keeps its current value.
    if (signature == kSigC7Model10) {
        s.platformFlags = PlatformFlagsModel10(r.msr1153.eax);
    } else if (signature == kSigC7Model13) {
        s.platformFlags = PlatformFlagsModel13(r.msr1154.eax);
    }
    if (signature >= kSigC7Model10) {
        // Example: perfStatus edx low byte 0x10 gives 16 × 16 + 700 = 956 mV, so 0.956 V.
        s.defaultVoltage = DefaultVoltsFromPerfStatusHi(r.perfStatus.edx);
    }
    if (signature == kSigC3Nehemiah) {
        s.mobile = BitSet(r.msr110A.eax, kC3ConfigurationLoMobileBit);
    } else if (r.signatureRaw > 0x69F && signature < kSigNano) {
        s.mobile = s.platformFlags == 0;
    }

    const float bus = FullPassBusClock(index);
    // Example: a C7 with default multiplier 10 and the 100 MHz bus gives 1000 MHz. If no bus rule
    // matches, the bus is 0 and so is the frequency.
    s.frequency = s.clockBlock.defaultMultiplier * bus;
    s.clockBlock.busClock = bus;
    s.clockBlock.frequency = s.frequency;
}

void CVIA::ComputeFeatureBits(int index) {
    const ViaThreadRecord& r = records[index];
    ViaFeatureBits& bits = states[index].featureBits;
    // The reset clears basic[5], and nothing below sets it.
    bits = ViaFeatureBits{};
    bits.basic[0] = BitSet(r.cpuid1.edx, kFeaturesEdxMultiThreadingBit);
    bits.basic[1] = BitSet(r.cpuid1.ecx, kFeaturesEcxVmxBit);
    bits.basic[2] = BitSet(r.cpuidExt1.edx, kExtendedFeaturesEdxNoExecuteBit);
    bits.basic[3] = BitSet(r.cpuid1.ecx, kFeaturesEcxSmxBit);
    bits.basic[4] = BitSet(r.cpuid1.ecx, kFeaturesEcxEistBit);
}

void CVIA::ComputeCacheSizes(int index) {
    const CacheInfo caches = GetCacheDescriptors(index);
    states[index].l2CacheKb = caches.level2.sizeKb;
    states[index].l3CacheKb = caches.level3.sizeKb;
}

void CVIA::ComputeMultipliers(int index) {
    ViaThreadRecord& r = records[index];
    ClockInfo& clock = states[index].clockBlock;
    const uint32_t signature = r.signature;
    // WinChip and C3 report one fixed multiplier, so all four fields get the same value.
    if (signature < kSigC3Samuel) {
        r.multiplierDivisor = 1;
        const float m = WinChipMultiplier(r.msr147.eax, r.msr10A.eax);
        clock.defaultMultiplier = clock.maxMultiplier = clock.minMultiplier = clock.multiplier = m;
    } else if (signature < kSigC7Model10) {
        const float m = C3Multiplier(signature, r.powerOnConfigMsr.eax);
        clock.defaultMultiplier = clock.maxMultiplier = clock.minMultiplier = clock.multiplier = m;
    } else {
        r.multiplierDivisor = signature < kSigNano ? 1 : kNanoMultiplierDivisor;
        const auto divisor = static_cast<float>(r.multiplierDivisor);
        // Example: a Nano max code of 40 gives 40 / 2 = 20.0; on a C7 the same code gives 40.0.
        clock.maxMultiplier = static_cast<float>(kPerfStatusHiMaxMultiplier.Of(r.perfStatus.edx)) / divisor;
        clock.minMultiplier = static_cast<float>(kPerfStatusHiMinMultiplier.Of(r.perfStatus.edx)) / divisor;
        clock.defaultMultiplier = clock.maxMultiplier;
        clock.multiplier = GetCurrentMultiplier(index);
    }
}

float CVIA::FullPassBusClock(int index) {
    const ViaThreadRecord& r = records[index];
    // The first test uses the raw signature, so every stepping up to 0x69F (all WinChip and C3)
    // decodes the power-on configuration MSR.
    if (r.signatureRaw <= kLastPowerOnConfigBusSignature) {
        return C3BusClockMhz(r.powerOnConfigMsr.eax);
    }
    // Every stepping of both C7 models.
    if (r.signature == kSigC7Model10 || r.signature == kSigC7Model13) {
        return kC7BusClockMhz;
    }
    // Nano and later decode MSR 0xCD; any other signature gets 0 MHz.
    if (r.signature > 0x6EF) {
        return NanoBusClockMhz(r.fsbFrequencyMsr.eax);
    }
    return 0.0f;
}
