/*
 * Provider for families 15h and 16h on the northbridge base, holding an optional SMU node that
 * GetSmuNode hands out. Initialize refuses family 15h models above 5Fh when no SMU node was given.
 * Otherwise it registers the P-state MSRs, the read-only MPERF/APERF pair when CPUID reports it,
 * and the HTC, boost, TDP and TDP-limit node registers. Ratios depend on family and model, and the
 * TDP combines a function-4 and a function-5 register. Code names, sockets and process nodes come
 * from tables matched on the Key, package-type and brand facts.
 */
#include "amd/amd_k15_cpu_hardware_provider.h"

#include "amd/amd_id_facts.h"
#include "amd/amd_legacy_decoders.h"

namespace {

using amd::Fact;
using amd::Is;

// Initialize applies the SMU requirement only to this family, so a family 16h part passes whatever
// its model: family 16h model 30h with no SMU node still initializes.
constexpr unsigned kFamily15h = 0x15;
// The comparison is strictly greater, so model 5Fh itself still initializes without an SMU node,
// while 60h does not.
constexpr uint8_t kLastModelWithoutSmu = 0x5F;

// Embedded and server parts by their brand first: the Opteron X (Kyoto on Jaguar, Toronto on
// Excavator), the R-Series (Comal, Bald Eagle, Merlin Falcon) and the G-Series SoCs of Puma
// (Crowned Eagle without graphics, Steppe Eagle); the tablet parts of Jaguar (A4-1200,
// A6-1450: Temash) and Puma (the "Micro" parts: Mullins). Beema is the FT3b laptop part.
constexpr amd::NameRule kCodenames[] = {
    {"Kyoto", {Is(Fact::Key, 0x700F00)}, "Opteron"},
    {"Temash", {Is(Fact::Key, 0x700F00)}, nullptr, "A4-1%d"},
    {"Temash", {Is(Fact::Key, 0x700F00)}, nullptr, "A6-1%d"},
    {"Mullins", {Is(Fact::Key, 0x730F00)}, "Micro-"},
    {"Crowned Eagle", {Is(Fact::Key, 0x730F00)}, nullptr, "GX-%dCC"},
    {"Steppe Eagle", {Is(Fact::Key, 0x730F00)}, nullptr, "GX-%d"},
    {"Toronto", {Is(Fact::Key, 0x660F00)}, "Opteron"},
    {"Merlin Falcon", {Is(Fact::Key, 0x660F00)}, nullptr, "RX-%d"},
    {"Bald Eagle", {Is(Fact::Key, 0x630F00)}, nullptr, "RX-%d"},
    {"Comal", {Is(Fact::Key, 0x610F00)}, nullptr, "R-%d"},
    {"Beema", {Is(Fact::Key, 0x730F00), Is(Fact::PkgType, 0)}},
    {"Carrizo-L", {Is(Fact::Key, 0x730F00)}},
    {"Kabini", {Is(Fact::Key, 0x700F00)}},
    {"Stoney Ridge", {Is(Fact::Key, 0x670F00)}},
    {"Bristol Ridge", {Is(Fact::Key, 0x660F50)}},
    {"Carrizo", {Is(Fact::Key, 0x660F00)}},
    {"Godavari", {Is(Fact::Key, 0x630F80)}},
    {"Kaveri", {Is(Fact::Key, 0x630F00)}},
    {"Richland", {Is(Fact::Key, 0x610F30)}},
    {"Trinity", {Is(Fact::Key, 0x610F00)}},
    {"Zambezi", {Is(Fact::Key, 0x600F10), Is(Fact::PkgType, 1)}},
    {"Interlagos", {Is(Fact::Key, 0x600F10), Is(Fact::PkgType, 3)}},
    {"Valencia", {Is(Fact::Key, 0x600F10), Is(Fact::PkgType, 5)}},
    {"Vishera", {Is(Fact::Key, 0x600F20), Is(Fact::PkgType, 1)}},
    {"Abu Dhabi", {Is(Fact::Key, 0x600F20), Is(Fact::PkgType, 3)}},
    {"Seoul", {Is(Fact::Key, 0x600F20), Is(Fact::PkgType, 5)}},
};

// These sockets serve several keys in kPlatforms below, so each name is written once.
constexpr const char* kSocketFp4 = "Socket FP4 (BGA 968)";
constexpr const char* kSocketAm4 = "Socket AM4 (1331 pin)";
constexpr const char* kSocketFm2Plus = "Socket FM2+ (906 pin)";
constexpr const char* kSocketFt4 = "Socket FT4 (BGA 769)";
constexpr const char* kSocketFp3 = "Socket FP3 (BGA 854)";
constexpr const char* kSocketFp2 = "Socket FP2 (BGA 827)";
constexpr const char* kSocketFs1r2 = "Socket FS1r2 (722 pin)";
constexpr const char* kSocketFm2 = "Socket FM2 (904 pin)";
constexpr const char* kSocketAm3Plus = "Socket AM3+ (942 pin)";
constexpr const char* kSocketG34 = "Socket G34 (LGA 1974)";
constexpr const char* kSocketC32 = "Socket C32 (LGA 1207)";

// Each entry pairs a Key fact with a package type, and the same package number means different
// sockets on different keys: package type 1 is FS1b for key 0x700F00 but FM2+ for key 0x630F00. A
// key and package pair not listed here finds no entry.
constexpr amd::NameRule kPlatforms[] = {
    {"Socket FT3b (BGA 769)", {Is(Fact::Key, 0x730F00), Is(Fact::PkgType, 0)}},
    {kSocketFp4, {Is(Fact::Key, 0x730F00), Is(Fact::PkgType, 3)}},
    {"Socket FT3 (BGA 769)", {Is(Fact::Key, 0x700F00), Is(Fact::PkgType, 0)}},
    {"Socket FS1b (721 pin)", {Is(Fact::Key, 0x700F00), Is(Fact::PkgType, 1)}},
    // Carrizo, Bristol Ridge and Stoney Ridge.
    {kSocketFp4, {Is(Fact::Key, 0x670F00), Is(Fact::PkgType, 0)}},
    {kSocketAm4, {Is(Fact::Key, 0x670F00), Is(Fact::PkgType, 2)}},
    {kSocketFm2Plus, {Is(Fact::Key, 0x670F00), Is(Fact::PkgType, 3)}},
    {kSocketFt4, {Is(Fact::Key, 0x670F00), Is(Fact::PkgType, 4)}},
    {kSocketFp4, {Is(Fact::Key, 0x660F50), Is(Fact::PkgType, 0)}},
    {kSocketAm4, {Is(Fact::Key, 0x660F50), Is(Fact::PkgType, 2)}},
    {kSocketFm2Plus, {Is(Fact::Key, 0x660F50), Is(Fact::PkgType, 3)}},
    {kSocketFt4, {Is(Fact::Key, 0x660F50), Is(Fact::PkgType, 4)}},
    {kSocketFp4, {Is(Fact::Key, 0x660F00), Is(Fact::PkgType, 0)}},
    {kSocketAm4, {Is(Fact::Key, 0x660F00), Is(Fact::PkgType, 2)}},
    {kSocketFm2Plus, {Is(Fact::Key, 0x660F00), Is(Fact::PkgType, 3)}},
    {kSocketFt4, {Is(Fact::Key, 0x660F00), Is(Fact::PkgType, 4)}},
    // Kaveri and Godavari.
    {kSocketFp3, {Is(Fact::Key, 0x630F80), Is(Fact::PkgType, 0)}},
    {kSocketFm2Plus, {Is(Fact::Key, 0x630F80), Is(Fact::PkgType, 1)}},
    {kSocketFp3, {Is(Fact::Key, 0x630F00), Is(Fact::PkgType, 0)}},
    {kSocketFm2Plus, {Is(Fact::Key, 0x630F00), Is(Fact::PkgType, 1)}},
    // Trinity and Richland.
    {kSocketFp2, {Is(Fact::Key, 0x610F30), Is(Fact::PkgType, 0)}},
    {kSocketFs1r2, {Is(Fact::Key, 0x610F30), Is(Fact::PkgType, 1)}},
    {kSocketFm2, {Is(Fact::Key, 0x610F30), Is(Fact::PkgType, 2)}},
    {kSocketFp2, {Is(Fact::Key, 0x610F00), Is(Fact::PkgType, 0)}},
    {kSocketFs1r2, {Is(Fact::Key, 0x610F00), Is(Fact::PkgType, 1)}},
    {kSocketFm2, {Is(Fact::Key, 0x610F00), Is(Fact::PkgType, 2)}},
    // Orochi: Zambezi and Vishera with their server versions.
    {kSocketAm3Plus, {Is(Fact::Key, 0x600F10), Is(Fact::PkgType, 1)}},
    {kSocketG34, {Is(Fact::Key, 0x600F10), Is(Fact::PkgType, 3)}},
    {kSocketC32, {Is(Fact::Key, 0x600F10), Is(Fact::PkgType, 5)}},
    {kSocketAm3Plus, {Is(Fact::Key, 0x600F20), Is(Fact::PkgType, 1)}},
    {kSocketG34, {Is(Fact::Key, 0x600F20), Is(Fact::PkgType, 3)}},
    {kSocketC32, {Is(Fact::Key, 0x600F20), Is(Fact::PkgType, 5)}},
};

// Keys 0x730F00 down to 0x630F00 give 28000 and the remaining four give 32000. There is no entry
// without conditions, so a key missing here matches nothing.
constexpr amd::NumberRule kProcessNodes[] = {
    {28000, {Is(Fact::Key, 0x730F00)}}, {28000, {Is(Fact::Key, 0x700F00)}}, {28000, {Is(Fact::Key, 0x670F00)}},
    {28000, {Is(Fact::Key, 0x660F50)}}, {28000, {Is(Fact::Key, 0x660F00)}}, {28000, {Is(Fact::Key, 0x630F80)}},
    {28000, {Is(Fact::Key, 0x630F00)}}, {32000, {Is(Fact::Key, 0x610F30)}}, {32000, {Is(Fact::Key, 0x610F00)}},
    {32000, {Is(Fact::Key, 0x600F10)}}, {32000, {Is(Fact::Key, 0x600F20)}},
};

// Revisions use the full signature, stepping included: 0x660F00 is CZ-A0 and 0x660F01 is CZ-A1,
// while the code name and platform tables match only the Key fact.
constexpr amd::SignatureName kRevisions[] = {
    {0x730F01, "ML-A1"}, {0x700F00, "KB-A0"}, {0x700F01, "KB-A1"}, {0x670F00, "ST-A0"}, {0x660F51, "BR-A1"},
    {0x660F00, "CZ-A0"}, {0x660F01, "CZ-A1"}, {0x630F81, "GV-A1"}, {0x630F01, "KV-A1"}, {0x610F31, "RL-A1"},
    {0x610F01, "TN-A1"}, {0x600F12, "OR-B2"}, {0x600F20, "OR-C0"},
};

}  // namespace

