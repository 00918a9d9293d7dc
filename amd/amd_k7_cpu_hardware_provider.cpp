/*
 * Reports the K7 core's voltage and clock multiplier, and names its core, stepping, socket and
 * process node. The multiplier comes from the current FID in the FID/VID status register when
 * CPUID's power-management leaf sets both the FID and VID bits. Otherwise it comes from the
 * start-up FID, which models 1 and 2 keep in the early clock register and later models keep in
 * HWCR. Initialize registers all three registers, so it runs before the getters.
 */
#include "amd/amd_k7_cpu_hardware_provider.h"

#include "amd/amd_id_facts.h"
#include "amd/amd_legacy_decoders.h"

namespace {

using amd::Fact;
using amd::Is;

// Models 1 and 2 keep the start-up FID in the early clock register.
constexpr uint8_t kFirstHwcrStartFidModel = 3;

// Where rules overlap, the narrower one comes first. For key 0x680, Thoroughbred A (exact
// signature) and Applebred (64 KB level 2) precede the bare key rule of Thoroughbred B. For 0x6A0,
// Barton's 512 KB rule precedes Thorton.
constexpr amd::NameRule kCodenames[] = {
    {"Argon", {Is(Fact::Key, 0x610)}},
    {"Pluto/Orion", {Is(Fact::Key, 0x620)}},
    {"Spitfire", {Is(Fact::Key, 0x630)}},
    {"Thunderbird", {Is(Fact::Key, 0x640)}},
    {"Palomino", {Is(Fact::Key, 0x660)}},
    {"Morgan", {Is(Fact::Key, 0x670)}},
    {"Thoroughbred A", {Is(Fact::Signature, 0x680)}},
    {"Applebred", {Is(Fact::Key, 0x680), Is(Fact::L2Kb, 64)}},
    {"Thoroughbred B", {Is(Fact::Key, 0x680)}},
    {"Barton", {Is(Fact::Key, 0x6A0), Is(Fact::L2Kb, 512)}},
    {"Thorton", {Is(Fact::Key, 0x6A0)}},
};

constexpr amd::SignatureName kRevisions[] = {
    {0x6A0, "A2"}, {0x680, "A0"}, {0x681, "B0"},    {0x670, "A0"}, {0x671, "A1"}, {0x660, "A0"},
    {0x661, "A2"}, {0x662, "A5"}, {0x642, "A4-A7"}, {0x644, "A9"}, {0x630, "A0"}, {0x631, "A2"},
    {0x621, "A1"}, {0x622, "A2"}, {0x611, "C1"},    {0x612, "C2"},
};

constexpr const char* kSlotA = "Slot A (242 contacts)";
constexpr const char* kSocketA = "Socket A (453 pin)";

// Key 0x640 names both sockets, but signature 0x644 is listed ahead of it and names Socket A alone
// for that stepping.
constexpr amd::NameRule kPlatforms[] = {
    {kSlotA, {Is(Fact::Key, 0x610)}},
    {kSlotA, {Is(Fact::Key, 0x620)}},
    {kSocketA, {Is(Fact::Signature, 0x644)}},
    {"Slot A (242 contacts) / Socket A (453 pin)", {Is(Fact::Key, 0x640)}},
    {kSocketA, {Is(Fact::Key, 0x630)}},
    {kSocketA, {Is(Fact::Key, 0x660)}},
    {kSocketA, {Is(Fact::Key, 0x670)}},
    {kSocketA, {Is(Fact::Key, 0x680)}},
    {kSocketA, {Is(Fact::Key, 0x6A0)}},
};

// The node is in nanometres times 1000, e.g. 250000 for 250 nm.
constexpr amd::NumberRule kProcessNodes[] = {
    {250000, {Is(Fact::Key, 0x610)}}, {180000, {Is(Fact::Key, 0x620)}}, {180000, {Is(Fact::Key, 0x630)}},
    {180000, {Is(Fact::Key, 0x640)}}, {180000, {Is(Fact::Key, 0x660)}}, {180000, {Is(Fact::Key, 0x670)}},
    {130000, {Is(Fact::Key, 0x680)}}, {130000, {Is(Fact::Key, 0x6A0)}},
};

}  // namespace

AmdK7CpuHardwareProvider::AmdK7CpuHardwareProvider(const CpuIdentification& cpuId, IKernelMode* kernel)
    : CpuHardwareProvider(cpuId, kernel) {}

bool AmdK7CpuHardwareProvider::Initialize() {
    CpuHardwareProvider::Initialize();
    RegisterMsrs({{amd::kMsrHwcr, true}, {amd::kMsrFidVidStatus, true}, {amd::kMsrK7EarlyClockControl, true}});
    return true;
}

bool AmdK7CpuHardwareProvider::HasFidVidControl() const {
    CpuRegisters power;
    // False when the power-management leaf is not cached or lacks either bit. Both bits are
    // needed, so a part with only one of them falls back to the start-up FID.
    return GetCpuid(amd::kCpuidPowerManagement, 0, power) && amd::Bit(power.edx, amd::kPowerEdxFid) &&
           amd::Bit(power.edx, amd::kPowerEdxVid);
}

bool AmdK7CpuHardwareProvider::StartFidIndex(uint64_t& index) const {
    // Model 3 and later (from key 0x630 on) read HWCR; models 1 and 2 read the early clock
    // register.
    const uint32_t msr = cpuId.model < kFirstHwcrStartFidModel ? amd::kMsrK7EarlyClockControl : amd::kMsrHwcr;
    uint64_t value = 0;
    if (!GetMsr(msr, value)) return false;
    index = amd::K7StartFidIndex(value);
    return true;
}

int64_t AmdK7CpuHardwareProvider::GetCoreVoltage() {
    uint64_t status = 0;
    // 0 stands for no reading: the part lacks FID/VID control, or the status register is
    // unavailable.
    if (!HasFidVidControl() || !GetMsr(amd::kMsrFidVidStatus, status)) return 0;
    return amd::K7VoltageFromVid(amd::Bits(status, amd::kFidVidK7CurrentVidHigh, amd::kFidVidK7CurrentVidLow));
}

int64_t AmdK7CpuHardwareProvider::GetCoreRatio() {
    if (HasFidVidControl()) {
        uint64_t status = 0;
        // A failed status read gives 0 here rather than falling back to the start-up FID.
        return GetMsr(amd::kMsrFidVidStatus, status)
                   ? amd::K7RatioFromFid(amd::Bits(status, amd::kFidVidK7CurrentFidHigh, 0))
                   : 0;
    }
    // Without FID control, the current ratio is reported as the start-up one.
    return GetBaseRatio();
}

int64_t AmdK7CpuHardwareProvider::GetBaseRatio() {
    uint64_t index = 0;
    return StartFidIndex(index) ? amd::K7RatioFromStartFid(index) : 0;
}

std::string AmdK7CpuHardwareProvider::GetCodename() { return amd::MatchName(kCodenames, amd::CommonFacts(*this)); }

std::string AmdK7CpuHardwareProvider::GetRevision() { return amd::NameOfSignature(kRevisions, cpuId.signature); }

std::string AmdK7CpuHardwareProvider::GetPlatform() { return amd::MatchName(kPlatforms, amd::CommonFacts(*this)); }

int64_t AmdK7CpuHardwareProvider::GetLithography() {
    return amd::MatchNumber(kProcessNodes, amd::CommonFacts(*this));
}

// 0 for every K7.
int64_t AmdK7CpuHardwareProvider::GetTdp() { return 0; }
