// VIA/Centaur multiplier and bus-clock codes: the tables that turn a register field into a
// multiplier or a bus clock in MHz.
#pragma once

#include <cstdint>

namespace ardentis::via {

// C3 (signatures 0x660 to 0x690): the multiplier of powerOnConfig's code (bits 25:22, bit 27
// as the fifth bit); 0 for a code without one or a signature outside the C3 range.
float C3Multiplier(uint32_t signature, uint32_t powerOnConfigEax);

// WinChip: (numerator code + 2) / (denominator code + 2) of MSRs 0x147 and 0x10A; 0 when
// the numerator code is 0.
float WinChipMultiplier(uint32_t msr147Eax, uint32_t msr10AEax);

// C3 and older: the bus clock of powerOnConfig bits 19:18.
float C3BusClockMhz(uint32_t powerOnConfigEax);

// Nano class: the bus clock of fsbFrequency bits 2:0 (0 for the unused code 7).
float NanoBusClockMhz(uint32_t fsbFrequencyEax);

}  // namespace ardentis::via
