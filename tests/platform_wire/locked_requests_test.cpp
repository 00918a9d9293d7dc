/*
 * Checks that the lock-guarded CKernelMode operations send nothing to the driver while another
 * process holds their named lock. A ForkedChild takes the lock with an unlimited wait, reports 'L'
 * or 'F', and keeps the lock until the parent sends a character. This way the parent runs the
 * operations only while the lock is held elsewhere. The second test also watches from another
 * thread that AmdReadSmn holds Access_ATI_I2C while it waits for Access_PCI, and releases it when
 * that wait fails.
 */
#include "wire_fixture.h"

#include "platform/cpuid_mutex.h"
#include "platform/hardware_lock.h"

#include "../platform/forked_child.h"

#include <atomic>
#include <thread>

namespace ardentis::test {
namespace {

// Holds the named lock in another process while the requests are tried.
struct HeldElsewhere {
    // The lock name the child holds, plus each operation, labelled by name, that must fail while
    // the lock is held.
    const char* lockName;
    std::vector<std::pair<const char*, std::function<bool(CKernelMode&)>>> operations;
};

TEST_F(WireTest, OperationsWhoseLockIsHeldElsewhereSendNothing) {
    const HeldElsewhere cases[] = {
        {"Access_Intel_OC_Mailbox",
         {{"IntelReadOcMailbox",
           [](CKernelMode& k) {
               uint64_t out = 0;
               return k.IntelReadOcMailbox(1, 0, 0, &out);
           }}}},
        {"Access_PCI",
         {{"IntelReadMchbar",
           [](CKernelMode& k) {
               uint8_t buffer[8] = {};
               return k.IntelReadMchbar(0, buffer, 8);
           }},
          {"AmdReadSmn",
           [](CKernelMode& k) {
               SmnRequest r;
               return k.AmdReadSmn(&r, 0xB8, 0xBC);
           }}}},
        {"Access_ATI_I2C",
         {{"AmdReadSmnRange",
           [](CKernelMode& k) {
               SmnRequest r;
               uint8_t buffer[4] = {};
               return k.AmdReadSmnRange(&r, 4, 0xB8, 0xBC, buffer);
           }},
          {"AmdReadPmTable",
           [](CKernelMode& k) {
               PmTableBuffer table;
               return k.AmdReadPmTable(0, 0, &table);
           }}}},
    };
    // Every request would succeed if it were sent, so a false result can only come from the lock,
    // and the empty log confirms that nothing went out.
    device().SetHandler([](const DriverCall&) { return DriverReply{0, Le32s({8, 1, 0, 0, 0, 0, 0, 0})}; });
    for (const HeldElsewhere& c : cases) {
        SCOPED_TRACE(c.lockName);
        ForkedChild child([&](const ChildChannel& parent) {
            CPUIDMutex lock(c.lockName, false);
            parent.Send(lock.Lock(-1) ? 'L' : 'F');
            parent.Receive();
        });
        // Waiting for 'L' ensures the lock is held before any operation runs.
        ASSERT_EQ(child.Receive(), 'L');
        for (const auto& [name, operation] : c.operations) {
            SCOPED_TRACE(name);
            device().ClearLog();
            EXPECT_FALSE(operation(*kernel));
            EXPECT_TRUE(device().Calls().empty());
        }
        // Any character ends the child's wait so that it lets go of the lock; Wait lets the child
        // finish before the next case takes another lock.
        child.Send('q');
        child.Wait();
    }
}

TEST_F(WireTest, SmnReadHoldsTheSmuLockWhileWaitingForThePciLock) {
    // Another process holds "Access_PCI": the read takes "Access_ATI_I2C" first and keeps it
    // while it waits for the PCI lock, and gives it back when that wait fails.
    ForkedChild child([](const ChildChannel& parent) {
        CPUIDMutex pci("Access_PCI", false);
        parent.Send(pci.Lock(-1) ? 'L' : 'F');
        parent.Receive();
    });
    ASSERT_EQ(child.Receive(), 'L');

    // Opened before the reader starts: opening waits while another thread holds the lock.
    CPUIDMutex i2c("Access_ATI_I2C", false);
    // Atomic because the reader thread sets it while the main thread polls it.
    std::atomic<bool> done{false};
    std::thread reader([&] {
        SmnRequest r;
        EXPECT_FALSE(kernel->AmdReadSmn(&r, 0xB8, 0xBC));
        done = true;
    });
    bool sawSmuLockHeld = false;
    // A zero-timeout Lock that fails means the reader holds the lock. On success the lock is
    // released at once and the loop sleeps 5 ms, so the reader can take it.
    while (!done) {
        if (i2c.Lock(0)) {
            i2c.Unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } else {
            sawSmuLockHeld = true;
        }
    }
    reader.join();
    EXPECT_TRUE(sawSmuLockHeld);
    // Once the reader has returned, the lock must be free again.
    EXPECT_TRUE(i2c.Lock(0));
    i2c.Unlock();
    EXPECT_TRUE(device().Calls().empty());
    child.Send('q');
    child.Wait();
}

}  // namespace
}  // namespace ardentis::test
