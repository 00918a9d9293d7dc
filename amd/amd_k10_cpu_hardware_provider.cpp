/*
 * The family 10h register provider. Initialize registers the P-state MSRs and the northbridge PCI
 * registers that the getters read later. Voltage and multipliers are decoded from P-states by the
 * shared K10 decoders. The codename and socket come from matching CommonFacts against ordered rule
 * tables, where the first matching rule wins, so a more specific row must stay above a general one
 * for the same key. The revision is an exact lookup of the full signature. Each name getter
 * rebuilds the facts on every call.
 */
#include "amd/amd_k10_cpu_hardware_provider.h"

#include "amd/amd_id_facts.h"
#include "amd/amd_legacy_decoders.h"

namespace {

using amd::Fact;
using amd::In;
using amd::Is;
using amd::IsNot;

// Models 0 to 2 are the 65 nm dies.
constexpr uint8_t kFirst45nmModel = 3;

// Opterons by their brand first (the AM2+/AM3 Opteron 13xx share the desktop package), then
// the die by core count and package.
constexpr amd::NameRule kCodenames[] = {
    {"Budapest", {Is(Fact::Key, 0x100F20), Is(Fact::PkgType, 1)}, "Opteron"},
    {"Suzuka", {Is(Fact::Key, 0x100F40), Is(Fact::PkgType, 1)}, "Opteron"},
    {"Barcelona", {Is(Fact::Key, 0x100F20), Is(Fact::Cores, 4), Is(Fact::PkgType, 0)}},
    {"Agena", {Is(Fact::Key, 0x100F20), Is(Fact::Cores, 4), Is(Fact::PkgType, 1), IsNot(Fact::BrandHigh, 0)}},
    {"Budapest", {Is(Fact::Key, 0x100F20), Is(Fact::Cores, 4), Is(Fact::PkgType, 1)}},
    {"Toliman", {Is(Fact::Key, 0x100F20), Is(Fact::Cores, 3)}},
    {"Kuma", {Is(Fact::Key, 0x100F20), Is(Fact::Cores, 2)}},
    {"Deneb", {Is(Fact::Key, 0x100F40), Is(Fact::Cores, 4), IsNot(Fact::PkgType, 0)}},
    {"Shanghai", {Is(Fact::Key, 0x100F40), Is(Fact::Cores, 4)}},
    {"Heka", {Is(Fact::Key, 0x100F40), Is(Fact::Cores, 3)}},
    {"Callisto", {Is(Fact::Key, 0x100F40), Is(Fact::Cores, 2)}},
    // The mobile Phenom II and Turion II of models 5 and 6 on S1g4 are Champlain, the first
    // mobile Athlon II and Turion II (DA-C2, S1g3) Caspian, the ASB2 parts Geneva.
    {"Champlain", {Is(Fact::Key, 0x100F50), Is(Fact::PkgType, 2), In(Fact::Cores, {3, 4})}},
    {"Propus", {Is(Fact::Key, 0x100F50), Is(Fact::Cores, 4)}},
    {"Rana", {Is(Fact::Key, 0x100F50), Is(Fact::Cores, 3)}},
    {"Regor", {Is(Fact::Key, 0x100F50), Is(Fact::Cores, 2)}},
    {"Caspian", {Is(Fact::Key, 0x100F60), Is(Fact::PkgType, 2), Is(Fact::Stepping, 2)}},
    {"Champlain", {Is(Fact::Key, 0x100F60), Is(Fact::PkgType, 2)}},
    {"Geneva", {Is(Fact::Key, 0x100F60), Is(Fact::PkgType, 4)}},
    // The Sempron 1xx and Athlon II X1: the Regor die with one core.
    {"Sargas", {Is(Fact::Key, 0x100F60), Is(Fact::CoreCount, 1)}},
    {"Regor", {Is(Fact::Key, 0x100F60)}},
    // Model 8: the six-core Opteron 2400/8400 on Socket F, the Opteron 4100 on C32.
    {"Istanbul", {Is(Fact::Key, 0x100F80), Is(Fact::PkgType, 0)}},
    {"Lisbon", {Is(Fact::Key, 0x100F80), Is(Fact::PkgType, 5)}},
    {"Istanbul", {Is(Fact::Key, 0x100F80)}, "Opteron", "24%d"},
    {"Istanbul", {Is(Fact::Key, 0x100F80)}, "Opteron", "84%d"},
    {"Lisbon", {Is(Fact::Key, 0x100F80)}, "Opteron", "41%d"},
    {"Magny-Cours", {Is(Fact::Key, 0x100F90)}},
    {"Thuban", {Is(Fact::Key, 0x100FA0), Is(Fact::PkgType, 1), Is(Fact::Cores, 6)}},
    {"Zosma", {Is(Fact::Key, 0x100FA0), Is(Fact::PkgType, 1)}},
};

// These socket names are shared by several rows of kPlatforms.
constexpr const char* kSocketFPlus = "Socket F+ (LGA 1207)";
constexpr const char* kSocketAm2Plus = "Socket AM2+ (940 pin)";
constexpr const char* kSocketAm3 = "Socket AM3 (941 pin)";
constexpr const char* kSocketS1g2 = "Socket S1g2 (638 pin)";

// Models 5, 6 and 0Ah (keys 100F50h, 100F60h, 100FA0h) share their sockets.
constexpr amd::Condition kAm3Generation = In(Fact::Model, {0x5, 0x6, 0xA});

// For key 100F40h, the three stepping-2 AM2+ rows sit above the general AM3 row. A part with
// PkgType 1, stepping 2, BrandHigh 3, BrandMid 0x140 and 4 cores is therefore reported as AM2+,
// while any other PkgType 1 part with that key is AM3. kAm3Generation tests Model rather than Key,
// so signature 100F62h (model 6, PkgType 2, stepping 2) is reported as S1g3. An unmatched
// combination gives an empty string.
constexpr amd::NameRule kPlatforms[] = {
    {kSocketFPlus, {Is(Fact::Key, 0x100F20), Is(Fact::PkgType, 0)}},
    {kSocketAm2Plus, {Is(Fact::Key, 0x100F20), Is(Fact::PkgType, 1)}},
    {kSocketS1g2, {Is(Fact::Key, 0x100F20), Is(Fact::PkgType, 2)}},
    {kSocketFPlus, {Is(Fact::Key, 0x100F40), Is(Fact::PkgType, 0)}},
    {kSocketS1g2, {Is(Fact::Key, 0x100F40), Is(Fact::PkgType, 2)}},
    // The first Deneb and Heka steppings were also sold for AM2+ boards.
    {kSocketAm2Plus, {Is(Fact::Key, 0x100F40), Is(Fact::PkgType, 1), Is(Fact::Stepping, 2), Is(Fact::BrandHigh, 8),
                      Is(Fact::BrandMid, 0xF0), Is(Fact::Cores, 3)}},
    {kSocketAm2Plus, {Is(Fact::Key, 0x100F40), Is(Fact::PkgType, 1), Is(Fact::Stepping, 2), Is(Fact::BrandHigh, 3),
                      Is(Fact::BrandMid, 0x140), Is(Fact::Cores, 4)}},
    {kSocketAm2Plus, {Is(Fact::Key, 0x100F40), Is(Fact::PkgType, 1), Is(Fact::Stepping, 2), Is(Fact::BrandHigh, 3),
                      Is(Fact::BrandMid, 0x280), Is(Fact::Cores, 4)}},
    {kSocketAm3, {Is(Fact::Key, 0x100F40), Is(Fact::PkgType, 1)}},
    {kSocketFPlus, {kAm3Generation, Is(Fact::PkgType, 0)}},
    {kSocketAm3, {kAm3Generation, Is(Fact::PkgType, 1)}},
    {"Socket S1g3 (638 pin)", {kAm3Generation, Is(Fact::PkgType, 2), Is(Fact::Stepping, 2)}},
    {"Socket S1g4 (638 pin)", {kAm3Generation, Is(Fact::PkgType, 2)}},
    {"Socket ASB2 (BGA 812)", {kAm3Generation, Is(Fact::PkgType, 4)}},
    {kSocketFPlus, {Is(Fact::Key, 0x100F80), Is(Fact::PkgType, 0)}},
    {"Socket G34 (LGA 1974)", {Is(Fact::Key, 0x100F80), Is(Fact::PkgType, 3)}},
    {"Socket C32 (LGA 1207)", {Is(Fact::Key, 0x100F80), Is(Fact::PkgType, 5)}},
    {"Socket G34 (LGA 1974)", {Is(Fact::Key, 0x100F90), Is(Fact::PkgType, 3)}},
    {"Socket C32 (LGA 1207)", {Is(Fact::Key, 0x100F90), Is(Fact::PkgType, 5)}},
};

// Entries match the full signature including the stepping, unlike Key. For example, 100F42h gives
// "RB-C2" and an unlisted signature gives an empty string.
constexpr amd::SignatureName kRevisions[] = {
    {0x100FA0, "PH-E0"}, {0x100F91, "HY-D1"}, {0x100F81, "HY-D1"}, {0x100F80, "HY-D0"}, {0x100F62, "DA-C2"},
    {0x100F63, "DA-C3"}, {0x100F52, "BL-C2"}, {0x100F53, "BL-C3"}, {0x100F40, "RB-C0"}, {0x100F41, "RB-C1"},
    {0x100F42, "RB-C2"}, {0x100F43, "RB-C3"}, {0x100F2A, "DR-BA"}, {0x100F22, "DR-B2"}, {0x100F23, "DR-B3"},
};

}  // namespace

