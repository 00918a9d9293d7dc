/*
 * Finds the AMD processor's nodes on PCI and splits them into packages, choosing the package class
 * by family. Families before 0Fh get legacy packages straight from their own topology walk. Later
 * families scan bus 0 devices 18h to 1Fh, pair each node with its root complex where the family
 * needs one, group consecutive nodes by the per-package node count, and build one package per
 * group. All packages share one load sampler, with only the first flagged. The later families
 * initialise each package only after every package is in the list.
 */
#include "amd/amd_system.h"

#include "amd/amd_k10_package.h"
#include "amd/amd_k8_package.h"
#include "amd/amd_legacy_package.h"
#include "amd/amd_zen_package.h"
#include "platform/hardware_lock.h"
#include "platform/kernel_mode.h"
#include "platform/thread_index.h"

#include <algorithm>
#include <map>

namespace {

constexpr uint16_t kFamilyK8 = 0x0F;
constexpr uint16_t kFamily10h = 0x10;
constexpr uint16_t kFamily15h = 0x15;
constexpr uint16_t kFamily16h = 0x16;

// Node discovery: the northbridge / data-fabric devices 18h-1Fh of bus 0; F0x84 holds the bus
// of the node's root complex on the processors that have one.
constexpr uint32_t kFirstNodeDevice = 0x18;
constexpr uint32_t kLastNodeDevice = 0x1F;
constexpr uint32_t kNodeProbeRegister = 0x84;
constexpr uint32_t kAbsent = 0xFFFFFFFF;

// Root complexes sit on the first bus of each group of 16.
constexpr uint32_t kRootBusStep = 16;
constexpr uint32_t kRootBusCount = 16;
constexpr uint32_t kAmdVendor = 0x1022;
constexpr uint32_t kRootComplexIds[] = {0x1576, 0x1450, 0x15D0, 0x1480, 0x1630, 0x14B5, 0x14A4,
                                        0x14D8, 0x14E8, 0x153A, 0x1507, 0x1122, 0x14BB, 0x14F8};

// CPUID 8000_001Eh ECX bits 10:8: nodes per processor less one.
constexpr uint32_t kLeafNodeIds = 0x8000001E;
constexpr uint32_t kLeafCacheTopology = 0x8000001D;
constexpr unsigned kNodesPerProcessorShift = 8;
constexpr uint32_t kNodesPerProcessorMask = 7;
// F3xE8 bit 29: two nodes in the package (family 10h models above 7).
constexpr uint32_t kNorthbridgeCapabilities = 0xE8;
constexpr uint32_t kMultiNodeCapable = 1u << 29;

constexpr const char* kNoNodesNotice =
    "AMD sensors not available: no node found (data-fabric or northbridge functions at PCI 00:18.0-00:1F.7 "
    "with their root complexes), as inside a virtual machine; temperatures and SMU values are not read";
constexpr const char* kNoNorthbridgeNotice =
    "AMD sensors not available: no northbridge found (PCI 00:18.0-00:1F.7), as inside a virtual machine; "
    "temperatures and the northbridge's values are not read";

bool NeedsRootComplexes(const CpuIdentification& id) {
    // Families above 16h, and family 15h models 60h to 7Fh, need a root complex per node: for
    // example, family 15h model 65h needs one and model 30h does not.
    const bool carrizoClass = id.family == kFamily15h && id.model >= 0x60 && id.model <= 0x7F;
    return id.family > kFamily16h || carrizoClass;
}

bool IsRootComplex(uint32_t value) {
    // The low half must be the AMD vendor id, and the high half must be one of the listed device
    // ids.
    return (value & 0xFFFF) == kAmdVendor &&
           std::ranges::find(kRootComplexIds, value >> 16) != std::end(kRootComplexIds);
}

}  // namespace

AmdSystem::AmdSystem(const CpuIdentification& cpuId, IKernelMode* kernel) : System(cpuId, kernel) {}

std::vector<AmdNodeRecord> AmdSystem::ScanNodes() {
    // Both locks stay held until the scan returns, covering every probe and root-complex read
    // below.
    HardwareLock sdk(LockKind::CpuidSdk, kNoTimeLimit);
    HardwareLock pci(LockKind::AccessPci, kNoTimeLimit);
    std::vector<PciConfigRequest> probes;
    for (uint32_t device = kFirstNodeDevice; device <= kLastNodeDevice; ++device) {
        // Reads function 0, dword 84h, of each candidate device. An all-ones or failed read means
        // no device; otherwise the probe is kept with the value it read.
        PciConfigRequest probe{0, device, 0, kNodeProbeRegister, 0, false};
        if (kernel->ReadPciConfig(&probe) && probe.value != kAbsent) {
            probes.push_back(probe);
        }
    }
    std::vector<AmdNodeRecord> nodes;
    // Families without root complexes take every probed node as it is, with an empty root record.
    if (!NeedsRootComplexes(cpuId)) {
        for (const PciConfigRequest& probe : probes) {
            nodes.push_back(AmdNodeFromProbe(probe, {}));
        }
        return nodes;
    }
    std::map<uint32_t, PciConfigRequest> rootComplexes;
    for (uint32_t i = 0; i < kRootBusCount; ++i) {
        // Tries buses 0, 16, 32 and so on up to 240, reading device 0, function 0, offset 0, which
        // is the vendor/device dword.
        PciConfigRequest root{i * kRootBusStep, 0, 0, 0, 0, false};
        if (kernel->ReadPciConfig(&root) && IsRootComplex(root.value)) {
            rootComplexes[root.bus] = root;
        }
    }
    // The root complexes must split evenly among the nodes: 4 nodes with 4 or 8 root complexes
    // pass, but 4 nodes with 6 give an empty list. No probes or no root complexes also give an
    // empty list.
    if (probes.empty() || rootComplexes.empty() || rootComplexes.size() % probes.size() != 0) {
        return nodes;
    }
    for (const PciConfigRequest& probe : probes) {
        // A node's probe value is the bus of its root complex; when no root complex was found on
        // that bus, the node gets an empty record.
        const auto root = rootComplexes.find(probe.value);
        nodes.push_back(AmdNodeFromProbe(probe, root != rootComplexes.end() ? root->second : PciConfigRequest{}));
    }
    return nodes;
}