// smuNode is moved in, so the provider shares ownership of the node with any other holder.
AmdK15CpuHardwareProvider::AmdK15CpuHardwareProvider(const CpuIdentification& cpuId, const AmdNodeRecord& node,
                                                     std::shared_ptr<AmdCpuNode> smuNode, IKernelMode* kernel)
    : AmdNorthbridgeCpuHardwareProvider(cpuId, node, kernel), smuNode(std::move(smuNode)) {}

bool AmdK15CpuHardwareProvider::Initialize() {
    // This check comes before CpuHardwareProvider::Initialize so that a rejected part leaves the
    // provider untouched; moving it later would register MSRs for a provider that then reports
    // failure.
    if (cpuId.family == kFamily15h && cpuId.model > kLastModelWithoutSmu && !smuNode) return false;
    CpuHardwareProvider::Initialize();
    // Built as a map first so the optional entries can be added before the single RegisterMsrs
    // call.
    std::map<uint32_t, bool> msrs = PstateMsrs(amd::kMsrPstate7, true);
    // The read-only MPERF and APERF copies are registered with flag true only when the CPUID
    // power-management EDX bit for read-only effective frequency is set.
    if (amd::Bit(PowerManagementFeatures(), amd::kPowerEdxEffFreqRo)) {
        msrs[amd::kMsrMperfReadOnly] = true;
        msrs[amd::kMsrAperfReadOnly] = true;
    }
    RegisterMsrs(msrs);
    // GetTdp reads the function-4 TDP limit 3 and the function-5 TDP limit registered here.
    RegisterNodeRegisters({
        {Function3Register(amd::kF3HtcRegister), false},
        {Function4Register(amd::kF4BoostControl), false},
        {Function4Register(amd::kF4ApmTdpControl), false},
        {Function4Register(amd::kF4TdpLimit3), false},
        {Function5Register(amd::kF5TdpLimit), false},
    });
    return true;
}

