#include "platform/cpuid_mutex.h"

#include "forked_child.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

using ardentis::test::ChildChannel;
using ardentis::test::ForkedChild;

// This binary's lock names carry its own prefix (isolated_lock_names.cpp), so parallel test
// runs never share an object.
std::string ObjectName(const std::string& name) {
    return std::string("/") + CPUIDMutexNamePrefix() + name;
}

bool SharedObjectExists(const std::string& name) {
    return access(("/dev/shm" + ObjectName(name)).c_str(), F_OK) == 0;
}

TEST(CPUIDMutexTest, TwoProcessesShareOneCountedObjectThatTheLastCloserRemoves) {
    const std::string name = "ArdentisTest_refcount";
    auto mine = std::make_unique<CPUIDMutex>(name, false);
    ASSERT_TRUE(mine->IsOpen());
    EXPECT_TRUE(mine->CreatedObject());
    EXPECT_EQ(mine->ReferenceCount(), 1);
    EXPECT_EQ(std::string(mine->ObjectName()), ObjectName(name));

    ForkedChild child([&](const ChildChannel& parent) {
        CPUIDMutex theirs(name, false);
        parent.Send(theirs.CreatedObject() ? 'C' : 'O');
        parent.Send(static_cast<char>('0' + theirs.ReferenceCount()));
        parent.Receive();
    });
    ASSERT_TRUE(child.Started());
    EXPECT_EQ(child.Receive(), 'O');
    EXPECT_EQ(child.Receive(), '2');
    EXPECT_EQ(mine->ReferenceCount(), 2);

    child.Send('q');
    child.Wait();
    EXPECT_EQ(mine->ReferenceCount(), 1);
    EXPECT_TRUE(SharedObjectExists(name));
    mine.reset();
    EXPECT_FALSE(SharedObjectExists(name));
}

TEST(CPUIDMutexTest, LockOfAHolderKilledWhileHoldingItIsRecovered) {
    const std::string name = "ArdentisTest_ownerdead";
    {
        CPUIDMutex mine(name, false);
        ForkedChild child([&](const ChildChannel& parent) {
            CPUIDMutex theirs(name, false);
            parent.Send(theirs.Lock(-1) ? 'L' : 'F');
            parent.Receive();  // held until killed
        });
        ASSERT_EQ(child.Receive(), 'L');
        EXPECT_FALSE(mine.Lock(0));
        child.Kill(SIGKILL);
        child.Wait();

        // The generous time-out only keeps a broken repair from hanging the test.
        EXPECT_TRUE(mine.Lock(10000));
        EXPECT_TRUE(mine.Lock(0));  // recursive
        mine.Unlock();
        mine.Unlock();
        // The killed process never gave its reference back.
        EXPECT_EQ(mine.ReferenceCount(), 2);
    }
    EXPECT_TRUE(SharedObjectExists(name));
    shm_unlink(ObjectName(name).c_str());
}

TEST(CPUIDMutexTest, ObjectClosedWhileItsThreadStillHoldsTheLockStaysRecoverable) {
    const std::string name = "ArdentisTest_closedheld";
    {
        CPUIDMutex mine(name, false);
        ForkedChild child([&](const ChildChannel& parent) {
            auto* theirs = new CPUIDMutex(name, false);
            const bool locked = theirs->Lock(-1) && theirs->Lock(-1);  // held twice
            delete theirs;  // releases one hold and closes the object while the other is held
            parent.Send(locked ? 'L' : 'F');
            parent.Receive();
        });
        ASSERT_EQ(child.Receive(), 'L');
        EXPECT_FALSE(mine.Lock(0));
        child.Send('x');
        child.Wait();

        // The holder ended without unlocking: its lock must be repaired, not lost.
        EXPECT_TRUE(mine.Lock(10000));
        mine.Unlock();
    }
    shm_unlink(ObjectName(name).c_str());
}

TEST(CPUIDMutexTest, TimedLockAgainstAHolderFailsAfterTheTimeOut) {
    const std::string name = "ArdentisTest_timeout";
    CPUIDMutex mine(name, false);
    ForkedChild child([&](const ChildChannel& parent) {
        CPUIDMutex theirs(name, false);
        parent.Send(theirs.Lock(-1) ? 'L' : 'F');
        parent.Receive();
        theirs.Unlock();
        parent.Send('U');
        parent.Receive();
    });
    ASSERT_EQ(child.Receive(), 'L');

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(mine.Lock(1000));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count(), 900);

    child.Send('u');
    ASSERT_EQ(child.Receive(), 'U');
    EXPECT_TRUE(mine.Lock(0));
    mine.Unlock();
    child.Send('q');
    child.Wait();
}

TEST(CPUIDMutexTest, ProcessesOpeningANewNameTogetherCreateItOnce) {
    const std::string name = "ArdentisTest_race";
    constexpr int kProcesses = 6;
    std::vector<std::unique_ptr<ForkedChild>> children;
    for (int i = 0; i < kProcesses; ++i) {
        children.push_back(std::make_unique<ForkedChild>([&](const ChildChannel& parent) {
            parent.Receive();  // start together
            CPUIDMutex theirs(name, false);
            parent.Send(theirs.IsOpen() ? (theirs.CreatedObject() ? 'C' : 'O') : 'F');
            parent.Receive();
        }));
    }
    for (auto& child : children) {
        child->Send('s');
    }
    int creators = 0;
    for (auto& child : children) {
        const char answer = child->Receive();
        EXPECT_NE(answer, 'F');
        creators += answer == 'C' ? 1 : 0;
    }
    EXPECT_EQ(creators, 1);
    {
        CPUIDMutex mine(name, false);
        EXPECT_EQ(mine.ReferenceCount(), kProcesses + 1);
        for (auto& child : children) {
            child->Send('q');
            child->Wait();
        }
        EXPECT_EQ(mine.ReferenceCount(), 1);
    }
    EXPECT_FALSE(SharedObjectExists(name));
}

TEST(CPUIDMutexTest, ObjectWithoutSharedMemoryNeverLocks) {
    // A slash inside the name is refused by shm_open.
    CPUIDMutex broken("Ardentis/Test", false);
    EXPECT_FALSE(broken.IsOpen());
    EXPECT_EQ(broken.ReferenceCount(), -1);
    EXPECT_FALSE(broken.Lock(-1));
    EXPECT_FALSE(broken.Lock(0));
    broken.Unlock();
}

}  // namespace
