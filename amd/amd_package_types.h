// Sets of AMD package types (CPUID 8000_0001h EBX bits 31..28) for the table rows that
// depend on them.
#pragma once

#include <cstdint>

using AmdPackageTypes = uint32_t;

// Every package type, also an unknown (negative) one.
constexpr AmdPackageTypes kAnyPackageType = 0xFFFFFFFF;
// Every known package type, 0 to 15.
constexpr AmdPackageTypes kKnownPackageTypes = 0xFFFF;

constexpr AmdPackageTypes PackageType(int type) { return 1u << type; }

constexpr bool PackageTypeIn(AmdPackageTypes set, int64_t packageType) {
    if (set == kAnyPackageType) {
        return true;
    }
    return packageType >= 0 && packageType < 16 && (set & PackageType(static_cast<int>(packageType))) != 0;
}
