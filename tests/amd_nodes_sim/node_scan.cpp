/*
 * Finds the AMD nodes in three passes: it reads offset 0x84 of function 0 on bus-0 devices 0x18 to
 * 0x1F, keeping reads that succeed and are not all ones; it reads dword 0 of device 0 on buses 0,
 * 16 ... 240, keeping those whose low half is 0x1022; then it builds one record per kept probe, in
 * device order.
 */
#include "node_scan.h"

#include "amd_nodes/amd_node_fixture.h"
#include "platform/kernel_mode.h"

#include <map>

namespace {

constexpr uint32_t kFirstNodeDevice = 0x18;
constexpr uint32_t kNodeDevices = 8;
constexpr uint32_t kRootBusRegister = 0x84;
constexpr uint32_t kAbsent = 0xFFFFFFFF;
constexpr uint32_t kAmdVendor = 0x1022;

}  // namespace

std::vector<AmdNodeRecord> ScanAmdNodes(IKernelMode* kernel) {
    std::vector<PciConfigRequest> probes;
    for (uint32_t device = kFirstNodeDevice; device < kFirstNodeDevice + kNodeDevices; ++device) {
        PciConfigRequest probe{0, device, 0, kRootBusRegister, 0, false};
        if (kernel->ReadPciConfig(&probe) && probe.value != kAbsent) {
            probes.push_back(probe);
        }
    }
    std::map<uint32_t, PciConfigRequest> rootComplexes;
    for (uint32_t bus = 0; bus < 256; bus += 16) {
        PciConfigRequest root{bus, 0, 0, 0, 0, false};
        if (kernel->ReadPciConfig(&root) && (root.value & 0xFFFF) == kAmdVendor) {
            rootComplexes[bus] = root;
        }
    }
    std::vector<AmdNodeRecord> nodes;
    for (const PciConfigRequest& probe : probes) {
        // The whole probe dword is the bus key, so a value such as 0x05 matches no root complex
        // and gets a default request.
        auto root = rootComplexes.find(probe.value);
        nodes.push_back(AmdNodeFromProbe(probe, root != rootComplexes.end() ? root->second : PciConfigRequest{}));
    }
    return nodes;
}
