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

bool Contains(const char* text, const char* part) { return text != nullptr && std::strstr(text, part) != nullptr; }

// NetBurst extreme editions with one core per package run a 266 MHz bus.
constexpr float kNetBurstExtremeBusMhz = 266.67f;

}  // namespace

void CIntel::ComputeThreadStates() {
    for (int index = 0; index < recordCount_; ++index) {
        if (IsValidThread(index)) {
            ComputeThreadState(index);
        }
    }
}

void CIntel::ComputeDerivedStates() { ComputeThreadStates(); }

void CIntel::ComputeThreadState(int index) {
    const IntelThreadRecord& r = records[index];
    IntelThreadState& s = states[index];
    const uint32_t fm = r.familyModel;

    s.platformId = kPlatformIdHi.Of(r.platformIdMsr.edx);
    s.throttleOffset = ThrottleOffsetFromTarget(r.temperatureTarget);
    ComputeFeatureBits(index);
    s.ratioUnlocked = RatioUnlocked(index);
    s.hyperThreading = GetCoresPerPackage() < GetFirstPackageThreadCount();
    if (fm == 0x106A0 || fm > 0x106DF) {
        s.turboConsistent = BitSet(r.leaf6Eax, kPowerEaxTurboBit) ==
                            !BitSet(r.miscEnable.edx, kMiscEnableHiTurboDisableBit);
    }
    s.mobile = IsMobileProcessor(fm, s.platformId, s.eist);
    ComputeClockFields(index);
    ComputeDefaultVoltage(index);
    ComputePowerLimits(index);

    EngineText brand = GetBrandString(index);
    ComputeBusClockAndRatedFrequency(index);
    s.isServer = Contains(brand.get(), "Xeon") || IsP6Server(index);
    s.tjMax = DetermineTjMax(index);
    s.extremeEdition = ExtremeEdition(index, brand.get());
    brand.reset();
    ComputeCrystalClock(index);
}

void CIntel::ComputeFeatureBits(int index) {
    const IntelThreadRecord& r = records[index];
    IntelFeatureBits& bits = states[index].featureBits;
    bits = IntelFeatureBits{};
    const uint32_t ecx = r.cpuid1.ecx;
    const uint32_t edx = r.cpuid1.edx;
    const uint32_t extEdx = r.cpuidExt1.edx;

    bool multiThreading = BitSet(edx, 28);
    if (r.topologyLeaves.GetCount() > 0) {
        multiThreading = BitField{15, 1}.Of(r.topologyLeaves.GetAt(0)->ebx) != 0;
    }
    bits.basic[0] = multiThreading;
    bits.basic[1] = BitSet(ecx, 5);   // VMX
    bits.basic[2] = BitSet(extEdx, 20);  // execute disable
    bits.basic[3] = BitSet(ecx, 6);   // SMX
    bits.basic[4] = BitSet(ecx, kFeaturesEcxEistBit);
    bits.basic[5] = BitSet(r.miscEnable.eax, 25);

    bits.extended[0] = BitSet(edx, 23);   // MMX
    bits.extended[2] = BitSet(edx, 25);   // SSE
    bits.extended[3] = BitSet(edx, 26);   // SSE2
    bits.extended[4] = BitSet(ecx, 0);    // SSE3
    bits.extended[5] = BitSet(ecx, 9);    // SSSE3
    bits.extended[6] = BitSet(ecx, 19);   // SSE4.1
    bits.extended[7] = BitSet(ecx, 20);   // SSE4.2
    bits.extended[10] = BitSet(extEdx, 29);  // Intel 64
    bits.extended[11] = BitSet(ecx, 25);  // AES
    bits.extended[12] = BitSet(ecx, 30);  // RDRAND
}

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
        const uint32_t extendedModel = BitField{19, 16}.Of(r.signatureRaw);
        const bool bit17 = BitSet(r.platformIdMsr.edx, kPlatformIdHiNetBurstBit);
        if ((extendedModel <= 1 && bit17) || (extendedModel >= 2 && !bit17)) {
            return true;
        }
    }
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
        return fm > 0x6EF && BitSet(r.perfStatus[0].eax, kPerfStatusLoExtremeBit);
    }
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

void CIntel::ComputeDefaultVoltage(int index) {
    const IntelThreadRecord& r = records[index];
    IntelThreadState& s = states[index];
    const uint32_t fm = r.familyModel;
    if (!SlotHasValue(r.perfStatus[0]) || IsNehalem(index)) {
        return;
    }
    const bool hasDefaultVid = (s.eist && IsNetBurst(index)) || (fm >= 0x6E0 && fm <= 0x6F0) || fm >= 0x10660 ||
                               IsPentiumM(index);
    const uint32_t vid = kPerfStatusHiVid.Of(r.perfStatus[0].edx);
    if (hasDefaultVid && vid != 0) {
        s.defaultVoltage = DecodeVid(index, vid, s.mobile);
        s.vidValid = true;
    }
}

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
    if (r.brandIndex == 0) {
        switch (BitField{7, 4}.Of(r.signatureRaw)) {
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
