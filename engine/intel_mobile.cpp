/*
 * Finds the family-model in a fixed table and applies that row's rule to the platform id or to the
 * SpeedStep flag. Models missing from the table are never mobile.
 */
#include "engine/intel_mobile.h"

#include <algorithm>
#include <iterator>

namespace ardentis::intel {

namespace {

enum class MobileRule {
    WhenEist,           // the Atoms that have SpeedStep only in their mobile parts
    PlatformBit2,
    PlatformBits0And2,
    Always,
    PlatformBit0,
    PlatformId3Or5,
};

struct MobileRow {
    uint32_t familyModel;
    MobileRule rule;
};

// Each family-model appears once, so find_if's first hit is the only one.
constexpr MobileRow kMobileRows[] = {
    {0x106C0, MobileRule::WhenEist},          {0x20660, MobileRule::WhenEist},
    {0x20670, MobileRule::WhenEist},          {0x30650, MobileRule::WhenEist},
    {0x30660, MobileRule::WhenEist},          {0x106A0, MobileRule::PlatformBit2},
    {0x106E0, MobileRule::PlatformBit2},      {0x20650, MobileRule::PlatformBit2},
    {0x206A0, MobileRule::PlatformBit2},      {0x206C0, MobileRule::PlatformBit2},
    {0x6F0, MobileRule::PlatformBits0And2},   {0x10670, MobileRule::PlatformBits0And2},
    {0x6E0, MobileRule::Always},              {0x580, MobileRule::Always},
    {0x630, MobileRule::PlatformBit0},        {0x650, MobileRule::PlatformBit0},
    {0x660, MobileRule::PlatformBit0},        {0x680, MobileRule::PlatformBit0},
    {0x6B0, MobileRule::PlatformBit0},        {0xF20, MobileRule::PlatformId3Or5},
    {0xF30, MobileRule::PlatformId3Or5},      {0xF40, MobileRule::PlatformId3Or5},
};

}  // namespace

bool IsMobileProcessor(uint32_t familyModel, uint32_t platformId, bool eist) {
    const auto row = std::find_if(std::begin(kMobileRows), std::end(kMobileRows),
                                  [&](const MobileRow& r) { return r.familyModel == familyModel; });
    if (row == std::end(kMobileRows)) {
        return false;
    }
    // Worked cases: PlatformBit2 is true for id 4 or 6 and false for 3. PlatformBits0And2 needs
    // both bits, as in 5 or 7. PlatformId3Or5 compares the whole id, so 7 fails.
    switch (row->rule) {
        case MobileRule::WhenEist:
            return eist;
        case MobileRule::PlatformBit2:
            return (platformId & 0x4) != 0;
        case MobileRule::PlatformBits0And2:
            return (platformId & 0x5) == 0x5;
        case MobileRule::Always:
            return true;
        case MobileRule::PlatformBit0:
            return (platformId & 0x1) != 0;
        case MobileRule::PlatformId3Or5:
            return platformId == 3 || platformId == 5;
    }
    return false;
}

}  // namespace ardentis::intel
