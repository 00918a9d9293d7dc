/*
 * K5 provider with no model-specific registers: voltage, ratios and TDP are always 0 and the
 * platform is fixed. The name comes from the brand string or a family fallback, and the code name,
 * revision and process node come from small tables matched on the Key and Model facts.
 */
#include "amd/amd_k5_cpu_hardware_provider.h"

#include "amd/amd_id_facts.h"

namespace {

using amd::Fact;
using amd::Is;

// Model 0 is the first core (SSA/5), models 1 to 3 the redesigned 5k86.
constexpr amd::NameRule kCodenames[] = {
    {"SSA/5", {Is(Fact::Key, 0x500)}},
    {"5k86", {amd::In(Fact::Model, {1, 2, 3})}},
};

// The SSA/5 has no brand string; the later models call themselves this.
const std::string kFamilyName = "AMD-K5(tm) Processor";

constexpr amd::NameRule kRevisions[] = {
    {"F", {Is(Fact::Key, 0x500)}},
    {"B", {Is(Fact::Key, 0x520)}},
    {"C", {Is(Fact::Key, 0x530)}},
};

// The entry with no condition is for every other key, so key 0x520 gets 350000.
constexpr amd::NumberRule kProcessNodes[] = {
    {500000, {Is(Fact::Key, 0x500)}},
    {350000, {}},
};

constexpr const char* kPlatform = "Socket 5 (320 pin) / Socket 7 (321 pin)";

}  // namespace

AmdK5CpuHardwareProvider::AmdK5CpuHardwareProvider(const CpuIdentification& cpuId, IKernelMode* kernel)
    : CpuHardwareProvider(cpuId, kernel) {}

int64_t AmdK5CpuHardwareProvider::GetCoreVoltage() { return 0; }

int64_t AmdK5CpuHardwareProvider::GetCoreRatio() { return 0; }

int64_t AmdK5CpuHardwareProvider::GetBaseRatio() { return 0; }

const std::string& AmdK5CpuHardwareProvider::GetName() {
    // An empty brand selects kFamilyName, which lives at namespace scope, so the returned
    // reference stays valid after the call.
    return cpuId.brand.empty() ? kFamilyName : cpuId.brand;
}

std::string AmdK5CpuHardwareProvider::GetCodename() { return amd::MatchName(kCodenames, amd::CommonFacts(*this)); }

std::string AmdK5CpuHardwareProvider::GetRevision() { return amd::MatchName(kRevisions, amd::CommonFacts(*this)); }

std::string AmdK5CpuHardwareProvider::GetPlatform() { return kPlatform; }

int64_t AmdK5CpuHardwareProvider::GetLithography() {
    return amd::MatchNumber(kProcessNodes, amd::CommonFacts(*this));
}

int64_t AmdK5CpuHardwareProvider::GetTdp() { return 0; }
