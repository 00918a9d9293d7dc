/*
 * Family 12h provider on the northbridge base, laid out like the family 11h one but with three
 * differences: the K12 ratio decoder, an extra function-4 boost-control register, and a fixed code
 * name with the platform chosen by package type. Initialize registers the P-state MSRs and node
 * registers that the voltage and ratio getters then decode through CurrentPstateValue and
 * BasePstateRatio.
 */
#include "amd/amd_k12_cpu_hardware_provider.h"

#include "amd/amd_id_facts.h"
#include "amd/amd_legacy_decoders.h"

namespace {

using amd::Fact;
using amd::Is;

constexpr const char* kCodename = "Llano";

// The revision is looked up by the full signature, so any other stepping gets no name from this
// table.
constexpr amd::SignatureName kRevisions[] = {{0x300F10, "LN-B0"}};

// Package type 1 is the FS1g1 socket and 2 the FM1 socket; other package types match no entry
// here.
constexpr amd::NameRule kPlatforms[] = {
    {"Socket FS1g1 (722 pin)", {Is(Fact::PkgType, 1)}},
    {"Socket FM1 (905 pin)", {Is(Fact::PkgType, 2)}},
};

constexpr int64_t kProcessNode = 32000;

}  // namespace

AmdK12CpuHardwareProvider::AmdK12CpuHardwareProvider(const CpuIdentification& cpuId, const AmdNodeRecord& node,
                                                     IKernelMode* kernel)
    : AmdNorthbridgeCpuHardwareProvider(cpuId, node, kernel) {}

bool AmdK12CpuHardwareProvider::Initialize() {
    CpuHardwareProvider::Initialize();
    RegisterMsrs(PstateMsrs(amd::kMsrPstate7, true));
    RegisterNodeRegisters({
        {Function3Register(amd::kF3HtcRegister), false},
        {Function3Register(amd::kF3NorthbridgeCapabilities), false},
        {Function4Register(amd::kF4BoostControl), false},
    });
    return true;
}

int64_t AmdK12CpuHardwareProvider::GetCoreVoltage() { return CurrentPstateValue(amd::K10VoltageFromPstate); }

int64_t AmdK12CpuHardwareProvider::GetCoreRatio() { return CurrentPstateValue(amd::K12RatioFromPstate); }

int64_t AmdK12CpuHardwareProvider::GetBaseRatio() { return BasePstateRatio(amd::K12RatioFromPstate); }

std::string AmdK12CpuHardwareProvider::GetCodename() { return kCodename; }

std::string AmdK12CpuHardwareProvider::GetRevision() { return amd::NameOfSignature(kRevisions, cpuId.signature); }

std::string AmdK12CpuHardwareProvider::GetPlatform() { return amd::MatchName(kPlatforms, amd::CommonFacts(*this)); }

int64_t AmdK12CpuHardwareProvider::GetLithography() { return kProcessNode; }

int64_t AmdK12CpuHardwareProvider::GetTdp() { return SingleNodeTdp(); }
