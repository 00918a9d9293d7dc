/*
 * Thread-level provider for Zen processors. The constructor keeps copies of the node record and
 * the thread's topology record, and shares the SMU node. Initialize registers the fixed MSR set
 * and the data-fabric function-1 fuse dwords, and the voltage and ratio getters decode the cached
 * P-state MSRs. Names, platform and lithography come from the Zen identification helpers. GetTdp
 * reads the TDP field either from an SMU mailbox reply or from a cached SMN register, as the key's
 * source entry chooses.
 */
#include "amd/amd_k17_cpu_hardware_provider.h"

#include "amd/amd_package_name.h"
#include "amd/amd_pm_core_index.h"
#include "amd/amd_zen_identification.h"
#include "amd/amd_zen_ratio.h"
#include "model/energy_status_sensor_power.h"
#include "model/pci_packed_address.h"

#include <map>

namespace {

// These are the low four bits of the signature, which GetKey clears: 0x123456 becomes 0x123450.
constexpr uint32_t kSteppingMask = 0xF;

// Refreshed every second: P-state status, energy counters, the effective-clock counters
// (AMD's and the architectural ones), P-state control and status.
const std::map<uint32_t, bool> kZenMsrs = {
    {MSR_AMD_HW_PSTATE_STATUS, true}, {MSR_AMD_CORE_ENERGY_STATUS, true}, {MSR_AMD_PKG_ENERGY_STATUS, true},
    {0xC00000E7, true}, {0xC00000E8, true}, {0xE7, true}, {0xE8, true}, {0xC0010062, true}, {0xC0010063, true},
    // Read once: power and boost limits, the RAPL unit, HWCR, P-state limits and definitions.
    {0xC0010290, false}, {0xC0010292, false}, {0xC0010294, false}, {0xC0010296, false}, {0xC0010297, false},
    {MSR_AMD_RAPL_POWER_UNIT, false}, {0xC0010015, false}, {0xC0010061, false},
    {0xC0010064, false}, {0xC0010065, false}, {0xC0010066, false}, {0xC0010067, false},
    {0xC0010068, false}, {0xC0010069, false}, {0xC001006A, false}, {0xC001006B, false},
};

// Data-fabric function 1 dwords read once: the core enable fuses of both layouts.
constexpr uint32_t kFunction1Offsets[] = {0x300, 0x304, 0x308, 0x30C, 0x310, 0x314,
                                          0x140, 0x144, 0x148, 0x14C, 0x150, 0x154};

}  // namespace

AmdK17CpuHardwareProvider::AmdK17CpuHardwareProvider(const CpuIdentification& cpuId,
                                                     const CThreadIndex::CThreadInfo& record,
                                                     const AmdNodeRecord& nodeRecord,
                                                     std::shared_ptr<AmdCpuNode> smuNode, IKernelMode* kernel)
    : CpuHardwareProvider(cpuId, kernel), nodeRecord(nodeRecord), smuNode(std::move(smuNode)) {
    // The record's fields are copied into the provider's own record, so GetThreadRecord and
    // GetPmCoreIndex do not depend on the caller's record staying alive.
    threadRecord.location = record.location;
    std::copy(std::begin(record.extension), std::end(record.extension), std::begin(threadRecord.extension));
    threadRecord.apicId = record.apicId;
    threadRecord.cpu = record.cpu;
}

bool AmdK17CpuHardwareProvider::Initialize() {
    CpuHardwareProvider::Initialize();
    RegisterMsrs(kZenMsrs);
    std::map<uint32_t, bool> pci;
    const PciConfigRequest& f1 = nodeRecord.function1;
    // Each offset is packed with the node's function-1 bus, device and function into one key,
    // registered with false like the read-once MSRs.
    for (const uint32_t offset : kFunction1Offsets) {
        pci[ardentis::PackPciAddress(f1.bus, f1.device, f1.function, offset)] = false;
    }
    RegisterPciRegisters(pci);
    return true;
}

int64_t AmdK17CpuHardwareProvider::GetCoreVoltage() {
    uint64_t value = 0;
    return GetMsr(MSR_AMD_HW_PSTATE_STATUS, value) ? DecodeZenVoltage(value) : 0;
}

int64_t AmdK17CpuHardwareProvider::GetCoreRatio() {
    uint64_t value = 0;
    return GetMsr(MSR_AMD_HW_PSTATE_STATUS, value) ? DecodeZenRatio(value, cpuId.family) : 0;
}

int64_t AmdK17CpuHardwareProvider::GetBaseRatio() {
    uint64_t value = 0;
    // The base ratio decodes P-state 0's definition MSR with the same decoder used for the current
    // ratio.
    return GetMsr(MSR_AMD_PSTATE_0, value) ? DecodeZenRatio(value, cpuId.family) : 0;
}

const std::string& AmdK17CpuHardwareProvider::GetName() {
    // Static storage is what lets the returned reference outlive the call; the brand seen by the
    // first call decides the value for every later call on any instance.
    static const std::string name = amd::PackageNameFromBrand(cpuId.brand);
    return name;
}

uint32_t AmdK17CpuHardwareProvider::GetKey() const {
    return static_cast<uint32_t>(cpuId.signature) & ~kSteppingMask;
}

uint16_t AmdK17CpuHardwareProvider::GetPmCoreIndex() const {
    return ::GetPmCoreIndex(threadRecord);
}

std::string AmdK17CpuHardwareProvider::GetCodename() {
    return ZenCodename(GetKey(), cpuId.packageType, cpuId.brand);
}

std::string AmdK17CpuHardwareProvider::GetRevision() {
    // Unlike the other name lookups, this passes the full signature, so the stepping takes part.
    return ZenRevision(static_cast<uint32_t>(cpuId.signature), cpuId.packageType);
}

std::string AmdK17CpuHardwareProvider::GetPlatform() {
    return ZenPlatform(GetKey(), cpuId.packageType, cpuId.brand);
}

int64_t AmdK17CpuHardwareProvider::GetLithography() {
    return ZenLithography(GetKey());
}

int64_t AmdK17CpuHardwareProvider::GetTdp() {
    const ZenTdpSource source = LookupZenTdpSource(GetKey());
    // A source with zero bits marks a key with no known TDP field.
    if (!smuNode || source.bits == 0) {
        return 0;
    }
    const AmdLimitDescriptor& limits = smuNode->GetLimitDescriptor();
    uint32_t raw = 0;
    if (source.fromMessage) {
        // The mailbox reply fills up to six arguments and only the first holds the TDP; a message
        // id of 0, like a tdpRegister of 0, counts as absent.
        uint32_t args[6] = {};
        if (limits.tdpMessage.messageId == 0 ||
            !smuNode->LookupMailboxReply(limits.tdpMessage.mailbox, limits.tdpMessage.messageId, args)) {
            return 0;
        }
        raw = args[0];
    } else if (limits.tdpRegister == 0 ||
               !smuNode->ReadCachedSmn(smuNode->GetLimitRegisterBlock(), limits.tdpRegister, raw)) {
        return 0;
    }
    // Widths of 32 or more take the full mask, since shifting 1u by 32 is undefined; a width of 16
    // gives 0xFFFF.
    const uint32_t mask = source.bits >= 32 ? 0xFFFFFFFF : (1u << source.bits) - 1;
    // The field is shifted down, masked and scaled by 1000: with shift 0, 16 bits and raw
    // 0x00010041, the field is 0x41 = 65 and the result is 65000.
    return static_cast<int64_t>((raw >> source.shift) & mask) * 1000;
}