AmdK10CpuHardwareProvider::AmdK10CpuHardwareProvider(const CpuIdentification& cpuId, const AmdNodeRecord& node,
                                                     IKernelMode* kernel)
    : AmdNorthbridgeCpuHardwareProvider(cpuId, node, kernel) {}

// The base Initialize runs first. If the CPUID read fails, clockCounters is false; otherwise it is
// the effective-frequency bit of ECX, and that value is passed to PstateMsrs.
bool AmdK10CpuHardwareProvider::Initialize() {
    CpuHardwareProvider::Initialize();
    CpuRegisters thermalPower;
    const bool clockCounters =
        GetCpuid(amd::kCpuidThermalPower, 0, thermalPower) && amd::Bit(thermalPower.ecx, amd::kThermalPowerEcxEffFreq);
    RegisterMsrs(PstateMsrs(amd::kMsrPstate4, clockCounters));
    // Among these, GetTdp reads the northbridge capabilities and clock power control 1 registers,
    // and the HTC limit property reads the HTC register.
    RegisterNodeRegisters({
        {Function3Register(amd::kF3HtcRegister), false},
        {Function3Register(amd::kF3ClockPowerControl1), false},
        {Function3Register(amd::kF3NorthbridgeCapabilities), false},
        {Function4Register(amd::kF4BoostControl), false},
        {Function4Register(amd::kF4ApmTdpControl), false},
    });
    // Initialize returns true even when the CPUID leaf is missing.
    return true;
}

