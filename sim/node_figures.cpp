/*
 * Gathers node-wide figures by walking the machine's SMN spaces and asking their live registers:
 * the hottest sensor reading on one node, and the package or core power of the register that
 * covers a given processor. Each lookup scans the maps in key order.
 */
#include "sim/node_figures.h"

#include <algorithm>
#include <set>

#include "sim/machine.h"

namespace sim {

std::optional<double> HottestOnNode(const LiveContext& ctx, uint32_t node) {
    auto space = ctx.machine.smn.find(node);
    if (space == ctx.machine.smn.end()) return std::nullopt;
    std::optional<double> hottest;
    std::set<const LiveRegister*> asked;  // an SMU answers at many addresses
    for (const auto& [address, live] : space->second.live) {
        // A register mapped at several addresses is asked only once, at the first address the
        // ordered map yields.
        if (!asked.insert(live.get()).second) continue;
        LiveContext at = ctx;
        at.address = address;
        // value_or(*degrees) makes the first reading its own maximum, so hottest stays empty until
        // some register reports.
        if (std::optional<double> degrees = live->HottestDegrees(at)) hottest = std::max(hottest.value_or(*degrees), *degrees);
    }
    return hottest;
}

std::optional<double> PackageWattsFor(const LiveContext& ctx, int cpu) {
    for (auto& [node, space] : ctx.machine.smn) {
        for (const auto& [address, live] : space.live) {
            // The first covering register in node-then-address order answers, even with an empty
            // result; later registers are not tried.
            if (live->CoversCpu(cpu)) return live->PackageWatts(ctx);
        }
    }
    return std::nullopt;
}

std::optional<double> CoreWattsFor(const LiveContext& ctx, int cpu) {
    for (auto& [node, space] : ctx.machine.smn) {
        for (const auto& [address, live] : space.live) {
            if (live->CoversCpu(cpu)) return live->CoreWatts(ctx, cpu);
        }
    }
    return std::nullopt;
}

}  // namespace sim
