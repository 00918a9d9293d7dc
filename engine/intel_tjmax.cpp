/*
 * Picks a processor's TjMax: parts without a digital thermal sensor use the ACPI limit, newer ones
 * trust the temperature-target register, and older ones are looked up in a per-familyModel table
 * whose rule chooses between the register, fixed datasheet values and per-stepping or per-bus
 * branches. Unknown models give 0.
 */
#include "engine/intel_tjmax.h"

#include "engine/intel_model.h"

#include <algorithm>
#include <iterator>

namespace ardentis::intel {

namespace {

enum class TjMaxRule {
    TargetRegister,  // temperatureTarget bits 23:16
    OldAtom,         // 90 mobile, 100 otherwise
    Diamondville,    // later steppings 100; earlier ones 90 mobile, 125 otherwise
    Penryn,
    Core2,
};

struct TjMaxRow {
    uint32_t familyModel;
    TjMaxRule rule;
};

// Processors older than Nehalem (and the Atoms) whose TjMax the temperature target does not
// report reliably get the values of their datasheets.
constexpr TjMaxRow kTjMaxRows[] = {
    {0x30670, TjMaxRule::TargetRegister}, {0x406C0, TjMaxRule::TargetRegister},
    {0x406D0, TjMaxRule::TargetRegister}, {0x506C0, TjMaxRule::TargetRegister},
    {0x506F0, TjMaxRule::TargetRegister}, {0x606E0, TjMaxRule::TargetRegister},
    {0x706A0, TjMaxRule::TargetRegister}, {0x20660, TjMaxRule::OldAtom},
    {0x20670, TjMaxRule::OldAtom},        {0x30650, TjMaxRule::OldAtom},
    {0x30660, TjMaxRule::OldAtom},        {0x106C0, TjMaxRule::Diamondville},
    {0x10670, TjMaxRule::Penryn},         {0x6E0, TjMaxRule::Core2},
    {0x6F0, TjMaxRule::Core2},            {0x10660, TjMaxRule::Core2},
    {0x106D0, TjMaxRule::Core2},
};

// Penryn extreme-edition bus clocks, compared for exact float equality with busClock.
constexpr float kPenrynExtremeBus95 = 333.34f;  // MHz
constexpr float kPenrynExtremeBus85 = 400.0f;

// Mobile parts get 90 or 105 by the extConfig bit and desktops 100; extreme editions go by bus:
// 333.34 MHz gives 95, 400 gives 85, any other bus 0.
int PenrynTjMax(const TjMaxInputs& in) {
    if (in.mobile) {
        return in.extConfigLowTjMax ? 90 : 105;
    }
    if (!in.extremeEdition) {
        return 100;
    }
    if (in.busClock == kPenrynExtremeBus95) {
        return 95;
    }
    return in.busClock == kPenrynExtremeBus85 ? 85 : 0;
}

int Core2TjMax(const TjMaxInputs& in) {
    if (!in.mobile) {
        switch (in.signature) {
            // Desktop Conroe/Kentsfield steppings with their own limits.
            case 0x6F2:
            case 0x6FB:
                // Two cores per package give 95, any other count 100.
                return in.coresPerPackage == 2 ? 95 : 100;
            case 0x6F7:
                return 85;
            default:
                break;
        }
    }
    // Other signatures and all mobile parts: 85 with the extConfig low-TjMax bit, else 100.
    return in.extConfigLowTjMax ? 85 : 100;
}

}  // namespace

int DetermineTjMaxCelsius(const TjMaxInputs& in) {
    if (!in.hasDts) {
        return in.acpiLimit;
    }
    // 0x106A0 and models above 0x106DF trust the register unless they are old Atoms, which go to
    // the table; e.g. 0x206A0 returns targetTjMax.
    if (in.familyModel == 0x106A0 || (in.familyModel > 0x106DF && !IsOldAtomModel(in.familyModel))) {
        return in.targetTjMax;
    }
    const auto row = std::find_if(std::begin(kTjMaxRows), std::end(kTjMaxRows),
                                  [&](const TjMaxRow& r) { return r.familyModel == in.familyModel; });
    if (row == std::end(kTjMaxRows)) {
        return 0;
    }
    switch (row->rule) {
        case TjMaxRule::TargetRegister:
            return in.targetTjMax;
        case TjMaxRule::OldAtom:
            return in.mobile ? 90 : 100;
        case TjMaxRule::Diamondville:
            // Signatures above 0x106C2 give 100 whether mobile or not.
            if (in.signature > 0x106C2) {
                return 100;
            }
            return in.mobile ? 90 : 125;
        case TjMaxRule::Penryn:
            return PenrynTjMax(in);
        case TjMaxRule::Core2:
            return Core2TjMax(in);
    }
    return 0;
}

}  // namespace ardentis::intel
