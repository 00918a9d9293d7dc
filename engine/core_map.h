// CoreMap: the machine's physical cores, each keyed by the operating-system processor number
// of its first logical thread, with every logical thread of the core in enumeration order.
#pragma once

#include "platform/thread_index.h"

#include <map>
#include <vector>

using CoreMap = std::map<int, std::vector<CThreadIndex::CThreadInfo>>;
// Package number -> the entries of its cores in a core map, in the map's order.
using PackageCores = std::map<int, std::vector<const CoreMap::value_type*>>;

// Groups the processors (visited in processor-number order) by physical core: the key of a
// core is its package, die, complex and core number.
CoreMap BuildCoreMap(const CThreadIndex::CpuMap& cpus);

// The cores of coreMap grouped by the package of their first thread; the entries point into
// coreMap, which must outlive the result.
PackageCores GroupCoresByPackage(const CoreMap& coreMap);
