// CIntel's derived-state computation: what the full pass concludes from each thread's
// readings (classification, TjMax, default voltage, power limits).
#include "engine/intel.h"

#include "engine/intel_brand_index.h"
#include "engine/intel_mobile.h"
#include "engine/intel_model.h"
#include "engine/intel_msr.h"
#include "engine/intel_thermal.h"
#include "engine/intel_tjmax.h"

#include <cstring>

using namespace ardentis::intel;

namespace {

// A null text matches nothing, so a missing brand string fails every test.
bool Contains(const char* text, const char* part) { return text != nullptr && std::strstr(text, part) != nullptr; }

// NetBurst extreme editions with one core per package run a 266 MHz bus.
constexpr float kNetBurstExtremeBusMhz = 266.67f;

}  // namespace

// Threads that fail IsValidThread keep their previous state.
void CIntel::ComputeThreadStates() {
    for (int index = 0; index < recordCount_; ++index) {
        if (IsValidThread(index)) {
            ComputeThreadState(index);
        }
    }
}

// The full pass's derived work consists of the per-thread states alone.
void CIntel::ComputeDerivedStates() { ComputeThreadStates(); }

// Steps run in dependency order: platformId before IsMobileProcessor, mobile before the default
// voltage and TjMax, and the bus clock before TjMax and ExtremeEdition read it.
void CIntel::ComputeThreadState(int index) {
    const IntelThreadRecord& r = records[index];
    IntelThreadState& s = states[index];
    const uint32_t fm = r.familyModel;

    s.platformId = kPlatformIdHi.Of(r.platformIdMsr.edx);
    s.throttleOffset = ThrottleOffsetFromTarget(r.temperatureTarget);
    ComputeFeatureBits(index);
    s.ratioUnlocked = RatioUnlocked(index);
    // True when the first package has more threads than cores, e.g. 8 threads on 4 cores.
    s.hyperThreading = GetCoresPerPackage() < GetFirstPackageThreadCount();
    // Only familyModel 0x106A0 and models above 0x106DF set turboConsistent, comparing leaf 6's
    // turbo bit with miscEnable's inverted turbo-disable bit; other models leave it as it was.
    if (fm == 0x106A0 || fm > 0x106DF) {
        s.turboConsistent = BitSet(r.leaf6Eax, kPowerEaxTurboBit) ==
                            !BitSet(r.miscEnable.edx, kMiscEnableHiTurboDisableBit);
    }
    s.mobile = IsMobileProcessor(fm, s.platformId, s.eist);
    ComputeClockFields(index);
    ComputeDefaultVoltage(index);
    ComputePowerLimits(index);

    // Held across the server and extreme-edition checks and released right after its last use.
    EngineText brand = GetBrandString(index);
    ComputeBusClockAndRatedFrequency(index);
    // IsP6Server adds parts with familyModel 0x600 to 0x6FF by model, cache size or brand index.
    s.isServer = Contains(brand.get(), "Xeon") || IsP6Server(index);
    s.tjMax = DetermineTjMax(index);
    s.extremeEdition = ExtremeEdition(index, brand.get());
    brand.reset();
    ComputeCrystalClock(index);
}

namespace {

// The CPUID register a feature flag is copied from.
enum class FeatureSource { Leaf1Ecx, Leaf1Edx, ExtendedEdx };

// One byte of featureBits: the CPUID register and bit it copies.
struct FeatureFlag {
    int slot;
    FeatureSource source;
    unsigned bit;
};

// The flags after multi-threading (slot 0) and miscEnable bit 25 (slot 5), which have
// sources of their own.
constexpr FeatureFlag kBasicFlags[] = {
    {1, FeatureSource::Leaf1Ecx, 5},      // VMX
    {2, FeatureSource::ExtendedEdx, 20},  // execute disable
    {3, FeatureSource::Leaf1Ecx, 6},      // SMX
    {4, FeatureSource::Leaf1Ecx, 7},      // Enhanced SpeedStep
};

// Slots 1, 8, 9 and 13 to 15 have no row and stay 0, as ComputeFeatureBits clears the struct
// first.
constexpr FeatureFlag kExtendedFlags[] = {
    {0, FeatureSource::Leaf1Edx, 23},     // MMX
    {2, FeatureSource::Leaf1Edx, 25},     // SSE
    {3, FeatureSource::Leaf1Edx, 26},     // SSE2
    {4, FeatureSource::Leaf1Ecx, 0},      // SSE3
    {5, FeatureSource::Leaf1Ecx, 9},      // SSSE3
    {6, FeatureSource::Leaf1Ecx, 19},     // SSE4.1
    {7, FeatureSource::Leaf1Ecx, 20},     // SSE4.2
    {10, FeatureSource::ExtendedEdx, 29}, // Intel 64
    {11, FeatureSource::Leaf1Ecx, 25},    // AES
    {12, FeatureSource::Leaf1Ecx, 30},    // RDRAND
};

// 1 when the bit is set, else 0; the trailing return covers only a source value outside the three
// enumerators.
uint8_t FlagOf(const IntelThreadRecord& r, const FeatureFlag& flag) {
    switch (flag.source) {
        case FeatureSource::Leaf1Ecx:
            return BitSet(r.cpuid1.ecx, flag.bit);
        case FeatureSource::Leaf1Edx:
            return BitSet(r.cpuid1.edx, flag.bit);
        case FeatureSource::ExtendedEdx:
            return BitSet(r.cpuidExt1.edx, flag.bit);
    }
    return 0;
}

}  // namespace

