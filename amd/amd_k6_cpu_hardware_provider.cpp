/*
 * K6 family provider. Initialize registers the PSOR MSR with flag true, as refreshed, and the
 * ratio getters decode its multiplier bits with K6RatioFromCode, using the alternate ratio table
 * for model 0Dh. Voltage and TDP are always 0. The code name, revision, platform and process node
 * come from tables matched on the Key and Signature facts.
 */
#include "amd/amd_k6_cpu_hardware_provider.h"

#include "amd/amd_id_facts.h"
#include "amd/amd_legacy_decoders.h"

namespace {

using amd::Fact;
using amd::Is;

constexpr uint8_t kModelK6Plus = 0x0D;

// Chomper needs the exact signature 0x580, while Chomper XT needs only the key 0x580, so the
// Chomper entry is listed ahead of it.
constexpr amd::NameRule kCodenames[] = {
    {"NX686", {Is(Fact::Key, 0x560)}},
    {"Little Foot", {Is(Fact::Key, 0x570)}},
    {"Chomper", {Is(Fact::Signature, 0x580)}},
    {"Chomper XT", {Is(Fact::Key, 0x580)}},
    {"Sharptooth", {Is(Fact::Key, 0x590)}},
};

constexpr amd::NameRule kRevisions[] = {
    {"A0", {Is(Fact::Key, 0x570)}},
    {"A0", {Is(Fact::Key, 0x580)}},
    {"B0", {Is(Fact::Key, 0x590)}},
};

// Key 0x5D0 has a platform and a process node but no code name or revision entry.
constexpr amd::NameRule kPlatforms[] = {
    {"Socket 7 (321 pin)", {Is(Fact::Key, 0x560)}},
    {"Socket 7 (321 pin)", {Is(Fact::Key, 0x570)}},
    {"Super Socket 7 (321 pin)", {Is(Fact::Key, 0x580)}},
    {"Super Socket 7 (321 pin)", {Is(Fact::Key, 0x590)}},
    {"Super Socket 7 (321 pin)", {Is(Fact::Key, 0x5D0)}},
};

constexpr amd::NumberRule kProcessNodes[] = {
    {350000, {Is(Fact::Key, 0x560)}},
    {250000, {Is(Fact::Key, 0x570)}},
    {250000, {Is(Fact::Key, 0x580)}},
    {250000, {Is(Fact::Key, 0x590)}},
    {180000, {Is(Fact::Key, 0x5D0)}},
};

}  // namespace

AmdK6CpuHardwareProvider::AmdK6CpuHardwareProvider(const CpuIdentification& cpuId, IKernelMode* kernel)
    : CpuHardwareProvider(cpuId, kernel) {}

bool AmdK6CpuHardwareProvider::Initialize() {
    CpuHardwareProvider::Initialize();
    RegisterMsrs({{amd::kMsrK6Psor, true}});
    return true;
}

bool AmdK6CpuHardwareProvider::UsesAltRatios() const { return cpuId.model == kModelK6Plus; }

int64_t AmdK6CpuHardwareProvider::GetCoreVoltage() { return 0; }

int64_t AmdK6CpuHardwareProvider::GetCoreRatio() {
    uint64_t psor = 0;
    if (!GetMsr(amd::kMsrK6Psor, psor)) return 0;
    return amd::K6RatioFromCode(amd::Bits(psor, amd::kPsorMultiplierHigh, 0), UsesAltRatios());
}

int64_t AmdK6CpuHardwareProvider::GetBaseRatio() {
    uint64_t psor = 0;
    if (!GetMsr(amd::kMsrK6Psor, psor)) return 0;
    CpuRegisters power;
    // When CPUID reports both FID and VID in the power-management EDX, the base ratio comes from
    // PSOR's maximum-multiplier field. It is then always decoded with the alternate table,
    // whatever the model.
    if (GetCpuid(amd::kCpuidPowerManagement, 0, power) && amd::Bit(power.edx, amd::kPowerEdxFid) &&
        amd::Bit(power.edx, amd::kPowerEdxVid)) {
        return amd::K6RatioFromCode(amd::Bits(psor, amd::kPsorMaxMultiplierHigh, amd::kPsorMaxMultiplierLow), true);
    }
    // Without that support, or when the CPUID leaf cannot be read, the base ratio equals the
    // current ratio decoded from the same bits.
    return amd::K6RatioFromCode(amd::Bits(psor, amd::kPsorMultiplierHigh, 0), UsesAltRatios());
}

std::string AmdK6CpuHardwareProvider::GetCodename() { return amd::MatchName(kCodenames, amd::CommonFacts(*this)); }

std::string AmdK6CpuHardwareProvider::GetRevision() { return amd::MatchName(kRevisions, amd::CommonFacts(*this)); }

std::string AmdK6CpuHardwareProvider::GetPlatform() { return amd::MatchName(kPlatforms, amd::CommonFacts(*this)); }

int64_t AmdK6CpuHardwareProvider::GetLithography() {
    return amd::MatchNumber(kProcessNodes, amd::CommonFacts(*this));
}

int64_t AmdK6CpuHardwareProvider::GetTdp() { return 0; }
