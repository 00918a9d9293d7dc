// The per-thread reads of CIntel's hardware pass: what a light pass refreshes, and what the
// full pass of Initialize reads once.
#include "engine/intel.h"

#include "engine/intel_model.h"
#include "engine/intel_msr.h"
#include "platform/hardware_lock.h"
#include "platform/kernel_mode.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

using namespace ardentis::intel;

namespace {

bool OneOf(uint32_t value, std::initializer_list<uint32_t> values) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

}  // namespace

// On an invalid index nothing is read. A full pass reads identification before anything else
// because ReadEveryPassRegisters chooses its MSRs from familyModel and eist. On a light pass those
// come from whatever the record and state already hold.
void CIntel::ReadThreadRegisters(int index, bool full) {
    if (!IsValidThread(index)) {
        return;
    }
    if (full) {
        ReadIdentification(index);
        ReadCpuidThroughLimit(index);
    }
    ReadEveryPassRegisters(index);
    if (full) {
        ReadFullPassRegisters(index);
    }
}

// cpuid1 is zeroed first, so a failed leaf-1 read leaves a zero signature and familyModel rather
// than stale ones. topologyId is only replaced when thread info exists.
void CIntel::ReadIdentification(int index) {
    IntelThreadRecord& r = records[index];
    IntelThreadState& s = states[index];
    r.cpuid1 = CpuRegisters{};
    Cpuid(index, &r.cpuid1, kLeafFeatures, 0);
    r.signatureRaw = r.cpuid1.eax;
    r.signature = r.cpuid1.eax & kSignatureMask;
    r.familyModel = r.cpuid1.eax & kFamilyModelMask;
    r.brandIndex = static_cast<uint8_t>(kFeaturesEbxBrandIndex.Of(r.cpuid1.ebx));
    s.eist = BitSet(r.cpuid1.ecx, kFeaturesEcxEistBit);
    if (const CThreadIndex::CThreadInfo* info = ThreadInfoOf(index)) {
        r.topologyId = static_cast<uint32_t>(info->apicId);
    }
}

// The current CPUID-limit setting is saved, then cleared so that leaves above the limit become
// visible, then restored at the end. If the limit cannot be cleared, nothing is read and leaf6Eax,
// cpuid15 and cpuid16 keep their earlier values. A failed leaf-0 read makes highest 0, which skips
// every leaf.
void CIntel::ReadCpuidThroughLimit(int index) {
    IntelThreadRecord& r = records[index];
    const bool limited = IsCpuidLimited(index);
    if (!SetCpuidLimit(index, false)) {
        return;
    }
    CpuRegisters leaf0;
    const uint32_t highest = Cpuid(index, &leaf0, kLeafVendor, 0) ? leaf0.eax : 0;
    CpuRegisters regs;
    if (highest >= kLeafPowerManagement && Cpuid(index, &regs, kLeafPowerManagement, 0)) {
        r.leaf6Eax = regs.eax;
    }
    if (highest >= kLeafTscCrystal && Cpuid(index, &regs, kLeafTscCrystal, 0)) {
        r.cpuid15 = regs;
    }
    if (highest >= kLeafFrequency && Cpuid(index, &regs, kLeafFrequency, 0)) {
        r.cpuid16 = regs;
    }
    SetCpuidLimit(index, limited);
}

// These registers are refreshed on every pass, light or full. The perf-status condition is the
// same one ReadFullPassRegisters uses for the perf-control MSR.
void CIntel::ReadEveryPassRegisters(int index) {
    IntelThreadRecord& r = records[index];
    const uint32_t fm = r.familyModel;
    if (states[index].eist || fm == 0x6E0 || IsPentiumM(index)) {
        ReadRegister(index, &r.perfStatus[0], kMsrPerfStatus);
    }
    if (HasDts(index)) {
        ReadRegister(index, &r.thermStatus[0], kMsrThermStatus);
    } else if (kernel != nullptr) {
        const int cores = GetTotalCoreCount();
        const uint32_t zone = cores > 0 ? static_cast<uint32_t>(index / cores) : 0;
        kernel->ReadAcpiTemperature(zone, &r.acpiTemperature);
    }
    // The comparison is numeric on the masked value, so 0xF20 and 0x106A0 pass as well as 0x6E0.
    if (fm > 0x6DF) {
        ReadRegister(index, &r.thermInterrupt, kMsrThermInterrupt);
        ReadRegister(index, &r.clockModulation, kMsrClockModulation);
        if (IsNetBurst(index)) {
            ReadRegister(index, &r.busFrequencyIdMsr, kMsrBusFrequencyId);
        }
    }
}

