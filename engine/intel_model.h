// Intel processor classes by family-model value: CPUID leaf 1 eax without the type, reserved
// and stepping bits (extended family, extended model, family and model), e.g. 0x6F0, 0x106A0.
#pragma once

#include <cstdint>

namespace ardentis::intel {

bool IsNetBurstModel(uint32_t familyModel);
bool IsP6Model(uint32_t familyModel);
bool IsPentiumMModel(uint32_t familyModel);
bool IsCore2Model(uint32_t familyModel);
bool IsNehalemModel(uint32_t familyModel);
bool IsHaswellModel(uint32_t familyModel);
bool IsAtomModel(uint32_t familyModel);
bool IsOldAtomModel(uint32_t familyModel);
// Processors whose perfStatus carries the core voltage (and that have the platform-info,
// temperature-target and power MSRs of the Nehalem generation onwards).
bool HasPerfStatusVoltageModel(uint32_t familyModel);
bool IsModernCoreModel(uint32_t familyModel);

}  // namespace ardentis::intel
