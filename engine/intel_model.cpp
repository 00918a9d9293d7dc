/*
 * Sorts family-model values into processor classes, either by fixed lists or by numeric ranges.
 * Some classes are built from others: the voltage test uses the Atom list, and the modern-core
 * test uses the voltage and Nehalem tests.
 */
#include "engine/intel_model.h"

#include <algorithm>
#include <initializer_list>

namespace ardentis::intel {

namespace {

bool OneOf(uint32_t value, std::initializer_list<uint32_t> values) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

}  // namespace

bool IsNetBurstModel(uint32_t fm) { return fm >= 0xF00 && fm <= 0xFFF; }

// Covers family 6 models from 0x610 up to 0x6B0, leaving out the Pentium M model 0x690.
bool IsP6Model(uint32_t fm) { return fm > 0x60F && fm <= 0x6B0 && fm != 0x690 && fm != 0x6D0; }

bool IsPentiumMModel(uint32_t fm) { return OneOf(fm, {0x690, 0x6D0}); }

bool IsCore2Model(uint32_t fm) { return OneOf(fm, {0x6F0, 0x10660, 0x10670}); }

bool IsNehalemModel(uint32_t fm) { return OneOf(fm, {0x106A0, 0x106E0, 0x106F0, 0x20650, 0x206C0, 0x206E0}); }

bool IsHaswellModel(uint32_t fm) { return OneOf(fm, {0x306C0, 0x306F0, 0x40660, 0x40650}); }

bool IsAtomModel(uint32_t fm) {
    return OneOf(fm, {0x106C0, 0x20660, 0x20670, 0x30650, 0x30660, 0x30670, 0x406A0, 0x506A0, 0x506D0, 0x406D0,
                      0x406C0, 0x50670});
}

bool IsOldAtomModel(uint32_t fm) { return OneOf(fm, {0x106C0, 0x20660, 0x20670, 0x30650, 0x30660}); }

bool HasPerfStatusVoltageModel(uint32_t fm) {
    const bool atom = IsAtomModel(fm);
    // Non-Atom models above 0x1069F except 0x106D0 qualify, and so do Atoms from 0x30670 on. For
    // example, 0x106A0 passes, 0x106C0 fails as an old Atom, and 0x406A0 passes.
    return (fm > 0x1069F && !atom && fm != 0x106D0) || (atom && fm > 0x3066F);
}

// For example, 0x106A0 has the voltage field but is Nehalem, so it fails, while 0x206A0 passes.
bool IsModernCoreModel(uint32_t fm) { return HasPerfStatusVoltageModel(fm) && !IsNehalemModel(fm); }

}  // namespace ardentis::intel
