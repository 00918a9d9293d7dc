/*
 * Estimates a dumped machine's clocks and power from the first dumped processor and the first
 * dumped package. The nominal clock tries an ordered list of rules and takes the first whose value
 * lies within the clock bounds, else a default. The core clock falls back to the nominal estimate
 * and the APIC clock to the bus estimate. Every estimate carries a source text naming the rule or
 * register it came from.
 */
#include "sim/replay/clock_estimate.h"

#include "amd/amd_legacy_decoders.h"
#include "amd/amd_legacy_registers.h"

#include <cstdlib>
#include <functional>
#include <optional>

namespace replay {

namespace {

constexpr uint32_t kLeafTscRatio = 0x15;       // eax denominator, ebx numerator, ecx crystal Hz
constexpr uint32_t kLeafFrequencies = 0x16;    // eax base MHz
constexpr uint32_t kLeafBrandFirst = 0x80000002;
constexpr uint32_t kMsrPlatformInfo = 0xCE;
    constexpr unsigned kPlatformInfoRatioShift = 8;  // bits 15:8 maximum non-turbo ratio
    constexpr uint64_t kPlatformInfoRatioMask = 0xFF;
constexpr uint32_t kLeafSignature = 0x1;
constexpr uint32_t kLeafAdvancedPower = 0x80000007;
    constexpr uint32_t kCorePerformanceBoost = 1u << 9;  // edx
constexpr uint32_t kMsrAmdHwcr = 0xC0010015;
    constexpr uint64_t kHwcrTscFreqSel = 1ull << 24;  // the counter runs at the P0 clock
constexpr uint32_t kMsrAmdPState0 = 0xC0010064;
    constexpr uint64_t kPStateEnabled = 1ull << 63;
constexpr uint32_t kMsrPowerUnit = 0x606;
    constexpr uint64_t kPowerUnitMask = 0xF;  // bits 3:0, 1/2^n watts
constexpr uint32_t kMsrPackagePowerInfo = 0x614;
    constexpr uint64_t kThermalSpecPowerMask = 0x7FFF;  // bits 14:0

// Estimates outside these bounds come from a damaged dump and are passed over.
constexpr double kLowestClockHz = 1e6, kHighestClockHz = 1e11;
constexpr double kLowestTdpWatts = 0.1, kHighestTdpWatts = 2000;

// Used only when no rule or measurement yields an in-range value; each is then reported with the
// source "a default".
constexpr double kDefaultNominalHz = 1e9;
constexpr double kDefaultBusHz = 100e6;
constexpr double kDefaultTdpWatts = 65;

using Source = std::function<std::optional<double>(const RegisterDump&)>;
// The name becomes the estimate's source; the function returns nothing when the registers it needs
// are absent.
struct Rule {
    const char* name;
    Source estimate;
};

const DumpThread* FirstCpu(const RegisterDump& dump) { return dump.cpus.empty() ? nullptr : &dump.cpus.front(); }
const DumpPackage* FirstPackage(const RegisterDump& dump) {
    return dump.packages.empty() ? nullptr : &dump.packages.front();
}

// Only the first record, sub-leaf 0, is read; an all-zero record counts as absent, as a leaf the
// processor did not answer.
std::optional<DumpCpuidRecord> Leaf(const RegisterDump& dump, uint32_t leaf) {
    const DumpThread* cpu = FirstCpu(dump);
    const DumpCpuidLeaf* entry = cpu ? cpu->Leaf(leaf) : nullptr;
    if (entry == nullptr || entry->records.empty() || entry->records[0].IsZero()) return std::nullopt;
    return entry->records[0];
}

std::optional<uint64_t> Msr(const RegisterDump& dump, uint32_t index) {
    const DumpThread* cpu = FirstCpu(dump);
    const DumpMsr* msr = cpu ? cpu->Msr(index) : nullptr;
    if (msr == nullptr) return std::nullopt;
    return msr->value;
}

std::optional<double> Positive(std::optional<double> value) {
    return value && *value > 0 ? value : std::nullopt;
}

// Bounds are inclusive; an empty value stays empty.
std::optional<double> Within(std::optional<double> value, double lowest, double highest) {
    return value && *value >= lowest && *value <= highest ? value : std::nullopt;
}

std::optional<double> Clock(std::optional<double> hz) { return Within(hz, kLowestClockHz, kHighestClockHz); }

// Joins leaves 0x80000002 to 0x80000004, each register's four bytes low byte first, dropping every
// NUL byte wherever it appears; a missing leaf is skipped rather than ending the string.
std::string BrandString(const RegisterDump& dump) {
    std::string brand;
    for (uint32_t leaf = kLeafBrandFirst; leaf < kLeafBrandFirst + 3; ++leaf) {
        const auto r = Leaf(dump, leaf);
        if (!r) continue;
        for (const uint32_t reg : {r->eax, r->ebx, r->ecx, r->edx}) {
            for (int byte = 0; byte < 4; ++byte) {
                const char c = static_cast<char>(reg >> (8 * byte));
                if (c != '\0') brand += c;
            }
        }
    }
    return brand;
}

// "... @ 3.80GHz", "... @ 1.6+ GHz", "... 1000MHz".
std::optional<double> BrandClock(const RegisterDump& dump) {
    // Only the first occurrence of each unit is examined. For "... @ 1.6+ GHz", the scan backs
    // over " +" to just after "6", marks that as the end, then backs over "1.6", giving 1.6 x 1e9.
    // With no digits before the unit, the next unit is tried.
    const std::string brand = BrandString(dump);
    struct Unit {
        const char* name;
        double hz;
    };
    for (const Unit unit : {Unit{"GHz", 1e9}, Unit{"MHz", 1e6}}) {
        const size_t at = brand.find(unit.name);
        if (at == std::string::npos) continue;
        size_t start = at;
        while (start > 0 && (brand[start - 1] == ' ' || brand[start - 1] == '+')) --start;
        size_t end = start;
        while (start > 0 && ((brand[start - 1] >= '0' && brand[start - 1] <= '9') || brand[start - 1] == '.')) --start;
        if (start == end) continue;
        return Positive(std::strtod(brand.substr(start, end - start).c_str(), nullptr) * unit.hz);
    }
    return std::nullopt;
}

std::optional<double> MeasuredBusHz(const RegisterDump& dump) {
    const DumpPackage* p = FirstPackage(dump);
    if (p == nullptr) return std::nullopt;
    // The measured bus clock wins over the dumped one; each must pass the clock bounds.
    for (const auto& mhz : {p->measuredBusMhz, p->busMhz}) {
        if (const auto hz = Clock(mhz ? std::optional<double>(*mhz * 1e6) : std::nullopt)) return hz;
    }
    return std::nullopt;
}

// The family of the first processor (CPUID leaf 1, base plus extended family).
uint32_t Family(const RegisterDump& dump) {
    // For eax 0x00A20F12: base family 0xF, so extended family 0x0A is added, giving 0x19.
    const auto r = Leaf(dump, kLeafSignature);
    if (!r) return 0;
    const uint32_t base = (r->eax >> 8) & 0xF;
    return base == 0xF ? base + ((r->eax >> 20) & 0xFF) : base;
}

uint32_t Model(const RegisterDump& dump) {
    const auto r = Leaf(dump, kLeafSignature);
    // Low nibble from bits 7:4, high nibble from bits 19:16, for every family; eax 0x00A20F12
    // gives model 0x21.
    return r ? ((r->eax >> 4) & 0xF) | ((r->eax >> 12) & 0xF0) : 0;
}

// F4x15C of the first node (00:18.4) as dumped; nothing when the dump has no such row.
std::optional<uint64_t> BoostControl(const RegisterDump& dump) {
    for (const DumpPciFunction& f : dump.pci) {
        // The row must hold four bytes from kF4BoostControl on. Otherwise the search goes on, and
        // if no row qualifies the caller uses P-state 0.
        if (f.bus == 0 && f.device == 0x18 && f.function == 4 && f.config.size() >= amd::kF4BoostControl + 4u) {
            uint64_t value = 0;
            // Bytes are assembled little-endian, highest offset first.
            for (int i = 3; i >= 0; --i) value = value << 8 | f.config[amd::kF4BoostControl + static_cast<size_t>(i)];
            return value;
        }
    }
    return std::nullopt;
}

// The base (non-boosted) P-state of an AMD processor, at whose clock the time-stamp counter
// runs: P-state 0 from family 17h on; before, with HWCR TscFreqSel set, the first P-state
// after the boosted ones that F4x15C counts.
std::optional<uint64_t> AmdBasePState(const RegisterDump& dump, uint32_t family) {
    size_t index = 0;
    // Before family 17h, no estimate is made unless HWCR says the counter runs at a P-state clock.
    // Index 0 is kept when boost is not reported or F4x15C is absent.
    if (family < 0x17) {
        const auto hwcr = Msr(dump, kMsrAmdHwcr);
        if (!hwcr || (*hwcr & kHwcrTscFreqSel) == 0) return std::nullopt;
        const auto power = Leaf(dump, kLeafAdvancedPower);
        if (power && (power->edx & kCorePerformanceBoost) != 0) {
            if (const auto control = BoostControl(dump)) index = amd::BoostStatesFromControl(*control, family);
        }
    }
    // P-state MSRs are consecutive, so index n selects P-state n; a disabled state gives no
    // estimate.
    const auto state = Msr(dump, kMsrAmdPState0 + static_cast<uint32_t>(index));
    if (!state || (*state & kPStateEnabled) == 0) return std::nullopt;
    return state;
}

// The clock of that P-state. Zen gives it whole (200 MHz x fid / dfs; 5 MHz steps from family
// 1Ah on); families 10h to 16h give a multiplier of the dumped base clock.
std::optional<double> AmdBaseClockHz(const RegisterDump& dump) {
    const uint32_t family = Family(dump);
    if (family < 0x10) return std::nullopt;
    const auto state = AmdBasePState(dump, family);
    if (!state) return std::nullopt;
    // The low 12 bits count 5 MHz steps: 0x2D0 (720) gives 3.6 GHz.
    if (family >= 0x1A) return double(*state & 0xFFF) * 5e6;
    if (family >= 0x17) {
        // fid 144 with dfs 8 gives 200 MHz x 144 / 8 = 3.6 GHz; dfs 0 gives nothing rather than
        // dividing by zero.
        const uint64_t fid = *state & 0xFF, dfs = (*state >> 8) & 0x3F;
        return dfs == 0 ? std::nullopt : std::optional<double>(200e6 * double(fid) / double(dfs));
    }
    int64_t ratio = 0;  // thousandths
    switch (family) {
        case 0x10: ratio = amd::K10RatioFromPstate(*state); break;
        case 0x11: ratio = amd::K11RatioFromPstate(*state); break;
        case 0x12: ratio = amd::K12RatioFromPstate(*state); break;
        case 0x15:
        case 0x16: ratio = amd::K15RatioFromPstate(*state, family, Model(dump)); break;
        default: return std::nullopt;  // family 14h's divisors need the main PLL
    }
    const auto bus = MeasuredBusHz(dump);
    // Unlike the MSR 0xCE rule, this needs a dumped bus clock and takes no default. A ratio of
    // 36000 on a 100 MHz bus gives 3.6 GHz.
    if (!bus || ratio <= 0) return std::nullopt;
    return double(ratio) / 1000.0 * *bus;
}

// Order is priority: First takes the earliest rule whose value passes the clock bounds, so an
// out-of-range result falls through to the next rule.
const Rule kNominalRules[] = {
    {"CPUID leaf 0x15",
     [](const RegisterDump& d) -> std::optional<double> {
         const auto r = Leaf(d, kLeafTscRatio);
         if (!r || r->eax == 0 || r->ebx == 0 || r->ecx == 0) return std::nullopt;
         // Crystal Hz times ebx/eax: 24,000,000 x 200 / 2 gives 2.4 GHz. A zero in any register
         // rejects the leaf.
         return double(r->ecx) * r->ebx / r->eax;
     }},
    {"CPUID leaf 0x16",
     [](const RegisterDump& d) -> std::optional<double> {
         const auto r = Leaf(d, kLeafFrequencies);
         // The base frequency is the low 16 bits of eax, in MHz.
         return r && (r->eax & 0xFFFF) != 0 ? std::optional<double>((r->eax & 0xFFFF) * 1e6) : std::nullopt;
     }},
    {"the non-turbo ratio of MSR 0xCE and the bus clock",
     [](const RegisterDump& d) -> std::optional<double> {
         const auto info = Msr(d, kMsrPlatformInfo);
         // Bits 15:8 hold the ratio; a ratio of 36 with no dumped bus clock uses the 100 MHz
         // default, giving 3.6 GHz.
         const uint64_t ratio = info ? (*info >> kPlatformInfoRatioShift) & kPlatformInfoRatioMask : 0;
         if (ratio == 0) return std::nullopt;
         return ratio * MeasuredBusHz(d).value_or(kDefaultBusHz);
     }},
    {"the base P-state of MSRs 0xC0010064 up", AmdBaseClockHz},
    {"the brand string", BrandClock},
    {"the measured processor speed",
     [](const RegisterDump& d) -> std::optional<double> {
         const DumpPackage* p = FirstPackage(d);
         return p && Positive(p->speedMhz) ? std::optional<double>(*p->speedMhz * 1e6) : std::nullopt;
     }},
};

// A rule that yields nothing and one that yields an out-of-range value are treated alike.
Estimate First(const RegisterDump& dump, const Rule* begin, const Rule* end, double fallback) {
    for (const Rule* rule = begin; rule != end; ++rule) {
        if (const auto value = Clock(rule->estimate(dump))) return {*value, rule->name};
    }
    return {fallback, "a default"};
}

Estimate TdpWatts(const RegisterDump& dump) {
    const DumpPackage* p = FirstPackage(dump);
    // The dumped figure must lie within the TDP bounds, or the MSRs are tried.
    if (p && Within(p->tdpWatts, kLowestTdpWatts, kHighestTdpWatts)) return {*p->tdpWatts, "the dumped TDP"};
    const auto unit = Msr(dump, kMsrPowerUnit);
    const auto info = Msr(dump, kMsrPackagePowerInfo);
    // Bits 14:0 of MSR 0x614 in units of 1/2^n watts from MSR 0x606: a value of 520 with unit
    // field 3 gives 520 / 8 = 65 W.
    const auto watts = unit && info ? std::optional<double>(double(*info & kThermalSpecPowerMask) /
                                                            double(1u << (*unit & kPowerUnitMask)))
                                    : std::nullopt;
    if (Within(watts, kLowestTdpWatts, kHighestTdpWatts)) return {*watts, "MSR 0x614"};
    return {kDefaultTdpWatts, "a default"};
}

}  // namespace

ClockEstimate EstimateClocks(const RegisterDump& dump) {
    ClockEstimate clocks;
    clocks.nominalHz = First(dump, std::begin(kNominalRules), std::end(kNominalRules), kDefaultNominalHz);
    const DumpPackage* p = FirstPackage(dump);
    const auto speed = p && p->speedMhz ? Clock(*p->speedMhz * 1e6) : std::nullopt;
    // Without a usable measured speed, the core clock copies the nominal estimate, source
    // included.
    clocks.coreHz = speed ? Estimate{*speed, "the measured processor speed"} : clocks.nominalHz;
    const auto bus = MeasuredBusHz(dump);
    clocks.busHz = bus ? Estimate{*bus, "the measured base clock"} : Estimate{kDefaultBusHz, "a default"};
    const auto apic = p && p->measuredApicMhz ? Clock(*p->measuredApicMhz * 1e6) : std::nullopt;
    // Without a measured APIC clock, the APIC timer is taken to run at the bus estimate, default
    // included.
    clocks.apicHz = apic ? Estimate{*apic, "the measured APIC clock"} : clocks.busHz;
    clocks.tdpWatts = TdpWatts(dump);
    return clocks;
}

}  // namespace replay