void CIntel::ComputeFeatureBits(int index) {
    const IntelThreadRecord& r = records[index];
    IntelFeatureBits& bits = states[index].featureBits;
    bits = IntelFeatureBits{};

    // When any topology leaf was read, the first leaf's logical-processor field overrides leaf 1's
    // HTT bit; nonzero means multi-threading.
    bool multiThreading = BitSet(r.cpuid1.edx, kFeaturesEdxHttBit);
    if (r.topologyLeaves.GetCount() > 0) {
        multiThreading = kTopologyEbxLogicalAboveOne.Of(r.topologyLeaves.GetAt(0)->ebx) != 0;
    }
    bits.basic[0] = multiThreading;
    for (const FeatureFlag& flag : kBasicFlags) {
        bits.basic[flag.slot] = FlagOf(r, flag);
    }
    // Slot 5 comes from the low half of miscEnable, not from CPUID.
    bits.basic[5] = BitSet(r.miscEnable.eax, kMiscEnableLoFeatureBit);
    for (const FeatureFlag& flag : kExtendedFlags) {
        bits.extended[flag.slot] = FlagOf(r, flag);
    }
}

// Any one of four model-specific tests suffices and the first match returns; none applying gives
// false.
bool CIntel::RatioUnlocked(int index) {
    const IntelThreadRecord& r = records[index];
    const bool platformIdUnlock = BitSet(r.platformIdMsr.eax, kPlatformIdLoRatioLockedBit);
    if (IsOldAtom(index) && platformIdUnlock) {
        return true;
    }
    if (HasPerfStatusVoltage(index) && BitSet(r.platformInfoMsr.eax, kPlatformInfoLoRatioUnlockedBit)) {
        return true;
    }
    if (IsNetBurst(index)) {
        const uint32_t extendedModel = kSignatureExtendedModel.Of(r.signatureRaw);
        const bool bit17 = BitSet(r.platformIdMsr.edx, kPlatformIdHiNetBurstBit);
        // The bit's meaning flips: set unlocks up to extended model 1, clear unlocks from 2 on, so
        // extended model 3 with it clear gives true.
        if ((extendedModel <= 1 && bit17) || (extendedModel >= 2 && !bit17)) {
            return true;
        }
    }
    // P6 signatures read the lock bit in opposite senses: from 0x6F2 a clear bit unlocks, from
    // 0x652 to 0x6F1 a set bit does.
    if (r.signature < 0x700) {
        if (r.signature >= 0x6F2 && !platformIdUnlock) {
            return true;
        }
        if (r.signature > 0x651 && r.signature < 0x6F2 && platformIdUnlock) {
            return true;
        }
    }
    return false;
}

// The first applicable family test decides; modern cores go by brand alone, so a name ending in
// 4770K matches "0K".
bool CIntel::ExtremeEdition(int index, const char* brand) {
    const IntelThreadRecord& r = records[index];
    const IntelThreadState& s = states[index];
    const uint32_t fm = r.familyModel;
    if (IsModernCore(index)) {
        return Contains(brand, "0K") || Contains(brand, "0X");
    }
    if (fm == 0x106A0 || fm > 0x106DF) {
        return kPlatformInfoLoExtreme.Of(r.platformInfoMsr.eax) != 0;
    }
    if (!IsNetBurst(index)) {
        // Other non-NetBurst parts need a familyModel above 0x6EF and the extreme bit of
        // perfStatus slot 0.
        return fm > 0x6EF && BitSet(r.perfStatus[0].eax, kPerfStatusLoExtremeBit);
    }
    // NetBurst models differ: 0xF60 needs two cores with hyper-threading, 0xF20 platform ID 2 or 4
    // plus an L3 cache, 0xF40 the exact 266.67 MHz bus and platform ID 4 on one core, else
    // hyper-threading.
    switch (fm) {
        case 0xF60:
            return GetCoresPerPackage() == 2 && s.hyperThreading;
        case 0xF20:
            return (s.platformId == 2 || s.platformId == 4) && s.l3CacheKb != 0;
        case 0xF40:
            if (GetCoresPerPackage() == 1) {
                return s.platformId == 4 && s.clockBlock.busClock == kNetBurstExtremeBusMhz;
            }
            return s.hyperThreading;
        default:
            return false;
    }
}

