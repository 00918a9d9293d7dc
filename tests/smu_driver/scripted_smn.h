// Scripted SMUs behind the driver core's SMN service: SMN accesses through the SMU index/data
// pair (0xC4/0xC8 of device 0, function 0) of a bus that has a scripted SMU reach it; every
// other access goes to the simulated machine. Mappings the core makes are counted.
#pragma once

#include <cstdint>
#include <map>
#include <set>

#include "support/fake_smu.h"

namespace smutest {

// The scripted SMU of each bus; tests fill and clear it.
extern std::map<uint32_t, FakeSmu*> smnSmus;
// Mappings made and not yet released.
extern std::set<void*> liveMappings;

}  // namespace smutest
