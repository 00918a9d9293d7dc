#include "amd/amd_k5_cpu_hardware_provider.h"

#include "amd/amd_id_facts.h"

namespace {

using amd::Fact;
using amd::Is;

constexpr amd::NameRule kRevisions[] = {
    {"F", {Is(Fact::Key, 0x500)}},
    {"B", {Is(Fact::Key, 0x520)}},
    {"C", {Is(Fact::Key, 0x530)}},
};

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

std::string AmdK5CpuHardwareProvider::GetCodename() { return {}; }

std::string AmdK5CpuHardwareProvider::GetRevision() { return amd::MatchName(kRevisions, amd::CommonFacts(*this)); }

std::string AmdK5CpuHardwareProvider::GetPlatform() { return kPlatform; }

int64_t AmdK5CpuHardwareProvider::GetLithography() {
    return amd::MatchNumber(kProcessNodes, amd::CommonFacts(*this));
}

int64_t AmdK5CpuHardwareProvider::GetTdp() { return 0; }
