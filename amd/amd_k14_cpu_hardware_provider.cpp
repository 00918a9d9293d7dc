#include "amd/amd_k14_cpu_hardware_provider.h"

#include "amd/amd_id_facts.h"
#include "amd/amd_legacy_decoders.h"

namespace {

using amd::Fact;
using amd::In;
using amd::Is;

// The model number first: the 9 W parts (C-, G-T40/T44/T16/T24) are Ontario, the 18 W ones
// (E-, E1-, E2-, G-T48/T52/T56) Zacate, the Z-01 tablet part Desna. Then BrandId 14..11:
// with bit 14 set, or 0, the part has no code name of its own.
constexpr amd::NameRule kCodenames[] = {
    {"Desna", {}, nullptr, "Z-%d"},
    {"Ontario", {}, nullptr, "C-%d"},
    {"Zacate", {}, nullptr, "E-%d"},
    {"Zacate", {}, nullptr, "E1-%d"},
    {"Zacate", {}, nullptr, "E2-%d"},
    {"Zacate", {}, nullptr, "G-T48%d"},
    {"Zacate", {}, nullptr, "G-T5%d"},
    {"Ontario", {}, nullptr, "G-T%d"},
    {"", {In(Fact::BrandHigh, {0, 8, 9, 10, 11, 12, 13, 14, 15})}},
    {"Ontario", {In(Fact::BrandHigh, {1, 3})}},
    {"Zacate", {amd::Known(Fact::BrandHigh)}},
};

// The family 14h revision guide: B0 and C0 of the Ontario die (Zacate and Ontario alike).
constexpr amd::SignatureName kRevisions[] = {{0x500F10, "ON-B0"}, {0x500F20, "ON-C0"}};

constexpr amd::NameRule kPlatforms[] = {
    {"Socket FT1 (BGA 413)", {Is(Fact::PkgType, 0)}},
};

constexpr int64_t kProcessNode = 40000;

}  // namespace

AmdK14CpuHardwareProvider::AmdK14CpuHardwareProvider(const CpuIdentification& cpuId, const AmdNodeRecord& node,
                                                     IKernelMode* kernel)
    : AmdNorthbridgeCpuHardwareProvider(cpuId, node, kernel) {}

bool AmdK14CpuHardwareProvider::Initialize() {
    CpuHardwareProvider::Initialize();
    RegisterMsrs(PstateMsrs(amd::kMsrPstate7, true));
    RegisterNodeRegisters({
        {Function3Register(amd::kF3HtcRegister), false},
        {Function3Register(amd::kF3ClockPowerControl0), true},
        {Function3Register(amd::kF3NorthbridgeCapabilities), false},
    });
    return true;
}

int64_t AmdK14CpuHardwareProvider::GetCoreVoltage() { return CurrentPstateValue(amd::K10VoltageFromPstate); }

int64_t AmdK14CpuHardwareProvider::GetCoreRatio() {
    uint32_t mainPll = 0;
    if (!GetFunction3(amd::kF3ClockPowerControl0, mainPll)) return 0;
    return CurrentPstateValue([mainPll](uint64_t pstate) { return amd::K14RatioFromPstate(pstate, mainPll); });
}

int64_t AmdK14CpuHardwareProvider::GetBaseRatio() {
    uint32_t mainPll = 0;
    if (!GetFunction3(amd::kF3ClockPowerControl0, mainPll)) return 0;
    return BasePstateRatio([mainPll](uint64_t pstate) { return amd::K14RatioFromPstate(pstate, mainPll); });
}

std::string AmdK14CpuHardwareProvider::GetCodename() { return amd::MatchName(kCodenames, amd::CommonFacts(*this)); }

std::string AmdK14CpuHardwareProvider::GetRevision() { return amd::NameOfSignature(kRevisions, cpuId.signature); }

std::string AmdK14CpuHardwareProvider::GetPlatform() { return amd::MatchName(kPlatforms, amd::CommonFacts(*this)); }

int64_t AmdK14CpuHardwareProvider::GetLithography() { return kProcessNode; }

int64_t AmdK14CpuHardwareProvider::GetTdp() { return SingleNodeTdp(); }
