// CIntel's clock side: the multipliers, bus clock, rated frequency and crystal clock of the
// full pass, the current multiplier, the clock record the model reads and the engine's
// bus-clock measurement.
#include "engine/intel.h"

#include "engine/intel_clock_registers.h"
#include "engine/intel_msr.h"
#include "platform/apic_bus_clock.h"

#include <algorithm>

using namespace ardentis::intel;

namespace {

// Converts the kHz readings of the overclocking mailbox and the MCHBAR into MHz, so a reading of
// 100000 gives 100.0.
constexpr float kKhzPerMhz = 1000.0f;
// Multiplier steps: whole multipliers from Sandy Bridge on, halves before.
constexpr unsigned kWholeStepShift = 0;
constexpr unsigned kHalfStepShift = 1;

}  // namespace

// Copies one thread's raw MSR halves and CPUID leaf 0x15/0x16 registers, plus its derived
// platform, SpeedStep, mobile and turbo flags, into one plain record. MultipliersOf, BusClockOf,
// RatedFrequencyOf, TscClocksOf and CurrentMultiplierOf then work from that record alone. Only the
// first perfStatus reading is taken. An invalid index gives a default-constructed record.
ClockReadings CIntel::ClockReadingsOf(int index) {
    ClockReadings c;
    if (!IsValidThread(index)) {
        return c;
    }
    const IntelThreadRecord& r = records[index];
    const IntelThreadState& s = states[index];
    c.familyModel = r.familyModel;
    c.signatureRaw = r.signatureRaw;
    c.platformIdLo = r.platformIdMsr.eax;
    c.powerOnConfigLo = r.powerOnConfigMsr.eax;
    c.busFrequencyIdLo = r.busFrequencyIdMsr.eax;
    c.fsbFrequencyLo = r.fsbFrequencyMsr.eax;
    c.platformInfoLo = r.platformInfoMsr.eax;
    c.platformInfoHi = r.platformInfoMsr.edx;
    c.perfStatusLo = r.perfStatus[0].eax;
    c.perfStatusHi = r.perfStatus[0].edx;
    c.turboRatioLimitLo = r.turboRatioLimit.eax;
    c.cpuid15Eax = r.cpuid15.eax;
    c.cpuid15Ebx = r.cpuid15.ebx;
    c.cpuid15Ecx = r.cpuid15.ecx;
    c.cpuid16Eax = r.cpuid16.eax;
    c.cpuid16Ecx = r.cpuid16.ecx;
    c.platformId = s.platformId;
    c.eist = s.eist;
    c.mobile = s.mobile;
    c.turboConsistent = s.turboConsistent;
    return c;
}

// Does not check the index, so the caller must pass a valid thread. The uncore ratio is
// overwritten only when the uncore PCI read succeeded; otherwise it keeps its earlier value. This
// must run before ComputeBusClockAndRatedFrequency, which reads the default multiplier stored
// here.
void CIntel::ComputeClockFields(int index) {
    IntelThreadState& s = states[index];
    const PciConfigRequest& uncore = records[index].uncoreDevice;
    if (uncore.valid) {
        s.uncoreRatio = kUncoreRatio.Of(uncore.value);
    }
    const Multipliers m = MultipliersOf(ClockReadingsOf(index));
    s.clockBlock.maxMultiplier = m.maxMultiplier;
    s.clockBlock.minMultiplier = m.minMultiplier;
    s.clockBlock.defaultMultiplier = m.defaultMultiplier;
    s.clockBlock.turboMultiplier = m.turboMultiplier;
}

// The previous bus clock is handed to BusClockOf as its fallback. The rated frequency is then
// computed from the new bus clock, so the two assignments cannot swap places.
void CIntel::ComputeBusClockAndRatedFrequency(int index) {
    IntelThreadState& s = states[index];
    const ClockReadings readings = ClockReadingsOf(index);
    const float defaultMultiplier = s.clockBlock.defaultMultiplier;
    s.clockBlock.busClock =
        BusClockOf(readings, records[index].brandString, defaultMultiplier, s.clockBlock.busClock);
    s.ratedFrequency = RatedFrequencyOf(readings, defaultMultiplier, s.clockBlock.busClock);
}

void CIntel::ComputeCrystalClock(int index) {
    IntelThreadState& s = states[index];
    const TscClocks clocks = TscClocksOf(ClockReadingsOf(index));
    // A zero ratio means leaf 0x15 gave nothing usable. The TSC ratio, crystal clock and tscClock
    // record then keep their earlier values.
    if (clocks.tscRatio == 0.0f) {
        return;
    }
    s.tscRatio = clocks.tscRatio;
    s.crystalClock = clocks.crystalClock;
    // tscClock reuses the multiplier and bus fields of a clock record to carry the TSC ratio and
    // the crystal clock.
    s.tscClock.defaultMultiplier = clocks.tscRatio;
    s.tscClock.busClock = clocks.crystalClock;
}

