// CoreMap: the machine's physical cores, each keyed by the operating-system processor number
// of its first logical thread, with every logical thread of the core in enumeration order.
#pragma once

#include "platform/thread_index.h"

#include <map>
#include <vector>

using CoreMap = std::map<int, std::vector<CThreadIndex::CThreadInfo>>;

// Groups the processors (visited in processor-number order) by physical core: the key of a
// core is its package (low byte), die, complex and core number.
CoreMap BuildCoreMap(const CThreadIndex::CpuMap& cpus);
