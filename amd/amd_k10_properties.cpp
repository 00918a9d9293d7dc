/*
 * Implements the boost multiplier and HTC temperature limit properties. Each IsAvailable reads
 * registers through the provider, decodes them and stores the result, which GetValue returns and
 * ToString formats. In the package, AddProperties calls IsAvailable once and passes its result to
 * SetFlag.
 */
#include "amd/amd_k10_properties.h"

#include "amd/amd_id_facts.h"
#include "amd/amd_legacy_decoders.h"
#include "amd/amd_legacy_registers.h"
#include "amd/amd_node_registers.h"
#include "model/cpu_hardware_provider.h"
#include "model/format_string.h"
#include "model/property_ids.h"

namespace {

constexpr int64_t kFamily10h = 0x10;
constexpr int64_t kFamily12h = 0x12;
constexpr int64_t kFamily14h = 0x14;
constexpr int64_t kFamily15h = 0x15;
constexpr int64_t kFamily16h = 0x16;

// The limit is the field times 500 plus 52000. For example, a field of 36 gives 36 * 500 + 52000 =
// 70000, which prints as 70.000000.
constexpr int64_t kHtcHalfDegree = 500;
constexpr int64_t kHtcBase = 52000;

}  // namespace

AmdCpuK10TurboClockRatioProperty::AmdCpuK10TurboClockRatioProperty(const AmdNodeRecord& node,
                                                                   std::shared_ptr<CpuHardwareProvider> provider)
    : ValueProperty(PropertyName::BoostMultiplier, &InfoFieldType::Miscellaneous, PropertyId::TurboMultiplier),
      node(node),
      provider(std::move(provider)),
      family(this->provider ? amd::FamilyOf(this->provider->GetCpuIdentification().signature) : 0) {}

bool AmdCpuK10TurboClockRatioProperty::IsAvailable() {
    // With no boosted P-states the property is unavailable, even when P0 can be read.
    if (!provider || amd::BoostStatesOf(*provider, node) == 0) return false;
    uint64_t pstate0 = 0;
    if (!provider->GetMsr(amd::kMsrPstate0, pstate0)) return false;
    switch (family) {
    case kFamily10h: value = amd::K10RatioFromPstate(pstate0); return true;
    case kFamily12h: value = amd::K12RatioFromPstate(pstate0); return true;
    // Family 14h also needs the F3 clock power control 0 register to decode P0.
    case kFamily14h: {
        uint32_t mainPll = 0;
        if (!amd::GetNodeRegister(*provider, node.function3, amd::kF3ClockPowerControl0, mainPll)) return false;
        value = amd::K14RatioFromPstate(pstate0, mainPll);
        return true;
    }
    case kFamily15h:
    case kFamily16h:
        // The 15h/16h decoder also takes the family and the model.
        value = amd::K15RatioFromPstate(pstate0, static_cast<unsigned>(family), provider->GetCpuIdentification().model);
        return true;
    default: return false;
    }
}

std::string AmdCpuK10TurboClockRatioProperty::ToString() {
    std::string text;
    // The value is divided by 1000 and printed with two decimals, so 36000 prints as "x36.00".
    return FormatString(text, "x%.2f", static_cast<double>(value) / 1000.0);
}

int64_t AmdCpuK10TurboClockRatioProperty::GetValue() { return value; }

AmdK10HtcTempLimitProperty::AmdK10HtcTempLimitProperty(const AmdNodeRecord& node,
                                                       std::shared_ptr<CpuHardwareProvider> provider)
    : ValueProperty(PropertyName::HtcTemperatureLimit, &InfoFieldType::Temperature, PropertyId::TemperatureLimit),
      node(node),
      provider(std::move(provider)) {}

bool AmdK10HtcTempLimitProperty::IsAvailable() {
    uint32_t htc = 0;
    if (!provider || !amd::GetNodeRegister(*provider, node.function3, amd::kF3HtcRegister, htc)) return false;
    value = static_cast<int64_t>(amd::Bits(htc, amd::kHtcTempLimitHigh, amd::kHtcTempLimitLow)) * kHtcHalfDegree +
            kHtcBase;
    return true;
}

std::string AmdK10HtcTempLimitProperty::ToString() {
    std::string text;
    // %Lf prints six decimals, so 70000 prints as "70.000000".
    return FormatString(text, "%Lf", static_cast<long double>(value) / 1000.0L);
}

int64_t AmdK10HtcTempLimitProperty::GetValue() { return value; }
