// Identification of AMD processors as data: a rule is a result (a name or a number), up to
// six conditions on facts about the processor (signature, core count, package type, brand id
// fields ...) and optionally a piece of the brand string; the first rule of a table whose
// conditions all hold gives the answer. A fact the processor did not report (its CPUID leaf
// is missing) satisfies no condition.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

namespace amd {

enum class Fact : uint8_t {
    None,        // an unused condition slot
    Key,         // signature with the stepping cleared
    Signature,   // the full signature
    Model,       // extended and base model
    Stepping,
    Cores,       // CPUID 1 EBX 23..16
    PkgType,     // CPUID 8000_0001h EBX 31..28
    BrandId,     // CPUID 8000_0001h EBX 15..0
    BrandHigh,   // BrandId 14..11
    BrandMid,    // BrandId & 7F0h
    L2Kb,        // CPUID 8000_0006h ECX 31..16
    L3Kb,        // CPUID 8000_0006h EDX 31..18, in 512 KB units
    CoreCount,   // CPUID 8000_0008h ECX 7..0 plus one (the cores, without SMT threads)
    // Family 0Fh brand fields, present only when one of the brand ids is not zero.
    K8Group,     // signature & FFF6FF00h
    K8Pkg,       // CPUID 8000_0001h EAX 5..4
    K8Cmp,       // F3xE8 13..12 after revision E, else 0
    K8Index,
    K8I4,        // (index >> 2) & 15
    K8I2,        // index & 3
    K8IndexBit0,
    K8IndexBit1,
    K8M3,        // signature bit 7
    K8M2,        // signature bit 6
    Count
};

enum class Test : uint8_t { Equal, NotEqual, OneOf, NoneOf };

struct Condition {
    Fact fact = Fact::None;
    Test test = Test::Equal;
    uint64_t operand = 0;  // the value, or for OneOf/NoneOf a set of values below 64 as bits
};

constexpr Condition Is(Fact fact, uint64_t value) { return {fact, Test::Equal, value}; }
constexpr Condition IsNot(Fact fact, uint64_t value) { return {fact, Test::NotEqual, value}; }
constexpr uint64_t SetOf(std::initializer_list<unsigned> values) {
    uint64_t set = 0;
    for (unsigned v : values) set |= uint64_t{1} << v;
    return set;
}
constexpr Condition In(Fact fact, std::initializer_list<unsigned> values) {
    return {fact, Test::OneOf, SetOf(values)};
}
constexpr Condition NotIn(Fact fact, std::initializer_list<unsigned> values) {
    return {fact, Test::NoneOf, SetOf(values)};
}
// Holds whenever the fact is known.
constexpr Condition Known(Fact fact) { return {fact, Test::NoneOf, 0}; }

template <typename Result>
struct Rule {
    Result result;
    std::array<Condition, 6> when;
    // What the brand string must hold, null for anything: a piece of text ("Opteron") and a
    // model number pattern ("C-%d", "7%d35": a word, or a part of one after a dash, that it
    // matches, "%d" standing for digits; see FindModelNumber).
    const char* brand = nullptr;
    const char* model = nullptr;
};

using NameRule = Rule<const char*>;
using NumberRule = Rule<int64_t>;

// What is known about one processor.
class Facts {
public:
    void Set(Fact fact, uint64_t value);
    bool Holds(const Condition& condition) const;
    void SetBrand(std::string text) { brand = std::move(text); }
    // Whether the brand string holds the text and the model number pattern (null: any).
    bool BrandHolds(const char* text, const char* model) const;

private:
    std::string brand;
    std::array<uint64_t, static_cast<size_t>(Fact::Count)> values{};
    std::array<bool, static_cast<size_t>(Fact::Count)> known{};
};

// The first rule whose conditions all hold, or null.
template <typename Result>
const Rule<Result>* FirstMatch(std::span<const Rule<Result>> rules, const Facts& facts) {
    for (const Rule<Result>& rule : rules) {
        bool all = facts.BrandHolds(rule.brand, rule.model);
        for (const Condition& c : rule.when) {
            if (!all) break;
            if (!facts.Holds(c)) {
                all = false;
                break;
            }
        }
        if (all) return &rule;
    }
    return nullptr;
}

// The name of the first matching rule; empty when none matches.
std::string MatchName(std::span<const NameRule> rules, const Facts& facts);
// The number of the first matching rule; 0 when none matches.
int64_t MatchNumber(std::span<const NumberRule> rules, const Facts& facts);

// Plain lookups by the full signature (stepping names).
struct SignatureName {
    uint32_t signature;
    const char* name;
};
std::string NameOfSignature(std::span<const SignatureName> table, uint64_t signature);

}  // namespace amd