float CIntel::GetCurrentMultiplier(int index) {
    if (!IsValidThread(index)) {
        return 0.0f;
    }
    return CurrentMultiplierOf(ClockReadingsOf(index));
}

float CIntel::RoundToStep(float x) {
    // The step is chosen from thread 0 for every thread.
    return RoundMultiplier(IsModernCore(0) ? kWholeStepShift : kHalfStepShift, x);
}

void CIntel::AdjustClockInfo(int index, ClockInfo* info) {
    if (!IsValidThread(index) || info == nullptr) {
        return;
    }
    AdjustLinkFields(records[index].familyModel, states[index].uncoreRatio, info);
}

ClockInfo CIntel::GetClockInfoRaw(int index) { return IsValidThread(index) ? states[index].clockBlock : ClockInfo{}; }

// The second argument is true exactly when the thread's TSC is not invariant.
float CIntel::MeasureClockWithEngineTimer(bool invariantTsc) { return MeasureCpuClock(&timer, !invariantTsc); }

namespace {

// The mobile Core 2 reports its bus at half speed while in its low-power bus mode.
bool HalfSpeedBus(bool mobile, bool core2, uint32_t perfStatusLo) {
    return mobile && core2 && BitSet(perfStatusLo, kPerfStatusLoHalfBusBit);
}

}  // namespace

// Works in two stages. The first uses the sampled effective clock; the second, run only when the
// first left the frequency at 0, uses the multiplier register and the bus clock. busClock and
// measuredClock are members shared by all calls. Once the second stage stores a nonzero bus, later
// calls skip the timer measurement. Every result passes through AdjustClockInfo before it is
// returned.
ClockInfo CIntel::GetClockInfo(int index) {
    ClockInfo result;
    if (!IsValidThread(index)) {
        return result;
    }
    const IntelThreadRecord& r = records[index];
    const IntelThreadState& s = states[index];
    // This is the cached member bus clock, not the thread's clockBlock.busClock.
    float bus = busClock;
    const float effective = r.effectiveClock.load();
    const float current = GetCurrentMultiplier(index);

    // The effective clock of the sampling threads, where the multiplier register does not
    // tell the whole story.
    if (!HasPerfStatusVoltage(index) && effective > 0.0f) {
        result = s.clockBlock;
        result.frequency = effective;
        // With no cached bus, the bus is derived from the two readings. For example, effective
        // 2400 and multiplier 12 give a bus of 200 and a frequency of 12 × 200 = 2400. With a zero
        // multiplier only the frequency is replaced.
        if (bus == 0.0f) {
            if (current > 0.0f) {
                result.busClock = effective / current;
                result.multiplier = current;
                result.frequency = current * result.busClock;
            }
        } else {
            result.busClock = bus;
            float multiplier = current;
            // On a half-speed bus the register multiplier is kept and only the bus is halved. At
            // or above the default multiplier the sampled clock decides, but never below the
            // register value. For example, 3600 / 133.33 ≈ 27.0, so if that rounds to 27 it beats
            // a register value of 26.
            if (HalfSpeedBus(s.mobile, IsCore2(index), r.perfStatus[0].eax)) {
                result.busClock = bus / 2.0f;
            } else if (s.clockBlock.defaultMultiplier <= current) {
                multiplier = std::max(RoundToStep(effective / bus), current);
            }
            // Keeps the multiplier from falling below the thread's minimum multiplier.
            if (multiplier <= s.clockBlock.minMultiplier) {
                multiplier = s.clockBlock.minMultiplier;
            }
            result.multiplier = multiplier;
            result.frequency = multiplier * result.busClock;
        }
    }

    // The multiplier register and the bus clock.
    if (result.frequency == 0.0f) {
        float multiplier = current;
        // Only Nehalem models get the turbo correction of the first stage here, and only when both
        // the bus and the effective clock are known.
        if (IsNehalem(index) && current >= s.clockBlock.defaultMultiplier && bus > 0.0f && effective > 0.0f) {
            multiplier = std::max(RoundToStep(effective / bus), current);
        }
        if (bus == 0.0f) {
            // The measured clock divided by the default multiplier gives the bus when the TSC is
            // invariant and leaf 0x15 ebx is 0. For example, 2400 / 24 gives 100. Otherwise the
            // current multiplier is the divisor. A bus that stays 0 is still cached, so the next
            // call measures again.
            measuredClock = MeasureClockWithEngineTimer(s.invariantTsc);
            if (s.invariantTsc) {
                if (s.clockBlock.defaultMultiplier != 0.0f && r.cpuid15.ebx == 0) {
                    bus = measuredClock / s.clockBlock.defaultMultiplier;
                }
            } else if (multiplier > 0.0f) {
                bus = measuredClock / multiplier;
            }
            busClock = bus;
        } else if (multiplier == 0.0f) {
            // With the bus known but no multiplier, the multiplier comes from the effective clock,
            // else from an earlier measurement, else from a fresh one. For example, 3400 / 100
            // rounds to 34.
            if (effective > 0.0f) {
                measuredClock = effective;
            } else if (measuredClock == 0.0f) {
                measuredClock = MeasureClockWithEngineTimer(s.invariantTsc);
            }
            if (bus > 0.0f) {
                multiplier = RoundToStep(measuredClock / bus);
            }
        }
        if (bus > 0.0f && multiplier > 0.0f) {
            result = s.clockBlock;
            result.multiplier = multiplier;
            result.busClock = bus;
            result.frequency = bus * multiplier;
        } else {
            // Without both a bus and a multiplier, only the frequency is filled, from the
            // effective clock if any, else from the last measurement.
            result.frequency = effective != 0.0f ? effective : measuredClock;
        }
    }
    AdjustClockInfo(index, &result);
    return result;
}

