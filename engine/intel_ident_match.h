// The keys of Intel identification table rows and the one matcher that walks every table.
// A row names the readings it depends on; every key it leaves out matches any value, and the
// first row whose keys all hold wins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace ardentis::intel {

// What a thread's readings give the tables to match on.
struct IdentFacts {
    uint32_t familyModel = 0;
    uint32_t stepping = 0;    // signatureRaw bits 3:0
    uint32_t platformId = 0;  // MSR 0x17 bits 52:50
    bool mobile = false;
    bool isServer = false;
    uint32_t tdp = 0;  // whole watts
    uint32_t l2CacheKb = 0;
    uint32_t l3CacheKb = 0;
    uint32_t coresPerPackage = 0;
    uint32_t hostBridgeDevice = 0;  // thread 0's
    uint32_t hostBridgeRevision = 0;
    bool extremeEdition = false;
    const char* brand = "";  // the brand string without leading blanks
};

// An inclusive range of values.
struct Range {
    uint32_t low = 0;
    uint32_t high = UINT32_MAX;
    constexpr bool Holds(uint32_t v) const { return v >= low && v <= high; }
};
constexpr Range Is(uint32_t v) { return {v, v}; }
constexpr Range Below(uint32_t v) { return {0, v - 1}; }
constexpr Range AtLeast(uint32_t v) { return {v, UINT32_MAX}; }

enum class Flag : uint8_t { Any, Set, Clear };

// A set of platform ids (0 to 7) as a bit mask.
constexpr uint32_t kAnyPlatform = 0xFF;
template <typename... Ids>
constexpr uint32_t Platforms(Ids... ids) {
    return ((1u << ids) | ...);
}
template <typename... Ids>
constexpr uint32_t PlatformsExcept(Ids... ids) {
    return kAnyPlatform & ~Platforms(ids...);
}

// Family-model values a row applies to; unused places stay 0. An empty list matches every
// value the table is asked about.
struct FamilyModels {
    static constexpr size_t kCapacity = 8;
    uint32_t values[kCapacity] = {};
    constexpr bool Holds(uint32_t fm) const {
        if (values[0] == 0) {
            return true;
        }
        for (uint32_t v : values) {
            if (v == fm) {
                return true;
            }
        }
        return false;
    }
};

struct IdentKey {
    FamilyModels familyModels = {};
    Range stepping = {};
    uint32_t platformIds = kAnyPlatform;
    Flag mobile = Flag::Any;
    Flag isServer = Flag::Any;
    Range tdp = {};
    Range l2CacheKb = {};
    Range l3CacheKb = {};
    Range coresPerPackage = {};
    uint32_t hostBridgeDevice = 0;  // 0: any
    Range hostBridgeRevision = {};
    const char* brandContains = nullptr;
    const char* brandLacks = nullptr;
    // A model number pattern the brand must hold ("2%d00", "X56%d0"; see FindModelNumber).
    const char* brandModel = nullptr;
};

bool Matches(const IdentKey& key, const IdentFacts& facts);

// The first row (any type with a member `key`) that matches; null when none does.
template <typename Row>
const Row* FindRow(std::span<const Row> rows, const IdentFacts& facts) {
    for (const Row& row : rows) {
        if (Matches(row.key, facts)) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace ardentis::intel