// Reads the registers that a full pass fetches once, chosen by familyModel and the helper
// predicates. It sets clockCountersStale at the end whatever was read.
void CIntel::ReadFullPassRegisters(int index) {
    IntelThreadRecord& r = records[index];
    IntelThreadState& s = states[index];
    const uint32_t fm = r.familyModel;
    const bool firstThreadOfCore = StandsForCore(index);

    // The uncore device count is fetched by only one thread: index 0, and only when that thread
    // stands for its core.
    if (fm >= 0x106A0 && !IsOldAtom(index) && index == 0 && firstThreadOfCore) {
        GetUncoreDeviceCount();
    }
    ReadExtendedLeaves(index);

    // The cache leaves are cleared and their count zeroed before the read, so a failed read leaves
    // no entries from an earlier pass.
    r.cacheLeaves.reset();
    r.cacheLeafCount = 0;
    r.cacheLeaves = ReadCacheLeaves(index, &r.cacheLeafCount);
    ReadTopologyLeaves(index, &r.topologyLeaves);

    // leaf6Eax stays 0 when leaf 6 could not be read, which skips the package thermal MSRs.
    if (BitSet(r.leaf6Eax, kPowerEaxPackageThermalBit)) {
        ReadRegisterMarked(index, &r.packageThermStatus[0], kMsrPackageThermStatus);
        ReadRegisterMarked(index, &r.packageThermInterrupt, kMsrPackageThermInterrupt);
    }
    if (fm >= 0x106A0 && !IsOldAtom(index)) {
        ReadPowerAndTurboRegisters(index);
        if (firstThreadOfCore) {
            ReadUncoreRatio(index);
        }
    }
    // The NetBurst test comes first, so the family-model ranges below only apply when it fails.
    // For example, 0x650 takes the middle branch and reads cache control (0x610..0x670), while
    // 0x6F0 takes the last branch and reads MPERF and APERF.
    if (IsNetBurst(index)) {
        ReadRegisterMarked(index, &r.extConfigMsr, kMsrExtConfig);
    } else if (fm < 0x6E0) {
        if (fm >= 0x610 && fm <= 0x670) {
            ReadRegisterMarked(index, &r.cacheControlMsr, kMsrCacheControl);
        }
    } else {
        ReadRegister(index, &r.mperf[0], kMsrMperf);
        ReadRegister(index, &r.aperf[0], kMsrAperf);
    }
    if (fm == 0x6E0 || IsCore2(index)) {
        ReadRegisterMarked(index, &r.extConfigMsr, kMsrExtConfig);
        ReadRegisterMarked(index, &r.fsbFrequencyMsr, kMsrFsbFrequency);
    }
    // The temperature target is read marked first, then read again unmarked. The second read
    // replaces the stored value only when it succeeds.
    if (HasPerfStatusVoltage(index)) {
        ReadRegisterMarked(index, &r.temperatureTarget, kMsrTemperatureTarget);
        ReadRegisterMarked(index, &r.platformInfoMsr, kMsrPlatformInfo);
        GPRegInfo again;
        if (ReadRegister(index, &again, kMsrTemperatureTarget)) {
            r.temperatureTarget = again;
        }
    }
    if (fm >= 0x6F0 && !IsNetBurst(index)) {
        ReadRegisterMarked(index, &r.perfCapabilities, kMsrPerfCapabilities);
        ReadRegisterMarked(index, &r.fixedCounterControl, kMsrFixedCounterControl);
        ReadRegisterMarked(index, &r.globalStatus, kMsrGlobalStatus);
        ReadRegisterMarked(index, &r.globalControl, kMsrGlobalControl);
        ReadRegister(index, &r.fixedCounter1[0], kMsrFixedCounter1);
        ReadRegister(index, &r.fixedCounter2[0], kMsrFixedCounter2);
    }
    if (s.eist || fm == 0x6E0 || IsPentiumM(index)) {
        ReadRegisterMarked(index, &r.perfControl, kMsrPerfControl);
    }
    if (fm > 0x6CF) {
        ReadRegisterMarked(index, &r.miscEnable, kMsrMiscEnable);
    }
    if (fm > 0x60F) {
        ReadRegisterMarked(index, &r.platformIdMsr, kMsrPlatformId);
        ReadRegisterMarked(index, &r.apicBaseMsr, kMsrApicBase);
        ReadRegisterMarked(index, &r.powerOnConfigMsr, kMsrPowerOnConfig);
        ReadRegisterMarked(index, &r.microcodeMsr, kMsrMicrocode);
    }
    clockCountersStale = true;
}

