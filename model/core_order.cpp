/*
 * Sorts cores stably by the package, die, complex and core of each core's first thread, and puts
 * cores with no threads last.
 */
#include "model/core_order.h"

#include <algorithm>
#include <tuple>

namespace {

auto LocationKey(const Block<Thread>& core) {
    const ThreadLocation& at = core.children.begin()->second->info.location;
    return std::make_tuple(at.package, at.die, at.complex, at.core);
}

}  // namespace

void SortCoresByLocation(std::vector<std::shared_ptr<Block<Thread>>>& cores) {
    std::stable_sort(cores.begin(), cores.end(), [](const auto& a, const auto& b) {
        // Cores with no threads sort after cores that have threads and compare equal to each
        // other, so the comparison stays a strict weak order.
        if (a->children.empty() || b->children.empty()) return !a->children.empty() && b->children.empty();
        return LocationKey(*a) < LocationKey(*b);
    });
}
