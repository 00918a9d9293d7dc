// CVIA's hardware pass: what a light pass refreshes and what a full pass reads once.
#include "engine/via.h"

#include "engine/via_registers.h"
#include "engine/via_thermal.h"
#include "platform/cpuid_mutex.h"
#include "platform/cpuid_walk_bounds.h"
#include "platform/kernel_mode.h"

#include <cstring>
#include <thread>

using namespace ardentis::via;

// Only yields; the code that binds the thread to its processor runs before this hook.
void CVIA::OnPinned() {
    // Let the scheduler move the thread onto the processor it is now bound to.
    std::this_thread::yield();
}

// Every thread of a core shows the load of the core's first thread.
void CVIA::StoreCoreLoad(int index) {
    const CThreadIndex::CThreadInfo* info = ThreadInfoOf(index);
    // An index with no thread info, or whose cpu has no entry in coreMap, yields end(), so nothing
    // is stored.
    const auto core = info != nullptr ? coreMap.find(static_cast<int>(info->cpu)) : coreMap.end();
    if (core == coreMap.end() || core->second.empty()) {
        return;
    }
    // The load of this thread's cpu goes to SetCoreThreadLoads along with the core's whole thread
    // list.
    SetCoreThreadLoads(core->second, static_cast<int64_t>(sysInfo.GetLoad(info->cpu)));
}

void CVIA::ReadThreadRegisters(int index, bool full) {
    if (!IsValidThread(index)) {
        return;
    }
    // Identification comes first because every later step branches on r.signature and
    // r.signatureRaw. A light pass relies on the values the last full pass left in the record.
    if (full) {
        ReadIdentification(index);
        ReadCacheLeaves(index);
        ReadExtendedLeaves(index);
        ReadFullPassRegisters(index);
    }
    ViaThreadRecord& r = records[index];
    // WinChip and C3 read MSR 0x198 directly. For C7 and Nano, ReadTemperatureSource refills
    // perfStatus from a CPUID leaf, so the MSR is skipped here.
    if (r.signature < kSigC7Model10) {
        ReadRegister(index, &r.perfStatus, kMsrPerfStatus);
    }
    ReadTemperatureSource(index);
}

void CVIA::ReadIdentification(int index) {
    ViaThreadRecord& r = records[index];
    // The registers are zeroed first, so a failed Cpuid leaves zeros rather than an earlier
    // thread's values.
    r.cpuid1 = CpuRegisters{};
    Cpuid(index, &r.cpuid1, kLeafFeatures, 0);
    r.signatureRaw = r.cpuid1.eax;
    // Example: eax 0x6A9 gives signatureRaw 0x6A9 and signature 0x6A0.
    r.signature = r.cpuid1.eax & kSignatureMask;
    r.centaurLeaf1 = CpuRegisters{};
    Cpuid(index, &r.centaurLeaf1, kLeafCentaurFeatures, 0);
    if (const CThreadIndex::CThreadInfo* info = ThreadInfoOf(index)) {
        // Without thread info, topologyId keeps its previous value.
        r.topologyId = static_cast<uint32_t>(info->apicId);
    }
}

void CVIA::ReadCacheLeaves(int index) {
    ViaThreadRecord& r = records[index];
    CpuRegisters leaf0;
    // Leaf 0 eax is the highest standard leaf. Below leaf 4, the method returns before Clear, so
    // the list from an earlier pass stays.
    if (!Cpuid(index, &leaf0, kLeafVendor, 0) || leaf0.eax < kLeafCacheParameters) {
        return;
    }
    r.cacheLeaves.Clear();
    // A processor answers every sub-leaf past its last cache with type 0; the bound keeps a
    // processor that never does from filling memory.
    for (uint32_t subleaf = 0; subleaf < ardentis::cpuid::kMaxEnumeratedSubleaves; ++subleaf) {
        CpuRegisters regs;
        if (!Cpuid(index, &regs, kLeafCacheParameters, subleaf) || kCacheParametersEaxType.Of(regs.eax) == 0) {
            break;
        }
        // The true flag hands the new entry to the list, which owns it.
        r.cacheLeaves.Add(new CpuRegisters(regs), true);
    }
}