int64_t AmdK15CpuHardwareProvider::GetCoreVoltage() { return CurrentPstateValue(amd::K15VoltageFromPstate); }

int64_t AmdK15CpuHardwareProvider::GetCoreRatio() {
    // The lambda captures this so that the ratio decoder gets the family and the model, which
    // K15RatioFromPstate needs besides the P-state value.
    return CurrentPstateValue([this](uint64_t pstate) { return amd::K15RatioFromPstate(pstate, Family(), cpuId.model); });
}

int64_t AmdK15CpuHardwareProvider::GetBaseRatio() {
    // Same decoder as GetCoreRatio, but applied through BasePstateRatio instead of
    // CurrentPstateValue.
    return BasePstateRatio([this](uint64_t pstate) { return amd::K15RatioFromPstate(pstate, Family(), cpuId.model); });
}

std::string AmdK15CpuHardwareProvider::GetCodename() { return amd::MatchName(kCodenames, amd::CommonFacts(*this)); }

std::string AmdK15CpuHardwareProvider::GetRevision() { return amd::NameOfSignature(kRevisions, cpuId.signature); }

std::string AmdK15CpuHardwareProvider::GetPlatform() { return amd::MatchName(kPlatforms, amd::CommonFacts(*this)); }

int64_t AmdK15CpuHardwareProvider::GetLithography() {
    return amd::MatchNumber(kProcessNodes, amd::CommonFacts(*this));
}

int64_t AmdK15CpuHardwareProvider::GetTdp() {
    uint32_t tdpLimit3 = 0;
    uint32_t tdpToWatts = 0;
    // Both registers must read, since the decoder combines them; if either lookup fails, the TDP
    // is 0.
    if (!GetFunction4(amd::kF4TdpLimit3, tdpLimit3) || !GetFunction5(amd::kF5TdpLimit, tdpToWatts)) return 0;
    return amd::K15TdpMilliwatts(tdpLimit3, tdpToWatts);
}
