/*
 * Groups logical processors into physical cores and cores into packages. BuildCoreMap walks the
 * processor map once, keying each processor by package, die, complex and core number. The first
 * processor seen with a key becomes the core's map key, and later ones are appended to its list.
 * GroupCoresByPackage then indexes those entries by package without copying them.
 */
#include "engine/core_map.h"

#include "platform/trace.h"

#include <tuple>

namespace {

// package, die (12 bits), complex (12 bits), core number
using PhysicalCoreKey = std::tuple<uint16_t, uint16_t, uint16_t, uint32_t>;

// Die and complex keep only their low 12 bits, so values that differ only above bit 11 fall into
// the same core.
PhysicalCoreKey KeyOf(const ThreadLocation& location) {
    return {location.package, static_cast<uint16_t>(location.die & 0xFFF),
            static_cast<uint16_t>(location.complex & 0xFFF), location.core};
}

}  // namespace

CoreMap BuildCoreMap(const CThreadIndex::CpuMap& cpus) {
    CoreMap coreMap;
    std::map<PhysicalCoreKey, int> firstThreadOfCore;
    ardentis::Trace("Map physical cores and logical threads:");
    for (const auto& [cpu, info] : cpus) {
        const ThreadLocation& at = info.location;
        ardentis::Trace("package: %u, die: %u, complex: %u, core: %u, thread: %u, map value: 0x%08X",
                        at.package, at.die, at.complex, at.core, at.thread, at.core);
        const PhysicalCoreKey key = KeyOf(at);
        const auto found = firstThreadOfCore.find(key);
        if (found == firstThreadOfCore.end()) {
            ardentis::Trace("Physical core");
            const int first = static_cast<int>(info.cpu);
            firstThreadOfCore.emplace(key, first);
            coreMap[first].push_back(info);
        } else {
            ardentis::Trace("Logical thread");
            coreMap[found->second].push_back(info);
        }
    }
    return coreMap;
}

PackageCores GroupCoresByPackage(const CoreMap& coreMap) {
    PackageCores packages;
    for (const auto& entry : coreMap) {
        // Empty thread lists are skipped because the package is read from a core's first thread.
        if (!entry.second.empty()) {
            packages[entry.second.front().location.package].push_back(&entry);
        }
    }
    return packages;
}
