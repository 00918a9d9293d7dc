/*
 * Keeps one logical processor's register values in caches so that sensors never touch the
 * hardware. Initialize reads the CPUID leaves once. MSRs and PCI dwords enter only through
 * RegisterMsrs and RegisterPciRegisters, which keep only the registers that read successfully at
 * that moment. RefreshRegisters re-reads the entries flagged for refreshing, and the getters
 * answer from the caches alone. With no kernel every hardware read fails, so nothing is cached.
 */
#include "model/cpu_hardware_provider.h"

#include "model/pci_packed_address.h"
#include "platform/kernel_access.h"

namespace {

// EDX holds the upper 32 bits of an MSR value and EAX the lower 32.
constexpr unsigned kMsrHighShift = 32;

}  // namespace

CpuHardwareProvider::CpuHardwareProvider(const CpuIdentification& cpuId, IKernelMode* kernel)
    : cpuId(cpuId),
      kernel(ardentis::KernelOrProcess(kernel)),
      msrReadable(ardentis::IsProcessMsrReadable) {}

CpuHardwareProvider::~CpuHardwareProvider() = default;

bool CpuHardwareProvider::Initialize() {
    ardentis::FillCpuidCache(kernel, cpuId.vendor, cpuidCache);
    return true;
}

void CpuHardwareProvider::RefreshRegisters() {
    for (auto& entry : msrCache) {
        uint64_t value = 0;
        // A failed re-read keeps the previous cached value and does not drop the entry; entries
        // that are not flagged keep the value read at registration.
        if (entry.refresh && ReadMsr(entry.key, value)) {
            entry.value = value;
        }
    }
    for (auto& entry : pciCache) {
        uint32_t value = 0;
        if (entry.refresh && ReadPci(entry.key, value)) {
            entry.value = value;
        }
    }
}

const std::string& CpuHardwareProvider::GetName() {
    return cpuId.brand;
}

bool CpuHardwareProvider::GetCpuid(uint32_t leaf, uint32_t index, CpuRegisters& out) const {
    const auto it = cpuidCache.find(leaf);
    // An unknown leaf, or an index past the leaf's cached sub-leaves, fails and leaves out
    // unchanged.
    if (it == cpuidCache.end() || index >= it->second.size()) {
        return false;
    }
    out = it->second[index];
    return true;
}

bool CpuHardwareProvider::GetMsr(uint32_t msr, uint64_t& out) const {
    const auto* entry = msrCache.Find(msr);
    if (entry == nullptr) {
        return false;
    }
    out = entry->value;
    return true;
}

bool CpuHardwareProvider::SetMsr(uint32_t msr, uint64_t value) {
    auto* entry = msrCache.Find(msr);
    if (entry == nullptr) {
        // Unknown registers are refused, so the set of cached registers changes only through
        // RegisterMsrs.
        return false;
    }
    entry->value = value;
    return true;
}

bool CpuHardwareProvider::GetPci(const PciAddress& device, uint16_t offset, uint32_t& out) const {
    // The key is packed the same way as the keys given to RegisterPciRegisters, so the device and
    // offset must pack to a registered key.
    const auto* entry = pciCache.Find(ardentis::PackPciAddress(device.bus, device.device, device.function, offset));
    if (entry == nullptr) {
        return false;
    }
    out = entry->value;
    return true;
}

void CpuHardwareProvider::RegisterMsrs(const std::map<uint32_t, bool>& msrs) {
    for (const auto& [index, refresh] : msrs) {
        uint64_t value = 0;
        // An MSR is kept only when a readability test is set, the test accepts the index and the
        // read succeeds; any other MSR is left out silently, and GetMsr for it returns false.
        if (msrReadable && msrReadable(index) && ReadMsr(index, value)) {
            msrCache.Put(index, refresh, value);
        }
    }
}

void CpuHardwareProvider::RegisterPciRegisters(const std::map<uint32_t, bool>& registers) {
    for (const auto& [packed, refresh] : registers) {
        uint32_t value = 0;
        // PCI dwords have no readability test; an address whose read fails is left out.
        if (ReadPci(packed, value)) {
            pciCache.Put(packed, refresh, value);
        }
    }
}

std::vector<CpuHardwareProvider::CpuidEntry> CpuHardwareProvider::GetCpuidSnapshot() const {
    std::vector<CpuidEntry> entries;
    for (const auto& [leaf, subLeaves] : cpuidCache) {
        for (size_t i = 0; i < subLeaves.size(); ++i) {
            entries.push_back(CpuidEntry{leaf, static_cast<uint32_t>(i), subLeaves[i]});
        }
    }
    return entries;
}

std::vector<CpuHardwareProvider::MsrEntry> CpuHardwareProvider::GetMsrSnapshot() const {
    std::vector<MsrEntry> entries;
    for (const auto& entry : msrCache) {
        entries.push_back(MsrEntry{entry.key, entry.value});
    }
    return entries;
}

bool CpuHardwareProvider::ReadMsr(uint32_t msr, uint64_t& out) {
    if (kernel == nullptr) {
        return false;
    }
    CpuRegisters regs;
    regs.ecx = msr;
    if (!kernel->ReadMsr(0, &regs)) {
        return false;
    }
    // EDX 0x1 and EAX 0x2 give 0x100000002.
    out = uint64_t{regs.edx} << kMsrHighShift | regs.eax;
    return true;
}

bool CpuHardwareProvider::ReadPci(uint32_t packed, uint32_t& out) {
    if (kernel == nullptr) {
        return false;
    }
    // Splits the cache key back into bus, device, function and offset for the kernel request.
    const ardentis::PciRegisterLocation at = ardentis::UnpackPciAddress(packed);
    PciConfigRequest request;
    request.bus = at.bus;
    request.device = at.device;
    request.function = at.function;
    request.offset = at.offset;
    if (!kernel->ReadPciConfig(&request)) {
        return false;
    }
    out = request.value;
    return true;
}
