/*
 * Picks the node class by finding the identification's key in a table of generations. It creates a
 * node of the first matching class, or a plain AmdCpuNode.
 */
#include "amd/amd_cpu_node_factory.h"

#include "amd/amd_carrizo_apu_node.h"
#include "amd/amd_zen_apu_nodes.h"
#include "amd/amd_zen_cpu_nodes.h"

#include <algorithm>
#include <vector>

namespace {

using NodeMaker = std::shared_ptr<AmdCpuNode> (*)(const CpuIdentification&, const AmdNodeRecord&, IKernelMode*);

// One instantiation per class lets the table hold plain function pointers that return the common
// base.
template <typename Node>
std::shared_ptr<AmdCpuNode> Make(const CpuIdentification& identification, const AmdNodeRecord& nodeRecord,
                                 IKernelMode* kernel) {
    return std::make_shared<Node>(identification, nodeRecord, kernel);
}

struct NodeClassRow {
    std::vector<uint32_t> keys;
    NodeMaker make;
};

// Rows are searched in order and the first row that holds the key wins, so a key reaches its class
// only if no earlier row lists it.
const NodeClassRow kNodeClasses[] = {
    {{0x660F00, 0x660F50, 0x670F00}, Make<AmdCarrizoApuNode>},
    {{0x800F00, 0x800F10, 0x800F80}, Make<AmdZen1CpuNode>},
    {{0x810F10, 0x810F80, 0x820F00}, Make<AmdZen1ApuNode>},
    {{0x830F00, 0x830F10, 0x870F00, 0x870F10}, Make<AmdZen2CpuNode>},
    {{0x860F00, 0x860F80, 0x890F00, 0x890F10, 0x890F80, 0x8A0F00}, Make<AmdZen2ApuNode>},
    {{0xA00F00, 0xA00F10, 0xA00F80, 0xA20F00, 0xA20F10, 0xA30F00}, Make<AmdZen3CpuNode>},
    {{0xA40F00, 0xA40F40, 0xA50F00}, Make<AmdZen3ApuNode>},
    {{0xA10F00, 0xA10F10, 0xA10F80, 0xA60F00, 0xA60F10, 0xAA0F00}, Make<AmdZen4CpuNode>},
    {{0xA70F00, 0xA70F40, 0xA70F50, 0xA70F80, 0xA70FC0}, Make<AmdZen4ApuNode>},
    {{0xB40F00, 0xB40F40}, Make<AmdZen5CpuNode>},
    {{0xB20F00, 0xB20F40, 0xB30F00, 0xB30F80}, Make<AmdZen5ApuNode>},
};

}  // namespace

std::shared_ptr<AmdCpuNode> CreateAmdCpuNode(const CpuIdentification& identification,
                                             const AmdNodeRecord& nodeRecord, IKernelMode* kernel) {
    // Example: signature 0xA20F12 gives key 0xA20F10, which is found in the AmdZen3CpuNode row.
    const uint32_t key = AmdCpuNode::KeyOf(identification);
    for (const NodeClassRow& row : kNodeClasses) {
        if (std::ranges::find(row.keys, key) != row.keys.end()) {
            return row.make(identification, nodeRecord, kernel);
        }
    }
    return Make<AmdCpuNode>(identification, nodeRecord, kernel);
}
