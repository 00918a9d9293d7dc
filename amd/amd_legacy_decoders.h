// Raw register values of AMD processors from the K6 to family 16h turned into quantities:
// multipliers in thousandths, voltages in microvolts, power in milliwatts. Pure functions of
// the raw values; the providers pick the registers.
#pragma once

#include <cstdint>

namespace amd {

// K6-2+/K6-III+ multiplier code (3 bits); alt: the table of model 0Dh and of the highest code.
int64_t K6RatioFromCode(uint64_t code, bool alt);

// K7 FID (5 bits) as reported by the FID/VID status, and the start-up FID of the clock
// register, whose codes 16 and 18 mean 25x and 26x instead of 3x and 4x.
int64_t K7RatioFromFid(uint64_t fid);
int64_t K7RatioFromStartFid(uint64_t fid);
// The 5-bit start-up FID index of the K7 clock register: bit 19 on top of bits 27..24.
uint64_t K7StartFidIndex(uint64_t clockRegister);
// K7 VID (5 bits), microvolts; 0 for the codes that switch the core off.
int64_t K7VoltageFromVid(uint64_t vid);

// K8 FID (6 bits): 4x in half steps.
int64_t K8RatioFromFid(uint64_t fid);
// K8 VID (6 bits): 25 mV steps below 1.55 V up to revision E (signature 40EFFh); later ones
// have a low range in 12.5 mV steps below 762.5 mV when bit 5 is set.
int64_t K8VoltageFromVid(uint64_t vid, uint64_t signature);

// Current or P-state register of families 10h to 15h (fid 5..0, did 8..6 or the family's own
// layout) to the multiplier.
int64_t K10RatioFromPstate(uint64_t pstate);  // (fid + 16) / 2^did half-multipliers
int64_t K11RatioFromPstate(uint64_t pstate);  // (fid + 8) / 2^did half-multipliers
int64_t K12RatioFromPstate(uint64_t pstate);  // (fid + 16) / divisor code table
// mainPll: F3xD4, whose fid 5..0 sets the main PLL; the core runs at a divisor of it.
int64_t K14RatioFromPstate(uint64_t pstate, uint64_t mainPll);
// The first family 15h models count in 200 MHz half steps, the rest in 100 MHz steps.
int64_t K15RatioFromPstate(uint64_t pstate, unsigned family, unsigned model);

// Core voltage of a current or P-state register, microvolts.
int64_t K10VoltageFromPstate(uint64_t pstate);  // 12.5 mV steps below 1.55 V
int64_t K15VoltageFromPstate(uint64_t pstate);  // 6.25 mV steps, vid bit 7 at bit 20

// Number of boosted P-states ahead of the base one, from F4x15C; family 10h has one at most.
uint64_t BoostStatesFromControl(uint64_t boostControl, unsigned family);

// Power ratings, milliwatts.
// Family 10h: nodes x cores x P0 current x the voltage of F3xD8, from F3xE8.
int64_t K10TdpMilliwatts(uint64_t capabilities, uint64_t clockPower1, uint64_t pstate0);
// Families 11h, 12h, 14h: cores x P0 current x P0 voltage.
int64_t K11TdpMilliwatts(uint64_t capabilities, uint64_t pstate0);
// Family 15h and 16h: the power rating of F4x1B8 in the unit of F5xE8.
int64_t K15TdpMilliwatts(uint64_t tdpLimit3, uint64_t tdpToWatts);

}  // namespace amd