// defaultVoltage and vidValid change only when a nonzero VID is decoded; otherwise both keep their
// earlier values.
void CIntel::ComputeDefaultVoltage(int index) {
    const IntelThreadRecord& r = records[index];
    IntelThreadState& s = states[index];
    const uint32_t fm = r.familyModel;
    if (!SlotHasValue(r.perfStatus[0]) || IsNehalem(index)) {
        return;
    }
    // Families with a default VID: NetBurst with EIST, familyModel 0x6E0 to 0x6F0, 0x10660 and up,
    // and IsPentiumM parts.
    const bool hasDefaultVid = (s.eist && IsNetBurst(index)) || (fm >= 0x6E0 && fm <= 0x6F0) || fm >= 0x10660 ||
                               IsPentiumM(index);
    const uint32_t vid = kPerfStatusHiVid.Of(r.perfStatus[0].edx);
    if (hasDefaultVid && vid != 0) {
        s.defaultVoltage = DecodeVid(index, vid, s.mobile);
        s.vidValid = true;
    }
}

// RAPL parts take the TDP from the power-info register and leave tdc untouched; others read both
// from the turbo power limit register.
void CIntel::ComputePowerLimits(int index) {
    const IntelThreadRecord& r = records[index];
    IntelThreadState& s = states[index];
    if (!HasVoltageRegister(index)) {
        return;
    }
    if (IsPowerReadingSupported(index)) {
        s.tdp = TdpWattsFromPowerInfo(r.packagePowerInfo, r.raplPowerUnit);
    } else {
        s.tdp = TdpWattsFromTurboPowerLimit(r.turboPowerLimitMsr);
        s.tdc = TdcAmpsFromTurboPowerLimit(r.turboPowerLimitMsr);
    }
}

bool CIntel::IsP6Server(int index) {
    if (!IsValidThread(index)) {
        return false;
    }
    const IntelThreadRecord& r = records[index];
    const IntelThreadState& s = states[index];
    if (r.familyModel < 0x600 || r.familyModel > 0x6FF) {
        return false;
    }
    // With brand index 0 the model decides: 10 always, and 5, 7 and 8 with at least 1 MB of L2 or
    // a signature from 0x652 with platform ID 2.
    if (r.brandIndex == 0) {
        switch (kSignatureModel.Of(r.signatureRaw)) {
            case 10:
                return true;
            case 5:
            case 7:
            case 8:
                return s.l2CacheKb >= 1024 || (r.signatureRaw >= 0x652 && s.platformId == 2);
            default:
                return false;
        }
    }
    return Contains(GetBrandIndexName(r.signatureRaw, r.brandIndex), "Xeon");
}

// An invalid thread gives 0; otherwise the readings and earlier derived fields go to
// DetermineTjMaxCelsius.
int CIntel::DetermineTjMax(int index) {
    if (!IsValidThread(index)) {
        return 0;
    }
    const IntelThreadRecord& r = records[index];
    const IntelThreadState& s = states[index];
    TjMaxInputs in;
    in.familyModel = r.familyModel;
    in.signature = r.signature;
    in.hasDts = HasDts(index);
    in.acpiLimit = AcpiLimitCelsius(r.acpiTemperature);
    in.targetTjMax = TjMaxCelsiusFromTarget(r.temperatureTarget);
    in.extConfigLowTjMax = BitSet(r.extConfigMsr.eax, kExtConfigLoTjMaxLowBit);
    in.mobile = s.mobile;
    in.extremeEdition = s.extremeEdition;
    in.busClock = s.clockBlock.busClock;
    in.coresPerPackage = GetCoresPerPackage();
    return DetermineTjMaxCelsius(in);
}

// The clock fields of the full pass arrive with the clock-measurement threads; until then the
// multipliers, bus clock, rated frequency and crystal clock stay 0.
void CIntel::ComputeClockFields(int) {}
void CIntel::ComputeBusClockAndRatedFrequency(int) {}
void CIntel::ComputeCrystalClock(int) {}