// Returns early when leaf 0x80000000 fails or reports no leaf above itself. The later leaves are
// each gated on that reported maximum.
void CIntel::ReadExtendedLeaves(int index) {
    IntelThreadRecord& r = records[index];
    IntelThreadState& s = states[index];
    CpuRegisters top;
    if (!Cpuid(index, &top, kLeafExtendedMax, 0) || top.eax <= kLeafExtendedMax) {
        return;
    }
    const uint32_t highest = top.eax;
    Cpuid(index, &r.cpuidExt1, kLeafExtendedFeatures, 0);
    if (highest > 0x80000003) {
        // Each brand leaf fills 16 bytes at 16 * (leaf - kLeafBrandFirst): the third leaf writes
        // bytes 32..47. A leaf that fails leaves its 16 bytes as they were.
        for (uint32_t leaf = kLeafBrandFirst; leaf <= kLeafBrandLast; ++leaf) {
            CpuRegisters part;
            if (Cpuid(index, &part, leaf, 0)) {
                char* out = r.brandString + 16 * (leaf - kLeafBrandFirst);
                std::memcpy(out, &part.eax, 4);
                std::memcpy(out + 4, &part.ebx, 4);
                std::memcpy(out + 8, &part.ecx, 4);
                std::memcpy(out + 12, &part.edx, 4);
            }
        }
    }
    CpuRegisters regs;
    if (highest > 0x80000006 && Cpuid(index, &regs, kLeafInvariantTsc, 0)) {
        s.invariantTsc = BitSet(regs.edx, kInvariantTscEdxBit);
    }
    if (highest > 0x80000007 && Cpuid(index, &regs, kLeafAddressSizes, 0)) {
        s.physicalAddressBits = kAddressSizesEaxPhysical.Of(regs.eax);
    }
}

// Called only for family-model 0x106A0 and above that are not old Atom.
void CIntel::ReadPowerAndTurboRegisters(int index) {
    IntelThreadRecord& r = records[index];
    const uint32_t fm = r.familyModel;
    if (MsrReadable(kMsrOcMailbox)) {
        ReadRegisterMarked(index, &r.ocMailboxMsr, kMsrOcMailbox);
    }
    if (IsPowerReadingSupported(index)) {
        ReadRegisterMarked(index, &r.packagePowerInfo, kMsrPackagePowerInfo);
        ReadRegisterMarked(index, &r.packagePowerLimit, kMsrPackagePowerLimit);
        ReadRegisterMarked(index, &r.raplPowerUnit, kMsrRaplPowerUnit);
        ReadRegister(index, &r.packageEnergy[0], kMsrPackageEnergy);
        ReadRegister(index, &r.dramEnergy[0], kMsrDramEnergy);
        ReadRegister(index, &r.pp0Energy[0], kMsrPp0Energy);
        ReadRegister(index, &r.pp1Energy[0], kMsrPp1Energy);
        // previousPackageEnergy is set to the reading just taken, so after a full pass the two
        // package-energy values are equal.
        r.previousPackageEnergy = r.packageEnergy[0];
    } else {
        ReadRegisterMarked(index, &r.turboPowerLimitMsr, kMsrTurboPowerLimit);
    }
    ReadRegisterMarked(index, &r.turboRatioLimit, kMsrTurboRatioLimit);
    // The extra turbo-ratio MSRs are read only for the family-model values listed; each later list
    // is a subset of this one. For 0x50660 and 0x406F0 the turbo power limit is read even on the
    // RAPL branch.
    if (OneOf(fm, {0x706A0, 0x506C0, 0x50650, 0x50660, 0x406F0, 0x306F0, 0x306E0})) {
        ReadRegisterMarked(index, &r.turboRatioLimit1, kMsrTurboRatioLimit1);
    }
    if (OneOf(fm, {0x50660, 0x406F0, 0x306F0})) {
        ReadRegisterMarked(index, &r.turboRatioLimit2, kMsrTurboRatioLimit2);
    }
    if (OneOf(fm, {0x50660, 0x406F0})) {
        ReadRegisterMarked(index, &r.turboPowerLimitMsr, kMsrTurboPowerLimit);
    }
    if (MsrReadable(kMsrTurboActivationRatio)) {
        ReadRegisterMarked(index, &r.turboActivationRatio, kMsrTurboActivationRatio);
    }
    // Haswell and the two listed values read the main limit-reasons MSR. Otherwise the alternate
    // MSR is read if it is readable; if not, perfLimitReasons is left unchanged.
    if (IsHaswell(index) || OneOf(fm, {0x50670, 0x80650})) {
        ReadRegisterMarked(index, &r.perfLimitReasons, kMsrPerfLimitReasons);
    } else if (MsrReadable(kMsrPerfLimitReasonsAlt)) {
        ReadRegisterMarked(index, &r.perfLimitReasons, kMsrPerfLimitReasonsAlt);
    }
}

// Nothing happens without a valid uncore device or a kernel interface. The PCI lock is held for
// the config read because it lives until the function returns. Afterwards device.value holds only
// the extracted ratio field, not the raw config dword.
void CIntel::ReadUncoreRatio(int index) {
    PciConfigRequest& device = records[index].uncoreDevice;
    if (!device.valid || kernel == nullptr) {
        return;
    }
    device.offset = kUncoreRatioConfigOffset;
    HardwareLock pci(LockKind::AccessPci, -1);
    kernel->ReadPciConfig(&device);
    device.value = kUncoreRatio.Of(device.value);
}
