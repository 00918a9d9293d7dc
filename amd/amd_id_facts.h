// The facts the AMD identification tables ask about, read from a register provider's CPUID
// cache and identification. A leaf that is not cached leaves its facts unknown.
#pragma once

#include "amd/amd_id_rules.h"
#include "amd/amd_legacy_registers.h"

class CpuHardwareProvider;

namespace amd {

// Key, Signature, Model, Stepping, Cores, PkgType, BrandId, BrandHigh, BrandMid, L2Kb, L3Kb,
// CoreCount and the brand string.
Facts CommonFacts(const CpuHardwareProvider& provider);

// The signature with its stepping cleared.
constexpr uint64_t KeyOf(uint64_t signature) { return signature & ~uint64_t{0xF}; }

// Base family plus extended family.
constexpr unsigned FamilyOf(uint64_t signature) {
    return static_cast<unsigned>(Bits(signature, kSignatureFamilyHigh, kSignatureFamilyLow) +
                                 Bits(signature, kSignatureExtFamilyHigh, kSignatureExtFamilyLow));
}

}  // namespace amd
