/*
 * Turns VIA and Centaur register fields into multipliers and bus clocks by table lookup. Samuel,
 * Samuel 2 and Ezra-T index the C3 table directly. Nehemiah uses a copy of that table with a few
 * codes replaced at compile time. WinChip multipliers are a ratio of two codes rather than a
 * lookup.
 */
#include "engine/via_clock_rules.h"

#include "engine/via_registers.h"

#include <array>
#include <cstddef>

namespace ardentis::via {

namespace {

using MultiplierTable = std::array<float, 32>;

// Samuel, Samuel 2, Ezra and Ezra-T; 0 marks a code without a multiplier.
constexpr MultiplierTable kC3Multipliers = {
    5.0f,  3.0f,  4.0f,  10.0f, 5.5f,  3.5f,  4.5f,  9.5f,  9.0f,  7.0f,  8.0f,  6.0f,  12.0f, 7.5f,  8.5f, 6.5f,
    0.0f,  11.0f, 12.0f, 0.0f,  13.5f, 11.5f, 12.5f, 10.5f, 13.0f, 15.0f, 16.0f, 14.0f, 0.0f,  15.5f, 0.0f, 14.5f,
};

struct MultiplierOverride {
    unsigned code;
    float multiplier;
};

// Nehemiah reuses the table with these codes changed.
constexpr MultiplierOverride kNehemiahOverrides[] = {
    {1, 16.0f}, {2, 0.0f}, {5, 0.0f}, {6, 0.0f}, {16, 9.0f}, {28, 12.0f},
};

// Evaluated at compile time: the C3 table is copied and each override is written over its code.
// Code 1, for example, reads 3.0 for the C3 and 16.0 for Nehemiah.
constexpr MultiplierTable NehemiahMultipliers() {
    MultiplierTable table = kC3Multipliers;
    for (const MultiplierOverride& o : kNehemiahOverrides) {
        table[o.code] = o.multiplier;
    }
    return table;
}

constexpr MultiplierTable kNehemiahMultipliers = NehemiahMultipliers();

constexpr float kC3BusClocks[] = {100.0f, 133.34f, 200.0f, 166.67f};
constexpr float kNanoBusClocks[] = {266.67f, 133.34f, 200.0f, 166.67f, 333.34f, 100.0f, 400.0f, 0.0f};

constexpr unsigned kWinChipCodeOffset = 2;

}  // namespace

// The four-bit field with bit 27 as the fifth bit gives a code from 0 to 31, which fits the
// 32-entry tables. For example, field 3 with bit 27 set is code 19, which has no C3 multiplier and
// yields 0.
float C3Multiplier(uint32_t signature, uint32_t powerOnConfigEax) {
    const unsigned code = kPowerOnConfigLoMultiplier.Of(powerOnConfigEax) |
                          (BitSet(powerOnConfigEax, kPowerOnConfigLoMultiplierHighBit) ? 16u : 0u);
    switch (signature) {
        case kSigC3Samuel:
        case kSigC3Samuel2:
        case kSigC3EzraT:
            return kC3Multipliers[code];
        case kSigC3Nehemiah:
            return kNehemiahMultipliers[code];
        default:
            return 0.0f;
    }
}

// Both codes are offset by 2 before dividing. Numerator code 7 over divisor code 1 gives 9 / 3 =
// 3.0.
float WinChipMultiplier(uint32_t msr147Eax, uint32_t msr10AEax) {
    const uint32_t numerator = kWinChipMultiplierLo.Of(msr147Eax);
    if (numerator == 0) {
        return 0.0f;
    }
    return static_cast<float>(numerator + kWinChipCodeOffset) /
           static_cast<float>(kWinChipDivisorLo.Of(msr10AEax) + kWinChipCodeOffset);
}

float C3BusClockMhz(uint32_t powerOnConfigEax) { return kC3BusClocks[kPowerOnConfigLoBus.Of(powerOnConfigEax)]; }

float NanoBusClockMhz(uint32_t fsbFrequencyEax) { return kNanoBusClocks[kFsbFrequencyLoBus.Of(fsbFrequencyEax)]; }

}  // namespace ardentis::via
