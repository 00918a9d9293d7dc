#include "platform/lock_kind.h"

#include "platform/cpuid_mutex.h"

#include <array>
#include <cstddef>

namespace {

constexpr const char* kLockNames[] = {
    "Access_PCI",               // LockKind::AccessPci
    "Access_APIC_Clk_Measure",  // LockKind::ApicClockMeasure
    "Access_Intel_OC_Mailbox",  // LockKind::IntelOcMailbox
    "Access_ATI_I2C",           // LockKind::AtiI2c
    "CPUIDSDK",                 // LockKind::CpuidSdk
    "AMDRyzenMasterMutex",      // LockKind::RyzenMaster
};
constexpr size_t kNamedKinds = sizeof(kLockNames) / sizeof(kLockNames[0]);
static_assert(kNamedKinds == static_cast<size_t>(LockKind::NoLock));

using LockTable = std::array<std::shared_ptr<CPUIDMutex>, kNamedKinds>;

LockTable& Table() {
    static LockTable table = [] {
        LockTable built;
        for (size_t i = 0; i < kNamedKinds; ++i) {
            built[i] = std::make_shared<CPUIDMutex>(kLockNames[i], false);
        }
        return built;
    }();
    return table;
}

bool IsNamedKind(LockKind kind) {
    const int index = static_cast<int>(kind);
    return index >= 0 && static_cast<size_t>(index) < kNamedKinds;
}

// The table is opened during static initialisation so that the shared objects exist for the
// whole run; a guard taken during another object's static initialisation still finds it.
[[maybe_unused]] const LockTable& kOpenedBeforeMain = Table();

}  // namespace

const char* LockKindName(LockKind kind) {
    return IsNamedKind(kind) ? kLockNames[static_cast<int>(kind)] : nullptr;
}

std::shared_ptr<CPUIDMutex> LockKindObject(LockKind kind) {
    return IsNamedKind(kind) ? Table()[static_cast<int>(kind)] : nullptr;
}
