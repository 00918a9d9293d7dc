/*
 * Turns one logical thread's register readings into clock figures: its multipliers, current
 * multiplier, bus clock, rated frequency, time-stamp and crystal clocks, and the link fields of
 * its clock record. Most rules branch on the family-model value, take a bit field from an MSR half
 * or a CPUID register, and use it either directly or as a key into a small KeyValue table.
 * MultipliersOf yields the default multiplier that BusClockOf and RatedFrequencyOf take as input,
 * so callers work out the multipliers first, then the bus clock, then the rated frequency. The
 * functions hold no state; only AdjustLinkFields writes, and only through its pointer.
 */
#include "engine/intel_clock_rules.h"

#include "engine/intel_clock_registers.h"
#include "engine/intel_model.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <span>

namespace ardentis::intel {

namespace {

// One table row: a raw register field value and the ratio or bus clock in MHz it stands for.
struct KeyValue {
    uint32_t key;
    float value;
};

// The value of key in table; fallback when the table has no such key.
float Lookup(std::span<const KeyValue> table, uint32_t key, float fallback = 0.0f) {
    // A linear scan where the first matching row wins. An unknown key returns fallback, 0 by
    // default, and callers pass that on as "no value".
    for (const KeyValue& row : table) {
        if (row.key == key) {
            return row.value;
        }
    }
    return fallback;
}

bool OneOf(uint32_t value, std::initializer_list<uint32_t> values) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// Bits 7:4 of the signature; for example 0xF24 gives 2.
uint32_t ModelNibble(uint32_t signatureRaw) { return (signatureRaw >> 4) & 0xF; }

// Bus clocks in MHz as the FSB frequency codes give them.
constexpr float k66 = 66.67f, k83 = 83.3f, k100 = 100.0f, k133 = 133.34f, k166 = 166.67f, k200 = 200.0f,
                k266 = 266.67f, k333 = 333.34f, k400 = 400.0f;

// MSR_FSB_FREQ of Core 2 and the Pentium M 0x6E0.
constexpr KeyValue kCore2Fsb[] = {{5, k100}, {1, k133}, {3, k166}, {2, k200}, {0, k266}, {4, k333}, {6, k400}, {7, 0}};
// NetBurst bus keys, before model 3 and from model 3 on.
constexpr KeyValue kNetBurstEarlyBus[] = {{0, k100}, {1, k133}, {2, k200}, {3, k166}, {4, k333}};
// The same keys as the early table, except that key 0 gives 266.67 MHz instead of 100 from model 3
// on.
constexpr KeyValue kNetBurstLateBus[] = {{0, k266}, {1, k133}, {2, k200}, {3, k166}, {4, k333}};
// Key 3 maps to 0, so BusClockOf reports no bus clock for it.
constexpr KeyValue kP6Bus[] = {{0, k66}, {2, k100}, {1, k133}, {3, 0}};
// The first Atoms; their 667 MT/s code has always read 167.67 here.
constexpr KeyValue kOldAtomFsb[] = {{1, k133}, {3, 167.67f}, {5, k100}, {7, 83.0f}};
constexpr KeyValue kSilvermontFsb[] = {{0, k83}, {1, k100}, {2, k133}, {3, 116.67f}, {4, 80.0f}};
// Keys 5 to 8 need a fourth bit, so BusClockOf reads this table with the four-bit code field
// rather than the three-bit one.
constexpr KeyValue kAirmontFsb[] = {{0, k83},  {1, k100},  {2, k133},  {3, 116.67f}, {4, 80.0f},
                                    {5, 93.3f}, {6, 90.0f}, {7, 88.9f}, {8, 87.5f}};

// P6 ratio keys of EBL_CR_POWERON.
constexpr KeyValue kP6MobileRatio[] = {{1, 3.0f},   {5, 3.5f},   {2, 4.0f},   {6, 4.5f},   {0, 5.0f},
                                       {4, 5.5f},   {0xB, 6.0f}, {0xF, 6.5f}, {9, 7.0f},   {0xD, 7.5f},
                                       {0xA, 8.0f}, {0x26, 8.5f}, {0x20, 9.0f}, {0x2B, 10.0f}};
// Used only for non-mobile P6 parts whose model nibble is 0xB.
constexpr KeyValue kP6ModelBRatio[] = {
    {0, 12},     {1, 3.5},    {2, 3.5},    {3, 4},      {4, 5.5},    {5, 3.5},    {6, 11.5},   {7, 3.5},
    {8, 16},     {9, 7},      {0xA, 8},    {0xB, 6},    {0xC, 4},    {0xD, 7.5},  {0xE, 3.5},  {0xF, 6.5},
    {0x20, 9},   {0x21, 11},  {0x22, 12},  {0x23, 3.5}, {0x24, 9.5}, {0x25, 3.5}, {0x26, 8.5}, {0x27, 3.5},
    {0x28, 3.5}, {0x29, 3.5}, {0x2A, 13},  {0x2B, 10},  {0x2C, 14},  {0x2D, 3.5}, {0x2E, 15},  {0x2F, 10.5}};
// Keys 0x20 to 0x2F come only from the extended key, in which bit 27 of the power-on value sets
// bit 5 of the key.
constexpr KeyValue kP6Ratio[] = {
    {0, 5},      {1, 3},      {2, 4},      {3, 2},      {4, 5.5},    {5, 3.5},    {6, 4.5},    {7, 2.5},
    {8, 3.5},    {9, 7},      {0xA, 8},    {0xB, 6},    {0xC, 2},    {0xD, 7.5},  {0xE, 1.5},  {0xF, 6.5},
    {0x20, 9},   {0x21, 11},  {0x22, 12},  {0x23, 2},   {0x24, 9.5}, {0x25, 11.5}, {0x26, 8.5}, {0x27, 2.5},
    {0x28, 3.5}, {0x29, 7},   {0x2A, 8},   {0x2B, 10},  {0x2C, 2},   {0x2D, 7.5}, {0x2E, 1.5}, {0x2F, 10.5}};

// Crystal clocks of processors whose CPUID leaf 0x15 leaves it out.
constexpr float kCrystal24 = 24.0f, kCrystal25 = 25.0f, kCrystal19_2 = 19.2f;
// In TscClocksOf, this platform ID picks the 24 MHz crystal for the listed server models; any
// other ID picks 25 MHz.
constexpr uint32_t kServerCrystalPlatformId = 2;

// Standard bus clocks a brand-text frequency snaps to: above the threshold, the clock.
struct BusSnap {
    float above;
    float mhz;
};
// The thresholds descend, so the first one exceeded wins. For example, 2660 MHz / 20 = 133 is
// above 130 and gives 133.34.
constexpr BusSnap kBusSnaps[] = {{390, k400}, {325, k333}, {260, k266}, {190, k200},
                                 {160, k166}, {130, k133}, {95, k100},  {63, k66}};
constexpr float kSlowestBus = 60.0f;

// A ratio field whose bit 6 adds one half (Penryn).
float RatioWithHalf(uint32_t field, bool penryn) {
    // The low five bits hold the whole ratio. For example, field 0x49 on Penryn has bit 6 set and
    // whole part 9, so it gives 9.5. Any other model gives 9.
    float ratio = static_cast<float>(field & kRatioWhole);
    if (penryn && BitSet(field, kRatioHalfBit)) {
        ratio += 0.5f;
    }
    return ratio;
}

constexpr uint32_t kPenryn = 0x10670;

}  // namespace

// With EIST, the perf-status ratio is used. Otherwise, signatures from 0xF20 on use the start
// ratio, and earlier ones use the power-on key, where keys 0 to 11 stand for 16 to 27 (key 4 gives
// 20) and larger keys are taken as they are.
float NetBurstCurrentMultiplier(const ClockReadings& r) {
    if (r.eist) {
        return static_cast<float>(kPerfStatusLoNetBurstRatio.Of(r.perfStatusLo));
    }
    if (r.signatureRaw >= 0xF20) {
        return static_cast<float>(kBusFrequencyIdLoStartRatio.Of(r.busFrequencyIdLo));
    }
    const uint32_t key = kPowerOnLoNetBurstRatio.Of(r.powerOnConfigLo);
    return static_cast<float>(key <= 11 ? key + 16 : key);
}

float P6CurrentMultiplier(const ClockReadings& r) {
    // Signatures up to 0x681 take the four-bit key from bits 25:22. Later ones mask the shifted
    // value with 0x2F, which adds bit 27 and so reaches keys 0x20 to 0x2F.
    const uint32_t key = r.signatureRaw <= kP6LastShortRatioKeySignature
                             ? kPowerOnLoP6RatioKey.Of(r.powerOnConfigLo)
                             : (r.powerOnConfigLo >> kPowerOnP6RatioShift) & kPowerOnP6RatioKeyMask;
    // The mobile table is chosen before the model check, so it applies to mobile parts of any
    // model.
    if (r.mobile) {
        return Lookup(kP6MobileRatio, key);
    }
    if (ModelNibble(r.signatureRaw) == 0xB) {
        return Lookup(kP6ModelBRatio, key);
    }
    return Lookup(kP6Ratio, key);
}

Multipliers MultipliersOf(const ClockReadings& r) {
    Multipliers m;
    const uint32_t fm = r.familyModel;
    // Unlike the default branch, these take turbo from the second byte of the turbo ratio limit,
    // and they do so without checking turboConsistent.
    if (OneOf(fm, {0x80650, 0x50670, 0xB10})) {
        m.maxMultiplier = static_cast<float>(kPlatformInfoLoMaxRatio.Of(r.platformInfoLo));
        m.minMultiplier = static_cast<float>(kPlatformInfoHiMinRatio.Of(r.platformInfoHi));
        m.defaultMultiplier = m.maxMultiplier;
        m.turboMultiplier = static_cast<float>(kTurboRatioLimitLoSecondField.Of(r.turboRatioLimitLo));
    } else if (OneOf(fm, {0x6F0, 0x10660, kPenryn, 0x106C0, 0x106D0, 0x20660, 0x20670})) {
        // The 0x5F mask keeps both the whole part and the half bit for RatioWithHalf. With EIST,
        // the minimum is fixed at 6.
        const uint32_t a = kPlatformIdLoRatio.Of(r.platformIdLo) & kRatioMask;
        const uint32_t b = r.eist ? 6 : kPerfStatusHiMinRatio.Of(r.perfStatusHi) & kRatioMask;
        m.maxMultiplier = RatioWithHalf(a, fm == kPenryn);
        m.minMultiplier = RatioWithHalf(b, fm == kPenryn);
        m.defaultMultiplier = m.maxMultiplier;
    } else if (fm == 0x6E0) {
        m.maxMultiplier = static_cast<float>(kPerfStatusHiMaxRatio.Of(r.perfStatusHi));
        m.minMultiplier = 6.0f;
        m.defaultMultiplier = m.maxMultiplier;
    } else if (IsPentiumMModel(fm)) {
        m.maxMultiplier = static_cast<float>(kPerfStatusHiMaxRatio.Of(r.perfStatusHi));
        m.minMultiplier = static_cast<float>(kPerfStatusHiMinRatio.Of(r.perfStatusHi));
        m.defaultMultiplier = m.maxMultiplier;
    } else if (OneOf(fm, {0xF00, 0xF10})) {
        m.defaultMultiplier = NetBurstCurrentMultiplier(r);
    } else if (OneOf(fm, {0xF20, 0xF30, 0xF40, 0xF60})) {
        // The t and o fields of MSR 0x2C decide the case. For example, o=20 and t=6 give min 14,
        // max 20 and default 20. When o is 60, the start ratio becomes the default instead.
        const uint32_t t = kBusFrequencyIdLoRatioT.Of(r.busFrequencyIdLo);
        const uint32_t o = kBusFrequencyIdLoRatioO.Of(r.busFrequencyIdLo);
        const uint32_t start = kBusFrequencyIdLoStartRatio.Of(r.busFrequencyIdLo);
        if (t != 0 && o != 0) {
            // The difference wraps like the unsigned field arithmetic it comes from.
            m.minMultiplier = static_cast<float>(o - t);
            m.maxMultiplier = static_cast<float>(o);
            m.defaultMultiplier = static_cast<float>(o == kNetBurstSpecialRatio ? start : o);
        } else if (t == 0 && o == 0) {
            m.defaultMultiplier = static_cast<float>(start);
        } else {
            m.defaultMultiplier = static_cast<float>(o != 0 ? o : t);
        }
    } else if (fm < 0x6E0) {
        // Family-models at or below 0x60F get no multiplier at all.
        if (fm > 0x60F) {
            m.defaultMultiplier = P6CurrentMultiplier(r);
        }
    } else {
        // Any family-model not matched above and not below 0x6E0 reads the platform-info ratios.
        m.maxMultiplier = static_cast<float>(kPlatformInfoLoMaxRatio.Of(r.platformInfoLo));
        m.minMultiplier = static_cast<float>(kPlatformInfoHiMinRatio.Of(r.platformInfoHi));
        m.defaultMultiplier = m.maxMultiplier;
        // The one-core turbo ratio is taken only when the full pass judged the turbo readings
        // consistent.
        if (r.turboConsistent) {
            m.turboMultiplier = static_cast<float>(kTurboRatioLimitLoOneCore.Of(r.turboRatioLimitLo));
        }
    }
    return m;
}

float CurrentMultiplierOf(const ClockReadings& r) {
    const uint32_t fm = r.familyModel;
    // Same cut-off as MultipliersOf: these processors report no current multiplier.
    if (fm <= 0x60F) {
        return 0.0f;
    }
    if (IsNetBurstModel(fm)) {
        return NetBurstCurrentMultiplier(r);
    }
    // Nehalem models read bits 7:0. Others read bits 15:8 and fall back to bits 7:0 when that
    // field is zero.
    if (fm > 0x6DF || IsPentiumMModel(fm)) {
        uint32_t ratio;
        if (IsNehalemModel(fm)) {
            ratio = kPerfStatusLoNehalemRatio.Of(r.perfStatusLo);
        } else {
            ratio = kPerfStatusLoRatio.Of(r.perfStatusLo);
            if (ratio == 0) {
                ratio = kPerfStatusLoNehalemRatio.Of(r.perfStatusLo);
            }
        }
        // Above Penryn, the ratio is a whole number. Up to Penryn, RatioWithHalf keeps the low
        // five bits and adds a half only on Penryn itself.
        if (fm > kPenryn) {
            return static_cast<float>(ratio);
        }
        return RatioWithHalf(ratio, fm == kPenryn);
    }
    if (IsP6Model(fm)) {
        return P6CurrentMultiplier(r);
    }
    return 0.0f;
}

float BrandFrequencyMhz(const char* brand) {
    if (brand == nullptr) {
        return 0.0f;
    }
    // GHz is searched first, so a brand text naming both units is read at its GHz figure.
    const char* unit = std::strstr(brand, "GHz");
    if (unit == nullptr) {
        unit = std::strstr(brand, "MHz");
    }
    if (unit == nullptr) {
        return 0.0f;
    }
    // The number starts at most five characters before the unit (never before the text).
    const char* p = unit - std::min<std::ptrdiff_t>(5, unit - brand);
    // Spaces between the window start and the number are skipped. Any other leading character ends
    // the parse with no digits.
    while (p < unit && *p == ' ') {
        ++p;
    }
    double value = 0.0;
    double scale = 0.0;
    bool digits = false;
    // Digits before a point build the integer part, and digits after it add decreasing tenths. A
    // second point or any other character stops the parse.
    for (; p < unit; ++p) {
        if (*p >= '0' && *p <= '9') {
            digits = true;
            if (scale == 0.0) {
                value = value * 10.0 + (*p - '0');
            } else {
                value += (*p - '0') * scale;
                scale /= 10.0;
            }
        } else if (*p == '.' && scale == 0.0) {
            scale = 0.1;
        } else {
            break;
        }
    }
    if (!digits) {
        return 0.0f;
    }
    const float mhz = static_cast<float>(value);
    // Values under 10 are taken as GHz. For example, "@ 3.00GHz" reads 3.00 and returns 3000 MHz.
    return mhz < 10.0f ? mhz * 1000.0f : mhz;
}

float SnapBusClockMhz(float mhz) {
    for (const BusSnap& snap : kBusSnaps) {
        // The comparison is strict, so exactly 130 falls through to the 100 MHz clock.
        if (mhz > snap.above) {
            return snap.mhz;
        }
    }
    return kSlowestBus;
}

float BusClockOf(const ClockReadings& r, const char* brand, float defaultMultiplier, float previousMhz) {
    const uint32_t fm = r.familyModel;
    // A nonzero CPUID leaf 0x16 bus frequency overrides every rule below.
    if (r.cpuid16Ecx != 0) {
        return static_cast<float>(r.cpuid16Ecx);
    }
    if (IsCore2Model(fm) || fm == 0x6E0) {
        // FSB code 7 maps to 0 in this table.
        return Lookup(kCore2Fsb, kFsbFrequencyLoCode.Of(r.fsbFrequencyLo));
    }
    if (IsNetBurstModel(fm)) {
        const uint32_t model = ModelNibble(r.signatureRaw);
        // Models 0 and 1 have no bus key and take key 0, which gives 100 MHz from the early table.
        // Model 2 reads its key but still uses the early table.
        const uint32_t key = model < 2 ? 0 : kBusFrequencyIdLoBusKey.Of(r.busFrequencyIdLo);
        return Lookup(model < 3 ? std::span<const KeyValue>(kNetBurstEarlyBus) : std::span<const KeyValue>(kNetBurstLateBus),
                      key);
    }
    if (IsP6Model(fm)) {
        // P6 signatures below 0x630 give 0 rather than previousMhz.
        if (r.signatureRaw < kP6FirstBusKeySignature) {
            return 0.0f;
        }
        return Lookup(kP6Bus, kPowerOnLoP6BusKey.Of(r.powerOnConfigLo));
    }
    if (IsAtomModel(fm)) {
        if (OneOf(fm, {0x106C0, 0x20660, 0x20670, 0x30650, 0x30660})) {
            return Lookup(kOldAtomFsb, kFsbFrequencyLoCode.Of(r.fsbFrequencyLo));
        }
        if (OneOf(fm, {0x30670, 0x406A0, 0x406D0, 0x506A0, 0x506D0, 0x60650})) {
            return Lookup(kSilvermontFsb, kFsbFrequencyLoCode.Of(r.fsbFrequencyLo));
        }
        if (OneOf(fm, {0x406C0, 0x606E0})) {
            return Lookup(kAirmontFsb, kFsbFrequencyLoWideCode.Of(r.fsbFrequencyLo));
        }
        // Atoms in none of the three lists get a fixed 100 MHz.
        return k100;
    }
    if (IsNehalemModel(fm)) {
        return k133;
    }
    if (HasPerfStatusVoltageModel(fm)) {
        return k100;
    }
    // Fallback: the brand frequency divided by the default multiplier, then snapped. For example,
    // 3000 / 15 = 200 is above 190 and gives 200. Without both values, previousMhz is kept.
    const float brandMhz = BrandFrequencyMhz(brand);
    if (defaultMultiplier != 0.0f && brandMhz > 0.0f) {
        return SnapBusClockMhz(brandMhz / defaultMultiplier);
    }
    return previousMhz;
}

float RatedFrequencyOf(const ClockReadings& r, float defaultMultiplier, float busClockMhz) {
    if (r.cpuid16Eax != 0) {
        return static_cast<float>(r.cpuid16Eax);
    }
    if (defaultMultiplier > 0.0f && busClockMhz > 0.0f) {
        // The product is cut to whole MHz and then to 16 bits. For example, 133.34 × 20 = 2666.8
        // gives 2666.
        return static_cast<float>(static_cast<uint16_t>(static_cast<uint32_t>(busClockMhz * defaultMultiplier)));
    }
    return 0.0f;
}

TscClocks TscClocksOf(const ClockReadings& r) {
    TscClocks clocks;
    // Both ratio registers must be nonzero, which also guards the division below. Otherwise both
    // clocks stay 0.
    if (r.cpuid15Eax == 0 || r.cpuid15Ebx == 0) {
        return clocks;
    }
    // Numerator over denominator; for example, ebx=200 and eax=2 give 100.
    clocks.tscRatio = static_cast<float>(r.cpuid15Ebx) / static_cast<float>(r.cpuid15Eax);
    const uint32_t fm = r.familyModel;
    if (r.cpuid15Ecx != 0) {
        // ecx is in Hz, so 24000000 gives 24 MHz.
        clocks.crystalClock = static_cast<float>(r.cpuid15Ecx) / 1000000.0f;
    } else if (r.cpuid16Eax != 0) {
        // The base frequency over the TSC ratio, rounded to whole MHz. For example, 2400 / 100
        // gives 24.
        clocks.crystalClock =
            static_cast<float>(static_cast<uint32_t>(static_cast<float>(r.cpuid16Eax) / clocks.tscRatio + 0.5f));
    } else if (OneOf(fm, {0x406E0, 0x506E0, 0x806E0, 0x906E0, 0xA0650, 0xA0660})) {
        clocks.crystalClock = kCrystal24;
    } else if (OneOf(fm, {0x50650, 0x606A0, 0x606C0, 0x806F0, 0xA06D0})) {
        clocks.crystalClock = r.platformId == kServerCrystalPlatformId ? kCrystal24 : kCrystal25;
    } else if (fm == 0x506F0) {
        clocks.crystalClock = kCrystal25;
    } else if (fm == 0x506C0) {
        clocks.crystalClock = kCrystal19_2;
    }
    return clocks;
}

void AdjustLinkFields(uint32_t fm, uint32_t uncoreRatio, ClockInfo* info) {
    if (info == nullptr) {
        return;
    }
    enum : uint8_t { kFrontSideBus = 0, kQpi = 2, kDmi = 3, kOnChipQpi = 4 };
    if (OneOf(fm, {0x690, 0x6D0, 0x6E0, 0x6F0, 0xF00, 0xF10, 0xF20, 0xF30, 0xF40, 0xF60, 0x10660, 0x10670, 0x106C0,
                   0x106D0})) {
        // A quad-pumped front-side bus.
        info->linkType = kFrontSideBus;
        // A quad-pumped bus: 266.67 MHz gives a link clock of 1066.68.
        info->linkFactor = 4;
        info->linkClock = 4.0f * info->busClock;
    } else if (OneOf(fm, {0x20660, 0x20670, 0x206A0, 0x306A0, 0x306C0, 0x306D0, 0x40650, 0x40660, 0x40670, 0x406E0,
                          0x506E0, 0x60660, 0x706D0, 0x706E0, 0x806E0, 0x906E0, 0xA0650, 0xA0660})) {
        // For DMI, only the type is set; the link factor and clock keep their earlier values.
        info->linkType = kDmi;
    } else if (OneOf(fm, {0x106A0, 0x206C0, 0x206D0, 0x206E0, 0x206F0, 0x306E0, 0x406F0, 0x50650, 0x606A0, 0x606C0,
                          0x806F0, 0xA06D0})) {
        info->linkType = kQpi;
        // The QPI link clock is the uncore ratio times the bus clock, the same rule as the on-chip
        // QPI branch.
        info->linkFactor = uncoreRatio;
        info->linkClock = static_cast<float>(uncoreRatio) * info->busClock;
    } else if (OneOf(fm, {0x106E0, 0x20650})) {
        info->linkType = kOnChipQpi;
        info->linkFactor = uncoreRatio;
        info->linkClock = static_cast<float>(uncoreRatio) * info->busClock;
    } else if (fm < 0x6D0) {
        info->linkType = kFrontSideBus;
        info->linkFactor = 1;
        info->linkClock = info->busClock;
    }
}

}  // namespace ardentis::intel
