// Whether an Intel processor is a mobile part, from its family-model value, its platform id
// (MSR 0x17 bits 52:50) and whether it has Enhanced SpeedStep.
#pragma once

#include <cstdint>

namespace ardentis::intel {

bool IsMobileProcessor(uint32_t familyModel, uint32_t platformId, bool eist);

}  // namespace ardentis::intel
