/*
 * Linear searches of one dumped thread's CPUID leaves and MSRs: each returns the first matching
 * entry, or null when none matches.
 */
#include "sim/replay/register_dump.h"

namespace replay {

const DumpCpuidLeaf* DumpThread::Leaf(uint32_t leaf) const {
    for (const DumpCpuidLeaf& entry : cpuid) {
        if (entry.leaf == leaf) return &entry;
    }
    return nullptr;
}

const DumpMsr* DumpThread::Msr(uint32_t index) const {
    for (const DumpMsr& msr : msrs) {
        if (msr.index == index) return &msr;
    }
    return nullptr;
}

}  // namespace replay
