/*
 * Tests HardwareLock, a guard over named locks that other processes share. For each LockKind, a
 * forked child opens the same name with CPUIDMutex and probes it while the parent holds a guard
 * and again after releasing it. The other tests check that NoLock has neither a name nor a lock
 * object and never locks, and that a guard locked twice leaves the lock free once it is destroyed.
 */
#include "platform/hardware_lock.h"

#include "platform/cpuid_mutex.h"

#include "forked_child.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using ardentis::test::ChildChannel;
using ardentis::test::ForkedChild;

struct KindCase {
    LockKind kind;
    const char* sharedName;
};

// The names are shared with other hardware tools: a guard of each kind must exclude any
// process that opens the lock by its name.
const KindCase kKinds[] = {
    {LockKind::AccessPci, "Access_PCI"},
    {LockKind::ApicClockMeasure, "Access_APIC_Clk_Measure"},
    {LockKind::IntelOcMailbox, "Access_Intel_OC_Mailbox"},
    {LockKind::AtiI2c, "Access_ATI_I2C"},
    {LockKind::CpuidSdk, "CPUIDSDK"},
    {LockKind::RyzenMaster, "AMDRyzenMasterMutex"},
};

TEST(HardwareLockTest, EachKindExcludesAnotherProcessUsingItsSharedName) {
    for (const KindCase& c : kKinds) {
        SCOPED_TRACE(c.sharedName);
        EXPECT_STREQ(LockKindName(c.kind), c.sharedName);

        // The child answers each 't' with a zero-wait try, 'Y' or 'N', and unlocks at once on
        // success so its probe never holds the lock. Any other byte ends the loop and the child.
        ForkedChild child([&](const ChildChannel& parent) {
            CPUIDMutex theirs(c.sharedName, false);
            parent.Send('r');
            while (parent.Receive() == 't') {
                const bool got = theirs.Lock(0);
                if (got) {
                    theirs.Unlock();
                }
                parent.Send(got ? 'Y' : 'N');
            }
        });
        // Opening counts the reference under the lock, so the child opens before we lock.
        ASSERT_EQ(child.Receive(), 'r');
        // std::optional lets the guard be destroyed mid-test through reset; that release is what
        // the second probe checks.
        std::optional<HardwareLock> guard;
        guard.emplace(c.kind, 1000);
        ASSERT_TRUE(guard->IsLocked());
        child.Send('t');
        EXPECT_EQ(child.Receive(), 'N');
        guard.reset();
        child.Send('t');
        EXPECT_EQ(child.Receive(), 'Y');
        child.Send('q');
        child.Wait();
    }
}

TEST(HardwareLockTest, KindWithoutLockObjectNeverLocks) {
    EXPECT_EQ(LockKindName(LockKind::NoLock), nullptr);
    EXPECT_EQ(LockKindObject(LockKind::NoLock), nullptr);
    HardwareLock none(LockKind::NoLock, -1);
    EXPECT_FALSE(none.IsLocked());
    EXPECT_FALSE(none.Lock(0));
    EXPECT_FALSE(none.Lock(-1));
}

TEST(HardwareLockTest, GuardLockedTwiceReleasesTheLockCompletely) {
    {
        HardwareLock guard(LockKind::AtiI2c);
        ASSERT_TRUE(guard.Lock(1000));
        // A second Lock on the same guard also succeeds. The child below then finds the lock free
        // after the guard's destructor, so one destruction undoes both locks.
        EXPECT_TRUE(guard.Lock(1000));
    }
    ForkedChild child([](const ChildChannel& parent) {
        CPUIDMutex theirs("Access_ATI_I2C", false);
        parent.Send(theirs.Lock(0) ? 'Y' : 'N');
    });
    EXPECT_EQ(child.Receive(), 'Y');
    child.Wait();
}

}  // namespace
