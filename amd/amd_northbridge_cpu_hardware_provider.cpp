/*
 * Register provider shared by AMD families 0Fh to 16h. It keeps one node record, turns offsets of
 * that node's functions 3, 4 and 5 into packed addresses that subclasses register, and answers
 * reads of them from the provider's cache. Reads of a node that was not found fail on its valid
 * flag. The package name is derived from the brand string on first request and kept for later
 * calls.
 */
#include "amd/amd_northbridge_cpu_hardware_provider.h"

#include "amd/amd_id_facts.h"
#include "amd/amd_legacy_registers.h"
#include "amd/amd_node_registers.h"
#include "amd/amd_legacy_decoders.h"
#include "amd/amd_package_name.h"
#include "model/pci_packed_address.h"

namespace {

// The packed key carries bus, device, function and offset, so the same offset in two functions
// gives two distinct cache entries.
uint32_t Packed(const PciConfigRequest& function, uint16_t offset) {
    return ardentis::PackPciAddress(function.bus, function.device, function.function, offset);
}

}  // namespace

AmdNorthbridgeCpuHardwareProvider::AmdNorthbridgeCpuHardwareProvider(const CpuIdentification& cpuId,
                                                                     const AmdNodeRecord& node, IKernelMode* kernel)
    : CpuHardwareProvider(cpuId, kernel), node(node) {}

const std::string& AmdNorthbridgeCpuHardwareProvider::GetName() {
    if (!nameDone) {
        name = amd::PackageNameFromBrand(cpuId.brand);
        nameDone = true;
    }
    return name;
}

uint32_t AmdNorthbridgeCpuHardwareProvider::Function3Register(uint16_t offset) const {
    return Packed(node.function3, offset);
}

uint32_t AmdNorthbridgeCpuHardwareProvider::Function4Register(uint16_t offset) const {
    return Packed(node.function4, offset);
}

uint32_t AmdNorthbridgeCpuHardwareProvider::Function5Register(uint16_t offset) const {
    return Packed(node.function5, offset);
}

bool AmdNorthbridgeCpuHardwareProvider::GetFunction3(uint16_t offset, uint32_t& out) const {
    return amd::GetNodeRegister(*this, node.function3, offset, out);
}

bool AmdNorthbridgeCpuHardwareProvider::GetFunction4(uint16_t offset, uint32_t& out) const {
    return amd::GetNodeRegister(*this, node.function4, offset, out);
}

bool AmdNorthbridgeCpuHardwareProvider::GetFunction5(uint16_t offset, uint32_t& out) const {
    return amd::GetNodeRegister(*this, node.function5, offset, out);
}

void AmdNorthbridgeCpuHardwareProvider::RegisterNodeRegisters(const std::map<uint32_t, bool>& registers) {
    // Only a found node registers its PCI dwords. Otherwise the map is ignored, and
    // GetFunction3/4/5 return false through GetNodeRegister's valid check.
    if (node.function3.valid) {
        RegisterPciRegisters(registers);
    }
}

uint32_t AmdNorthbridgeCpuHardwareProvider::PowerManagementFeatures() const {
    CpuRegisters regs;
    return GetCpuid(amd::kCpuidPowerManagement, 0, regs) ? regs.edx : 0;
}

uint64_t AmdNorthbridgeCpuHardwareProvider::BoostStates() const { return amd::BoostStatesOf(*this, node); }

std::map<uint32_t, bool> AmdNorthbridgeCpuHardwareProvider::PstateMsrs(uint32_t lastPstate, bool clockCounters) {
    // The bool says whether the MSR is refreshed on every update (true) or read once (false).
    std::map<uint32_t, bool> msrs = {
        {amd::kMsrCofVidStatus, true},     {amd::kMsrPstateControl, true}, {amd::kMsrPstateStatus, true},
        {amd::kMsrHwcr, false},            {amd::kMsrPstateCurrentLimit, false},
        {amd::kMsrCofVidControl, false},
    };
    // P0 through lastPstate are added inclusively. For example, lastPstate = kMsrPstate0 + 2 adds
    // three P-state registers, while a lastPstate below kMsrPstate0 adds none.
    for (uint32_t msr = amd::kMsrPstate0; msr <= lastPstate; ++msr) msrs[msr] = false;
    // MPERF and APERF are refreshed each update, because effective clocks are computed from the
    // change of these counters.
    if (clockCounters) {
        msrs[amd::kMsrMperf] = true;
        msrs[amd::kMsrAperf] = true;
    }
    return msrs;
}

int64_t AmdNorthbridgeCpuHardwareProvider::SingleNodeTdp() const {
    uint32_t capabilities = 0;
    uint64_t pstate0 = 0;
    // Both F3xE8 and P0 must be cached; if either is missing the result is 0 rather than a partial
    // product.
    if (!GetFunction3(amd::kF3NorthbridgeCapabilities, capabilities) || !GetMsr(amd::kMsrPstate0, pstate0)) return 0;
    return amd::K11TdpMilliwatts(capabilities, pstate0);
}

unsigned AmdNorthbridgeCpuHardwareProvider::Family() const {
    return amd::FamilyOf(cpuId.signature);
}
