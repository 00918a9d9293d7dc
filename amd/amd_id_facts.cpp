/*
 * Collects the processor facts the identification tables test, from the provider's identification
 * record and from the CPUID leaves it returns. The key, signature, model, stepping and brand are
 * always set. A leaf read that fails leaves only that leaf's facts unknown, and any rule that
 * names one of those facts then cannot match.
 */
#include "amd/amd_id_facts.h"

#include "amd/amd_legacy_registers.h"
#include "model/cpu_hardware_provider.h"

namespace amd {

namespace {

constexpr unsigned kBrandHighHigh = 14;  // BrandId 14..11
constexpr unsigned kBrandHighLow = 11;
// BrandMid keeps BrandId bits 10..4 where they are, without shifting them down, so the tables
// compare against values such as 0xF0 and 0x140. For example, BrandId 0x1AF5 gives BrandMid 0x2F0
// and BrandHigh 3.
constexpr uint64_t kBrandMidMask = 0x7F0;
// The L3 field counts 512 KB units, so a field of 4 gives 2048 KB.
constexpr uint64_t kL3UnitKb = 512;

}  // namespace

Facts CommonFacts(const CpuHardwareProvider& provider) {
    Facts facts;
    const CpuIdentification& id = provider.GetCpuIdentification();
    facts.Set(Fact::Key, KeyOf(id.signature));
    facts.Set(Fact::Signature, id.signature);
    facts.Set(Fact::Model, id.model);
    facts.Set(Fact::Stepping, id.stepping);
    facts.SetBrand(id.brand);
    CpuRegisters regs;
    if (provider.GetCpuid(kCpuidFeatures, 0, regs)) {
        // This is the logical processor count of leaf 1, which counts threads as well as cores.
        facts.Set(Fact::Cores, Bits(regs.ebx, kFeaturesEbxLogicalHigh, kFeaturesEbxLogicalLow));
    }
    if (provider.GetCpuid(kCpuidExtendedFeatures, 0, regs)) {
        const uint64_t brandId = Bits(regs.ebx, kExtFeaturesEbxBrandIdHigh, 0);
        facts.Set(Fact::PkgType, Bits(regs.ebx, kExtFeaturesEbxPkgTypeHigh, kExtFeaturesEbxPkgTypeLow));
        facts.Set(Fact::BrandId, brandId);
        facts.Set(Fact::BrandHigh, Bits(brandId, kBrandHighHigh, kBrandHighLow));
        facts.Set(Fact::BrandMid, brandId & kBrandMidMask);
    }
    if (provider.GetCpuid(kCpuidL2Cache, 0, regs)) {
        facts.Set(Fact::L2Kb, Bits(regs.ecx, kL2CacheEcxSizeHigh, kL2CacheEcxSizeLow));
        facts.Set(Fact::L3Kb, Bits(regs.edx, kL3CacheEdxSizeHigh, kL3CacheEdxSizeLow) * kL3UnitKb);
    }
    if (provider.GetCpuid(amd::kCpuidAddressSizes, 0, regs)) {
        // The field holds the core count minus one, so a field of 3 gives CoreCount 4.
        facts.Set(Fact::CoreCount, Bits(regs.ecx, amd::kAddressSizesEcxCoresHigh, 0) + 1);
    }
    return facts;
}

}  // namespace amd
