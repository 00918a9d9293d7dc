/*
 * Turns raw AMD register fields, from K6 multiplier codes to family 15h power fields, into
 * fixed-point numbers: multipliers in thousandths, voltages in microvolts and power in milliwatts.
 * Each public function is pure and masks or extracts its own field, so callers pass whole register
 * values. Multipliers come from code tables or from fid, did and divisor arithmetic. Family 10h to
 * 15h power ratings multiply P0 current and voltage, or scale F4x1B8 by a fixed-point unit. The
 * helpers here split register bits with Bits and Bit from the register header.
 */
#include "amd/amd_legacy_decoders.h"

#include "amd/amd_legacy_registers.h"

#include <array>

namespace amd {

namespace {

// Multiplier x 1000 by code.
constexpr std::array<int64_t, 8> kK6Ratio = {4500, 5000, 4000, 5500, 2500, 3000, 6000, 3500};
// Differs from kK6Ratio only at code 4 (2x instead of 2.5x). K6RatioFromCode indexes with code &
// 7, so any input stays within the eight entries.
constexpr std::array<int64_t, 8> kK6RatioAlt = {4500, 5000, 4000, 5500, 2000, 3000, 6000, 3500};

constexpr std::array<int64_t, 32> kK7Fid = {
    11000, 11500, 12000, 12500, 5000,  5500,  6000,  6500,  7000,  7500,  8000,
    8500,  9000,  9500,  10000, 10500, 3000,  19000, 4000,  20000, 13000, 13500,
    14000, 21000, 15000, 22000, 16000, 16500, 17000, 18000, 23000, 24000};
// Only K7RatioFromStartFid swaps these two codes for 25x and 26x; K7RatioFromFid keeps the table's
// 3x and 4x.
constexpr unsigned kK7StartFid25x = 16;
constexpr unsigned kK7StartFid26x = 18;
constexpr int64_t kK7Ratio25x = 25000;
constexpr int64_t kK7Ratio26x = 26000;

// K7 VID: two ranges, each ending in an "off" code.
constexpr unsigned kK7VidHighRangeEnd = 15;  // codes 0..14
constexpr unsigned kK7VidLowRangeStart = 16; // codes 16..30
// Code 15 ends the high range exclusively, so K7VoltageFromVid returns 0 for both 15 and 31.
constexpr unsigned kK7VidOff = 31;
constexpr int64_t kK7VidHighTop = 2000000;
constexpr int64_t kK7VidHighStep = 50000;
constexpr int64_t kK7VidLowTop = 1275000;
constexpr int64_t kK7VidLowStep = 25000;

constexpr int64_t kK8FidBase = 4000;
constexpr int64_t kK8FidStep = 500;
constexpr uint64_t kK8LastRevisionE = 0x40EFF;
constexpr int64_t kK8VidTop = 1550000;
constexpr int64_t kK8VidStep = 25000;
constexpr unsigned kK8VidLowRange = 5;
constexpr uint64_t kK8VidCodeMask = 0x1F;
constexpr int64_t kK8VidLowTop = 762500;
constexpr int64_t kK8VidLowStep = 12500;

constexpr int64_t kHalfStep = 500;          // fid steps of half a multiplier
constexpr int64_t kK10FidOffset = 8000;     // fid 0 is 8x (16 half steps)
constexpr int64_t kK11FidOffset = 4000;     // fid 0 is 4x

constexpr int64_t kK12FidStep = 10000;      // in tenths of a divisor
constexpr int64_t kK12FidOffset = 160000;
// Codes 9 to 15 divide by 1.0, so every 4-bit divisor code indexes a defined entry.
constexpr std::array<int64_t, 16> kK12DivisorTenths = {10, 15, 20, 30, 40, 60, 80, 120,
                                                        160, 10, 10, 10, 10, 10, 10, 10};

constexpr uint64_t kK14WholeDivisorLimit = 14;  // above it only half steps exist
constexpr int64_t kK14PllStep = 1000000;
constexpr int64_t kK14PllOffset = 16000000;
constexpr int64_t kK14QuarterStep = 250;
constexpr int64_t kK14WholeStep = 1000;
constexpr int64_t kK14DivisorOffset = 1000;

constexpr int64_t kK15FidOffset = 16;
constexpr int64_t kK15HalfStep = 500;
constexpr int64_t kK15WholeStep = 1000;
constexpr unsigned kFamily15h = 0x15;
constexpr unsigned kK15LastHalfStepModel = 0x0F;

constexpr int64_t kVidTop = 1550000;
constexpr int64_t kK10VidStep = 12500;
constexpr int64_t kK15VidStep = 6250;
constexpr unsigned kK15VidBit7 = 7;

constexpr unsigned kFamily10h = 0x10;

constexpr float kVidTopVolts = 1.55f;
constexpr float kVidStepVolts = 0.0125f;
constexpr float kMilli = 1000.0f;

// Current in amperes: the 8-bit value is divided by 10 once per IddDiv count. For example, value
// 95 with IddDiv 1 gives 9.5 A, and IddDiv 0 leaves the value whole.
float PstateAmps(uint64_t pstate) {
    float amps = static_cast<float>(Bits(pstate, kPstateIddValueHigh, kPstateIddValueLow));
    for (uint64_t div = Bits(pstate, kPstateIddDivHigh, kPstateIddDivLow); div > 0; --div) amps /= 10.0f;
    return amps;
}

// Float form of the 12.5 mV scale below 1.55 V: vid 16 gives 1.55 - 0.2 = 1.35 V.
float VoltsFromVid(uint64_t vid) { return kVidTopVolts - static_cast<float>(vid) * kVidStepVolts; }

}  // namespace

int64_t K6RatioFromCode(uint64_t code, bool alt) {
    return (alt ? kK6RatioAlt : kK6Ratio)[code & 7];
}

int64_t K7RatioFromFid(uint64_t fid) { return kK7Fid[fid & 0x1F]; }

// Masks to 5 bits first, so the table index is always 0..31. For example, index 18 from
// K7StartFidIndex yields 26x here and 4x from K7RatioFromFid.
int64_t K7RatioFromStartFid(uint64_t fid) {
    fid &= 0x1F;
    if (fid == kK7StartFid25x) return kK7Ratio25x;
    if (fid == kK7StartFid26x) return kK7Ratio26x;
    return kK7Fid[fid];
}

// Bit 19 becomes bit 4 of the index. For example, bit 19 set and bits 27..24 = 2 give index 18.
uint64_t K7StartFidIndex(uint64_t clockRegister) {
    return (uint64_t{Bit(clockRegister, kHwcrK7StartFidBit4)} << 4) |
           Bits(clockRegister, kHwcrK7StartFidHigh, kHwcrK7StartFidLow);
}

// vid 4 gives 2000000 - 4 x 50000 = 1.8 V; vid 20 gives 1275000 - 4 x 25000 = 1.175 V; codes 15
// and 31 give 0.
int64_t K7VoltageFromVid(uint64_t vid) {
    vid &= 0x1F;
    if (vid < kK7VidHighRangeEnd) return kK7VidHighTop - static_cast<int64_t>(vid) * kK7VidHighStep;
    if (vid >= kK7VidLowRangeStart && vid < kK7VidOff)
        return kK7VidLowTop - static_cast<int64_t>(vid - kK7VidLowRangeStart) * kK7VidLowStep;
    return 0;
}

// Only 6 bits count: fid 10 gives 10 x 500 + 4000 = 9000, that is 9x.
int64_t K8RatioFromFid(uint64_t fid) { return static_cast<int64_t>(fid & 0x3F) * kK8FidStep + kK8FidBase; }

// Up to the revision limit, all 6 bits step by 25 mV. After it, bit 5 picks the range and bits
// 4..0 the step: vid 22h gives 762500 - 2 x 12500 = 737500 microvolts, while 02h gives 1500000.
int64_t K8VoltageFromVid(uint64_t vid, uint64_t signature) {
    vid &= 0x3F;
    if (signature <= kK8LastRevisionE) return kK8VidTop - static_cast<int64_t>(vid) * kK8VidStep;
    const auto code = static_cast<int64_t>(vid & kK8VidCodeMask);
    if (Bit(vid, kK8VidLowRange)) return kK8VidLowTop - code * kK8VidLowStep;
    return kK8VidTop - code * kK8VidStep;
}

// (fid + 16) x 500 shifted right by did. For example, fid 16 and did 1 give (8000 + 8000) >> 1 =
// 8000, that is 8x.
int64_t K10RatioFromPstate(uint64_t pstate) {
    const auto fid = static_cast<int64_t>(Bits(pstate, kPstateFidHigh, 0));
    return (fid * kHalfStep + kK10FidOffset) >> Bits(pstate, kPstateDidHigh, kPstateDidLow);
}

// The family 10h formula with a 4x base: fid 0 and did 0 give 4000, and each did step halves the
// result.
int64_t K11RatioFromPstate(uint64_t pstate) {
    const auto fid = static_cast<int64_t>(Bits(pstate, kPstateFidHigh, 0));
    return (fid * kHalfStep + kK11FidOffset) >> Bits(pstate, kPstateDidHigh, kPstateDidLow);
}

// The 5-bit fid sets a frequency in tenths that the divisor table divides. For example, fid 8 with
// divisor code 2 (20 tenths) gives 240000 / 20 = 12000, that is 12x.
int64_t K12RatioFromPstate(uint64_t pstate) {
    const auto fid = static_cast<int64_t>(Bits(pstate, kPstateK12FidHigh, kPstateK12FidLow));
    return (fid * kK12FidStep + kK12FidOffset) / kK12DivisorTenths[Bits(pstate, kPstateK12DidHigh, 0)];
}

// The divisor in thousandths is 1 + whole + quarters / 4. Above a whole part of 14, the low
// quarter bit is cleared, so only halves remain. For example, PLL fid 16 gives 32000000; whole 1
// with quarters 0 gives a divisor of 2000, so the result is 16000, that is 16x.
int64_t K14RatioFromPstate(uint64_t pstate, uint64_t mainPll) {
    const uint64_t whole = Bits(pstate, kPstateK14DivisorHigh, kPstateK14DivisorLow);
    uint64_t quarters = Bits(pstate, kPstateK14QuartersHigh, 0);
    if (whole > kK14WholeDivisorLimit) quarters &= ~uint64_t{1};
    const int64_t divisor = static_cast<int64_t>(quarters) * kK14QuarterStep +
                            static_cast<int64_t>(whole) * kK14WholeStep + kK14DivisorOffset;
    return (static_cast<int64_t>(Bits(mainPll, kMainPllFidHigh, 0)) * kK14PllStep + kK14PllOffset) / divisor;
}

// Only family 15h models up to 0Fh use the 500 step; every other family and model input uses 1000.
// For example, fid 16 with did 0 gives 32000 (32x) with the whole step and 16000 with the half
// step.
int64_t K15RatioFromPstate(uint64_t pstate, unsigned family, unsigned model) {
    const int64_t step = family == kFamily15h && model <= kK15LastHalfStepModel ? kK15HalfStep : kK15WholeStep;
    const auto fid = static_cast<int64_t>(Bits(pstate, kPstateFidHigh, 0));
    return (step * (fid + kK15FidOffset)) >> Bits(pstate, kPstateDidHigh, kPstateDidLow);
}

int64_t K10VoltageFromPstate(uint64_t pstate) {
    return kVidTop - static_cast<int64_t>(Bits(pstate, kPstateVidHigh, kPstateVidLow)) * kK10VidStep;
}

// Bit 20 becomes vid bit 7 above the seven bits 15..9, so vid spans 0..255. For example, vid 128
// gives 1550000 - 128 x 6250 = 750000 microvolts.
int64_t K15VoltageFromPstate(uint64_t pstate) {
    const uint64_t vid = (uint64_t{Bit(pstate, kPstateVidBit7)} << kK15VidBit7) + Bits(pstate, kPstateVidHigh, kPstateVidLow);
    return kVidTop - static_cast<int64_t>(vid) * kK15VidStep;
}

// Family 10h keeps only bit 0 of the 3-bit field, so it reports 0 or 1; other families return the
// field unchanged.
uint64_t BoostStatesFromControl(uint64_t boostControl, unsigned family) {
    const uint64_t states = Bits(boostControl, kBoostStatesHigh, kBoostStatesLow);
    return family == kFamily10h ? (states & 1) : states;
}

// Cores are a 3-bit count less one, with bit 15 on top. For example, one node, count 3 (4 cores),
// 9.5 A and vid 16 (1.35 V) give 4 x 9.5 x 1.35 x 1000 = 51300 mW. The float product is truncated
// toward zero.
int64_t K10TdpMilliwatts(uint64_t capabilities, uint64_t clockPower1, uint64_t pstate0) {
    const float nodes = static_cast<float>(Bit(capabilities, kNbCapMultiNode)) + 1.0f;
    const float cores = static_cast<float>((uint64_t{Bit(capabilities, kNbCapCmpCapBit2)} << 2 |
                                            Bits(capabilities, kNbCapCmpCapHigh, kNbCapCmpCapLow)) + 1);
    const float volts = VoltsFromVid(Bits(clockPower1, kClockPower1VidHigh, kClockPower1VidLow));
    return static_cast<int64_t>(nodes * PstateAmps(pstate0) * cores * volts * kMilli);
}

// Unlike family 10h, there is no node factor, only the 2-bit core count, and the voltage comes
// from the P0 register itself rather than F3xD8.
int64_t K11TdpMilliwatts(uint64_t capabilities, uint64_t pstate0) {
    const float cores = static_cast<float>(Bits(capabilities, kNbCapCmpCapHigh, kNbCapCmpCapLow) + 1);
    const float volts = VoltsFromVid(Bits(pstate0, kPstateVidHigh, kPstateVidLow));
    return static_cast<int64_t>(cores * PstateAmps(pstate0) * volts * kMilli);
}

// The two parts form a 16-bit fraction of a watt in 1/65536 units. For example, an integer part of
// 100h shifts to 4000h, a unit of 250 mW, so a rating field of 380 gives 95000 mW.
int64_t K15TdpMilliwatts(uint64_t tdpLimit3, uint64_t tdpToWatts) {
    constexpr double kFractionOne = 65536.0;
    constexpr double kMilliD = 1000.0;
    const uint64_t fraction = (Bits(tdpToWatts, kTdpToWattsIntegerHigh, 0) << 6) |
                              Bits(tdpToWatts, kTdpToWattsFractionHigh, kTdpToWattsFractionLow);
    const double unit = static_cast<double>(fraction) / kFractionOne * kMilliD;
    return static_cast<int64_t>(static_cast<double>(Bits(tdpLimit3, kProcessorTdpHigh, 0)) * unit);
}

}  // namespace amd
