/*
 * Family 11h provider on the northbridge base. Initialize registers the P-state MSRs and two
 * function-3 node registers. The voltage and multiplier getters decode the current or base P-state
 * with the K10 voltage and K11 ratio decoders. The code name comes from the core count and the
 * revision from the exact signature, while the platform and lithography are fixed and the TDP
 * comes from the single node.
 */
#include "amd/amd_k11_cpu_hardware_provider.h"

#include "amd/amd_id_facts.h"
#include "amd/amd_legacy_decoders.h"

namespace {

using amd::Fact;
using amd::Is;

// Griffin needs exactly two cores; Sable only needs the core count to be known, so a one-core part
// matches Sable.
constexpr amd::NameRule kCodenames[] = {
    {"Griffin", {Is(Fact::Cores, 2)}},
    {"Sable", {amd::Known(Fact::Cores)}},
};

// Only this full signature, stepping included, has a revision name.
constexpr amd::SignatureName kRevisions[] = {{0x200F31, "LG-B1"}};

constexpr const char* kPlatform = "Socket S1g2 (638 pin)";
constexpr int64_t kProcessNode = 65000;

}  // namespace

AmdK11CpuHardwareProvider::AmdK11CpuHardwareProvider(const CpuIdentification& cpuId, const AmdNodeRecord& node,
                                                     IKernelMode* kernel)
    : AmdNorthbridgeCpuHardwareProvider(cpuId, node, kernel) {}

bool AmdK11CpuHardwareProvider::Initialize() {
    CpuHardwareProvider::Initialize();
    RegisterMsrs(PstateMsrs(amd::kMsrPstate7, false));
    RegisterNodeRegisters({
        {Function3Register(amd::kF3HtcRegister), false},
        {Function3Register(amd::kF3NorthbridgeCapabilities), false},
    });
    return true;
}

int64_t AmdK11CpuHardwareProvider::GetCoreVoltage() { return CurrentPstateValue(amd::K10VoltageFromPstate); }

int64_t AmdK11CpuHardwareProvider::GetCoreRatio() { return CurrentPstateValue(amd::K11RatioFromPstate); }

int64_t AmdK11CpuHardwareProvider::GetBaseRatio() { return BasePstateRatio(amd::K11RatioFromPstate); }

std::string AmdK11CpuHardwareProvider::GetCodename() { return amd::MatchName(kCodenames, amd::CommonFacts(*this)); }

std::string AmdK11CpuHardwareProvider::GetRevision() { return amd::NameOfSignature(kRevisions, cpuId.signature); }

std::string AmdK11CpuHardwareProvider::GetPlatform() { return kPlatform; }

int64_t AmdK11CpuHardwareProvider::GetLithography() { return kProcessNode; }

int64_t AmdK11CpuHardwareProvider::GetTdp() { return SingleNodeTdp(); }