bool CIntel::IsOcMailboxUsable() {
    // The decision is made on the first call and cached for the object's lifetime.
    if (!ocMailboxUsable_.has_value()) {
        ocMailboxUsable_ = DecideOcMailboxUsable();
    }
    return *ocMailboxUsable_;
}

// Requires thread 0's signature to be at least kOcMailboxFirstSignature and the mailbox MSR to be
// readable. Two probe commands must then answer with nonzero, distinct words. The bus-clock
// command must answer nonzero, differently from the second probe, and without the no-answer
// status. Any mailbox that gives the same word for different commands is therefore rejected.
bool CIntel::DecideOcMailboxUsable() {
    CpuRegisters leaf1;
    if (!Cpuid(0, &leaf1, kLeafFeatures, 0) || leaf1.eax < kOcMailboxFirstSignature || !MsrReadable(kMsrOcMailbox)) {
        return false;
    }
    uint32_t first = 0, second = 0, bus = 0;
    uint8_t status = 0;
    if (!ReadOcMailbox(kOcMailboxFirstProbe, 0, 0, &first, &status) || first == 0) {
        return false;
    }
    if (!ReadOcMailbox(kOcMailboxSecondProbe, 0, 0, &second, &status) || second == 0 || second == first) {
        return false;
    }
    status = 0;
    if (!ReadOcMailbox(kOcMailboxBusClock, 0, 0, &bus, &status) || bus == 0 || status == kOcMailboxStatusNoAnswer ||
        bus == second) {
        return false;
    }
    return true;
}

// Tries three sources in order and returns MHz: the mailbox, then the MCHBAR register, then the
// local APIC timer. It returns 0 when there is no kernel interface. Only the APIC-timer results
// may be halved for a mobile Core 2 bus.
float CIntel::GetBusClock(uint32_t windowUs) {
    if (kernel == nullptr) {
        return 0.0f;
    }
    uint32_t khz = 0;
    uint8_t status = 0;
    if (IsOcMailboxUsable() && ReadOcMailbox(kOcMailboxBusClock, 0, 0, &khz, &status)) {
        return static_cast<float>(khz) / kKhzPerMhz;
    }
    // Clears the value the failed mailbox read may have left before the MCHBAR read.
    khz = 0;
    if (kernel->IntelReadMchbar(kMchbarBusClockOffset, &khz, sizeof(khz))) {
        return static_cast<float>(khz) / kKhzPerMhz;
    }
    if (!IsValidThread(0)) {
        // Without thread records the raw APIC-timer measurement is returned unscaled.
        return ardentis::MeasureBusClockOnApicTimer(kernel, windowUs);
    }
    const IntelThreadState& s0 = states[0];
    if (s0.crystalClock > 0.0f && s0.clockBlock.busClock > 0.0f) {
        // Scales the stored bus clock by how far the APIC timer strays from the crystal clock. For
        // example, 100 × (24.2 / 24) ≈ 100.83.
        return s0.clockBlock.busClock * (ardentis::MeasureBusClockOnApicTimer(kernel, windowUs) / s0.crystalClock);
    }
    float bus = ardentis::MeasureBusClockOnApicTimer(kernel, windowUs);
    // If the APIC timer gives nothing, the engine timer's clock is divided by the default
    // multiplier for an invariant TSC, else by the maximum multiplier. For example, 3000 / 30
    // gives 100.
    if (bus == 0.0f) {
        const float clock = MeasureClockWithEngineTimer(s0.invariantTsc);
        if (s0.invariantTsc) {
            if (s0.clockBlock.defaultMultiplier != 0.0f) {
                bus = clock / s0.clockBlock.defaultMultiplier;
            }
        } else if (s0.clockBlock.maxMultiplier != 0.0f) {
            bus = clock / s0.clockBlock.maxMultiplier;
        }
    }
    if (HalfSpeedBus(s0.mobile, IsCore2(0), records[0].perfStatus[0].eax)) {
        bus /= 2.0f;
    }
    return bus;
}