int AmdSystem::NodesPerPackage(const std::vector<AmdNodeRecord>& nodes) {
    // Example: ECX = 0x100 gives ((0x100 >> 8) & 7) + 1 = 2 nodes per package. A failed CPUID
    // counts 1.
    if (cpuId.family > kFamily16h || (cpuId.family == kFamily15h && cpuId.maxExtendedLeaf > kLeafCacheTopology)) {
        CpuRegisters regs;
        if (!kernel->Cpuid(0, &regs, kLeafNodeIds, 0)) {
            return 1;
        }
        return static_cast<int>(((regs.ecx >> kNodesPerProcessorShift) & kNodesPerProcessorMask) + 1);
    }
    // For family 10h models above 7 with more than one node, bit 29 of the first node's F3xE8
    // tells whether two nodes share a package; a failed or all-ones read counts 1.
    if (cpuId.family == kFamily10h && cpuId.model > 7 && nodes.size() > 1) {
        HardwareLock sdk(LockKind::CpuidSdk, kNoTimeLimit);
        HardwareLock pci(LockKind::AccessPci, kNoTimeLimit);
        // Works on a copy with only the offset replaced, so the node record keeps its discovery
        // offset.
        PciConfigRequest capabilities = nodes.front().function3;
        capabilities.offset = kNorthbridgeCapabilities;
        if (kernel->ReadPciConfig(&capabilities) && capabilities.value != kAbsent &&
            (capabilities.value & kMultiNodeCapable) != 0) {
            return 2;
        }
    }
    return 1;
}

std::shared_ptr<CpuPackage> AmdSystem::NewPackage(int number, std::vector<AmdNodeRecord> nodes,
                                                  const std::shared_ptr<CThreadIndex>& topology) {
    // Family above 16h builds a Zen package and 0Fh a K8 package; 10h to 16h fall through to K10.
    // Families below 0Fh never reach this point.
    if (cpuId.family > kFamily16h) {
        return std::make_shared<AmdZenPackage>(number, &cpuId, std::move(nodes), kernel, topology);
    }
    if (cpuId.family == kFamilyK8) {
        return std::make_shared<AmdK8Package>(number, &cpuId, std::move(nodes), kernel, topology);
    }
    return std::make_shared<AmdK10Package>(number, &cpuId, std::move(nodes), kernel, topology);
}

int AmdSystem::CreatePackages() {
    const auto loads = std::make_shared<CSysInfo>();
    // Here each package number of the topology gets one legacy package. The first package is
    // flagged in load sharing because the list is still empty when it is made.
    if (cpuId.family < kFamilyK8) {
        const auto index = std::make_shared<CThreadIndex>(kernel, true);
        for (const auto& [number, records] : index->GetPackageMap()) {
            (void)records;
            auto package = std::make_shared<AmdLegacyPackage>(number, &cpuId, true, kernel, index);
            package->ShareLoadSampler(loads, packages.empty());
            packages.push_back(package);
            package->Initialize();
        }
        return kSystemOk;
    }
    // One walk of the processors serves every package.
    const auto topology = std::make_shared<CThreadIndex>(kernel, false);
    const std::vector<AmdNodeRecord> nodes = ScanNodes();
    // Without a node (a virtual machine shows none) the packages come from the topology. Zen
    // still reads identification, clocks and power from the processor's own registers; the
    // older families read their cores through the northbridge, so their cores show their loads.
    if (nodes.empty()) {
        // The notice depends on whether the family is Zen, which still reads its own registers
        // without a node.
        notices.push_back(cpuId.family > kFamily16h ? kNoNodesNotice : kNoNorthbridgeNotice);
        for (const auto& [number, records] : topology->GetPackageMap()) {
            (void)records;
            packages.push_back(NewPackage(number, {}, topology));
        }
    }
    // max keeps the divisor at least 1. With no nodes, count is 0 and only the topology packages
    // built above remain. Otherwise, 4 nodes at 2 per package give package 0 from nodes 0 and 1
    // and package 1 from nodes 2 and 3; 3 nodes give a second package with one node.
    const size_t perPackage = static_cast<size_t>(std::max(1, NodesPerPackage(nodes)));
    const size_t count = (nodes.size() + perPackage - 1) / perPackage;
    for (size_t i = 0; i < count; ++i) {
        const auto first = nodes.begin() + static_cast<std::ptrdiff_t>(i * perPackage);
        // min clips the last group to the nodes that remain.
        const auto last = nodes.begin() + static_cast<std::ptrdiff_t>(std::min(nodes.size(), (i + 1) * perPackage));
        packages.push_back(NewPackage(static_cast<int>(i), std::vector<AmdNodeRecord>(first, last), topology));
    }
    // Each package is initialised only once every package is in the list, and only the front
    // package is flagged when the load sampler is shared.
    for (const auto& package : packages) {
        package->ShareLoadSampler(loads, package == packages.front());
        package->Initialize();
    }
    return kSystemOk;
}
