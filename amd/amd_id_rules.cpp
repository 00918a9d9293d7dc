/*
 * Evaluates rule tables against a processor's Facts and looks up names by exact signature. Facts
 * keeps one value and one known flag per fact. Holds tests one condition, FirstMatch combines the
 * conditions with the brand test, and MatchName and MatchNumber turn a miss into an empty string
 * or 0.
 */
#include "amd/amd_id_rules.h"

#include "engine/intel_brand_text.h"


namespace amd {

namespace {

constexpr uint64_t kSmallValueLimit = 64;  // values a set can hold

}  // namespace

void Facts::Set(Fact fact, uint64_t value) {
    const auto i = static_cast<size_t>(fact);
    values[i] = value;
    known[i] = true;
}

bool Facts::Holds(const Condition& condition) const {
    if (condition.fact == Fact::None) return true;
    const auto i = static_cast<size_t>(condition.fact);
    // An unknown fact fails every test, including NotEqual and NoneOf.
    if (!known[i]) return false;
    const uint64_t value = values[i];
    // A value of 64 or more is never in a set, which also keeps the shift in range. For example,
    // value 3 against SetOf({3, 4}) = 0x18 gives (0x18 >> 3) & 1 = 1. A NoneOf operand of 0 holds
    // for any known value, which is how Known works.
    const bool inSet = value < kSmallValueLimit && ((condition.operand >> value) & 1) != 0;
    switch (condition.test) {
    case Test::Equal: return value == condition.operand;
    case Test::NotEqual: return value != condition.operand;
    case Test::OneOf: return inSet;
    case Test::NoneOf: return !inSet;
    }
    return false;
}

bool Facts::BrandHolds(const char* text, const char* model) const {
    return (text == nullptr || brand.find(text) != std::string::npos) &&
           (model == nullptr || ardentis::intel::FindModelNumber(brand.c_str(), model, nullptr));
}

std::string MatchName(std::span<const NameRule> rules, const Facts& facts) {
    const NameRule* rule = FirstMatch(rules, facts);
    // A matching rule whose result is null also gives an empty string.
    return rule != nullptr && rule->result != nullptr ? std::string(rule->result) : std::string();
}

int64_t MatchNumber(std::span<const NumberRule> rules, const Facts& facts) {
    const NumberRule* rule = FirstMatch(rules, facts);
    return rule != nullptr ? rule->result : 0;
}

std::string NameOfSignature(std::span<const SignatureName> table, uint64_t signature) {
    for (const SignatureName& entry : table) {
        // The first entry with an equal full signature wins, and a signature not in the table
        // gives an empty string.
        if (entry.signature == signature) return entry.name;
    }
    return {};
}

}  // namespace amd