// The voltage and current multiplier are decoded from the current P-state, while the base
// multiplier comes from the base P-state through the same K10 ratio decoder.
int64_t AmdK10CpuHardwareProvider::GetCoreVoltage() { return CurrentPstateValue(amd::K10VoltageFromPstate); }

int64_t AmdK10CpuHardwareProvider::GetCoreRatio() { return CurrentPstateValue(amd::K10RatioFromPstate); }

int64_t AmdK10CpuHardwareProvider::GetBaseRatio() { return BasePstateRatio(amd::K10RatioFromPstate); }

// For example, with key 100F20h, 4 logical processors and PkgType 0, the first matching rule is
// Barcelona. The Opteron rows above it need PkgType 1, so they do not match. If leaf 1 is missing,
// Cores is unknown and every rule that tests Cores fails.
std::string AmdK10CpuHardwareProvider::GetCodename() { return amd::MatchName(kCodenames, amd::CommonFacts(*this)); }

// This uses the full signature from the identification record rather than the facts.
std::string AmdK10CpuHardwareProvider::GetRevision() { return amd::NameOfSignature(kRevisions, cpuId.signature); }

std::string AmdK10CpuHardwareProvider::GetPlatform() { return amd::MatchName(kPlatforms, amd::CommonFacts(*this)); }

// A model below 3 gives 65000 and any later model gives 45000, so model 4 gives 45000.
int64_t AmdK10CpuHardwareProvider::GetLithography() { return cpuId.model < kFirst45nmModel ? 65000 : 45000; }

// All three reads must succeed. If any one fails the result is 0, and no partial estimate is made
// from the values that were read.
int64_t AmdK10CpuHardwareProvider::GetTdp() {
    uint32_t capabilities = 0;
    uint32_t clockPower1 = 0;
    uint64_t pstate0 = 0;
    if (!GetFunction3(amd::kF3NorthbridgeCapabilities, capabilities) ||
        !GetFunction3(amd::kF3ClockPowerControl1, clockPower1) || !GetMsr(amd::kMsrPstate0, pstate0)) {
        return 0;
    }
    return amd::K10TdpMilliwatts(capabilities, clockPower1, pstate0);
}
