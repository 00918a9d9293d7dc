/*
 * Holds a package's node records and their SMU nodes. It joins the nodes' SMN blocks and mailbox
 * records, node by node and skipping empty entries, into single lists for the register dump. It
 * also finds the package's records in the topology index by package number.
 */
#include "amd/amd_cpu_package.h"

#include "amd/amd_package_name.h"
#include "platform/kernel_access.h"

namespace {

constexpr uint16_t kFirstNodeFamily = 0x0F;

}  // namespace

// The node records are moved in. Only families below 0Fh pass true as the flag after the name.
AmdCpuPackage::AmdCpuPackage(int packageNumber, const CpuIdentification* cpuId, std::vector<AmdNodeRecord> nodes,
                             IKernelMode* kernel, std::shared_ptr<CThreadIndex> topology)
    : CpuPackage(static_cast<uintptr_t>(packageNumber), amd::PackageNameFromBrand(cpuId->brand), cpuId,
                 cpuId->family < kFirstNodeFamily, ardentis::KernelOrProcess(kernel), std::move(topology)),
      nodes(std::move(nodes)) {}

AmdCpuPackage::~AmdCpuPackage() = default;

std::string AmdCpuPackage::FormatName(const std::string& brand) {
    return amd::PackageNameFromBrand(brand);
}

std::vector<const SmnBlock*> AmdCpuPackage::GetSmnBlocks() const {
    std::vector<const SmnBlock*> blocks;
    // Null entries, for nodes without an SMU node, are skipped.
    for (const auto& node : smuNodes) {
        if (node) {
            const auto own = node->GetSmnBlocks();
            blocks.insert(blocks.end(), own.begin(), own.end());
        }
    }
    return blocks;
}

std::vector<const AmdCpuNode::MailboxData*> AmdCpuPackage::GetMailboxData() const {
    std::vector<const AmdCpuNode::MailboxData*> records;
    for (const auto& node : smuNodes) {
        if (node) {
            const auto own = node->GetMailboxData();
            records.insert(records.end(), own.begin(), own.end());
        }
    }
    return records;
}

// Null when the topology index holds no records for this package number.
std::vector<CThreadIndex::CThreadInfo>* AmdCpuPackage::PackageRecords() {
    auto& packageMap = threadIndex->GetPackageMap();
    const auto it = packageMap.find(GetPackageNumber());
    return it != packageMap.end() ? &it->second : nullptr;
}