void CVIA::ReadExtendedLeaves(int index) {
    ViaThreadRecord& r = records[index];
    CpuRegisters top;
    // eax must exceed 0x80000000 itself, which proves at least one extended leaf exists. Otherwise
    // cpuidExt1, cpuidExt5, cpuidExt6 and brandString keep their earlier contents.
    if (!Cpuid(index, &top, kLeafExtendedMax, 0) || top.eax <= kLeafExtendedMax) {
        return;
    }
    const uint32_t highest = top.eax;
    Cpuid(index, &r.cpuidExt1, kLeafExtendedFeatures, 0);
    if (highest >= kLeafL1Cache) {
        Cpuid(index, &r.cpuidExt5, kLeafL1Cache, 0);
    }
    if (highest >= kLeafL2Cache) {
        Cpuid(index, &r.cpuidExt6, kLeafL2Cache, 0);
    }
    // Above 0x80000003 means 0x80000004 exists, so all three brand leaves can be read.
    if (highest > 0x80000003) {
        for (uint32_t leaf = kLeafBrandFirst; leaf <= kLeafBrandLast; ++leaf) {
            CpuRegisters part;
            if (Cpuid(index, &part, leaf, 0)) {
                // Leaves 0x80000002..4 land at offsets 0, 16 and 32 of the 48-byte brandString. A
                // failed leaf leaves its 16 bytes untouched.
                std::memcpy(r.brandString + 16 * (leaf - kLeafBrandFirst), &part, 16);
            }
        }
    }
}

void CVIA::ReadFullPassRegisters(int index) {
    ViaThreadRecord& r = records[index];
    const uint32_t signature = r.signature;
    ReadRegisterMarked(index, &r.apicBaseMsr, kMsrApicBase);
    ReadRegisterMarked(index, &r.powerOnConfigMsr, kMsrPowerOnConfig);
    ReadRegister(index, &r.temperatureMsr, kMsrTemperature);
    ReadRegister(index, &r.perfStatus, kMsrPerfStatus);
    // Raw signatures below 0x660 are the WinChip models, whose multiplier comes from MSRs 0x10A
    // and 0x147.
    if (r.signatureRaw < kSigC3Samuel) {
        ReadRegister(index, &r.msr10A, kMsrWinChipDivisor);
        ReadRegister(index, &r.msr147, kMsrWinChipMultiplier);
    }
    // Raw below 0x671 covers the WinChips plus 0x660..0x670 and reads MSR 0x1147. Later pre-C7
    // signatures (0x671 up to 0x69F) read MSR 0x110A, whose bit 15 gives the Nehemiah mobile flag.
    if (r.signatureRaw < 0x671) {
        ReadRegisterMarked(index, &r.msr1147, kMsrC3FeatureControl);
    } else if (signature < kSigC7Model10) {
        ReadRegisterMarked(index, &r.msr110A, kMsrC3Configuration);
    }
    // Above 0x69F means the C7 models and the Nano.
    if (signature > 0x69F) {
        ReadRegisterMarked(index, &r.perfControl, kMsrPerfControl);
        ReadRegister(index, &r.clockModulation, kMsrClockModulation);
    }
    // ComputeThreadState turns these platform MSRs into the platform flags.
    if (signature == kSigC7Model10) {
        ReadRegisterMarked(index, &r.msr1153, kMsrPlatformModel10);
        ReadRegisterMarked(index, &r.powerStatus, kMsrPowerStatusModel10);
    } else if (signature == kSigC7Model13) {
        ReadRegisterMarked(index, &r.msr1154, kMsrPlatformModel13);
        ReadRegisterMarked(index, &r.powerStatus, kMsrPowerStatusModel13);
    }
    // 0x6F0 and above (Nano); FullPassBusClock decodes this register's bus code.
    if (signature > 0x6EF) {
        ReadRegisterMarked(index, &r.fsbFrequencyMsr, kMsrFsbFrequency);
    }
}

void CVIA::ReadTemperatureSource(int index) {
    ViaThreadRecord& r = records[index];
    CpuRegisters leaf;
    // On the Nano and both C7 models, one CPUID leaf replaces the temperature and perfStatus MSR
    // readings. If that Cpuid fails, the earlier values stay. The return skips the ACPI fallback
    // even then.
    switch (r.signature) {
        case kSigNano:
            if (Cpuid(index, &leaf, kLeafNanoPowerState, 0)) {
                r.temperatureMsr.eax = leaf.eax;
                r.perfStatus.eax = leaf.ebx;
                r.perfStatus.edx = leaf.ecx;
            }
            return;
        case kSigC7Model10:
            if (Cpuid(index, &leaf, kLeafC7PowerState, 0)) {
                // Model 10 stores degrees already converted. Model 13 and Nano store eax
                // unchanged, which CelsiusFromTemperatureRegister masks later.
                r.temperatureMsr.eax = CelsiusFromC7PowerState(leaf.eax);
                r.perfStatus.eax = leaf.ebx;
                r.perfStatus.edx = leaf.ecx;
            }
            return;
        case kSigC7Model13:
            if (Cpuid(index, &leaf, kLeafC7PowerState, 0)) {
                r.temperatureMsr.eax = leaf.eax;
                r.perfStatus.eax = leaf.ebx;
                r.perfStatus.edx = leaf.ecx;
            }
            return;
        default:
            break;
    }
    // Other signatures use the ACPI reading only when the thread has no VIA sensor and a kernel
    // interface exists.
    if (!HasViaSensor(index) && kernel != nullptr) {
        kernel->ReadAcpiTemperature(static_cast<uint32_t>(index), &r.acpiTemperature);
    }
}
