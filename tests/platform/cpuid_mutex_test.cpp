#include "platform/cpuid_mutex.h"

#include "forked_child.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
        // The killed process could not give its reference back itself ...
        EXPECT_EQ(mine.ReferenceCount(), 2);
    }
    // ... the last closer gave it back for it and removed the object.
    EXPECT_FALSE(SharedObjectExists(name));
    EXPECT_FALSE(SharedObjectExists(name + ".holders"));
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

// Raw access to an object as another tool sees it: the count at offset 40 of 44 bytes.
int32_t RawCount(const std::string& name) {
    const int fd = shm_open(ObjectName(name).c_str(), O_RDONLY, 0);
    if (fd < 0) return -1;
    int32_t count = -1;
    if (pread(fd, &count, sizeof count, 40) != sizeof count) count = -1;
    close(fd);
    return count;
}

TEST(CPUIDMutexTest, SharesOfKilledHoldersAndNonHoldersAreGivenBackByTheNextOpener) {
    const std::string name = "ArdentisTest_stale";
    struct Case {
        const char* what;
        bool holding;
    };
    for (const Case& c : {Case{"killed while holding the lock", true}, Case{"killed without holding it", false}}) {
        SCOPED_TRACE(c.what);
        {
            ForkedChild child([&](const ChildChannel& parent) {
                CPUIDMutex theirs(name, false);
                parent.Send(!c.holding || theirs.Lock(-1) ? 'R' : 'F');
                parent.Receive();  // until killed
            });
            ASSERT_EQ(child.Receive(), 'R');
            EXPECT_EQ(RawCount(name), 1);
            child.Kill(SIGKILL);
            child.Wait();
        }
        EXPECT_EQ(RawCount(name), 1);  // left raised by the dead process
        {
            CPUIDMutex next(name, false);
            EXPECT_EQ(next.ReferenceCount(), 1);  // only its own share
            EXPECT_TRUE(next.Lock(10000));
            next.Unlock();
        }
        EXPECT_FALSE(SharedObjectExists(name));
        EXPECT_FALSE(SharedObjectExists(name + ".holders"));
    }
}

TEST(CPUIDMutexTest, SharesOfOtherToolsStayCounted) {
    // A tool that knows only the 44-byte object adds to the count without a holder record.
    const std::string name = "ArdentisTest_othertool";
    {
        CPUIDMutex mine(name, false);
        const int fd = shm_open(ObjectName(name).c_str(), O_RDWR, 0);
        ASSERT_GE(fd, 0);
        auto* count = static_cast<int32_t*>(mmap(nullptr, 44, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
        ASSERT_NE(count, MAP_FAILED);
        ASSERT_TRUE(mine.Lock(-1));
        count[10] += 1;  // offset 40
        mine.Unlock();
        {
            CPUIDMutex another(name, false);
            EXPECT_EQ(another.ReferenceCount(), 3);
        }
        EXPECT_EQ(mine.ReferenceCount(), 2);
        munmap(count, 44);
        close(fd);
    }
    EXPECT_EQ(RawCount(name), 1);  // the other tool's share, which only it can give back
    shm_unlink(ObjectName(name).c_str());
    EXPECT_FALSE(SharedObjectExists(name + ".holders"));
}

TEST(CPUIDMutexTest, ObjectOfAnotherUserIsNeverWaitedOn) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    const std::string name = "ArdentisTest_foreign";
    constexpr uid_t kOtherUser = 54321;  // any unprivileged user id; no account needed
    ForkedChild child([&](const ChildChannel& parent) {
        if (setresgid(kOtherUser, kOtherUser, kOtherUser) != 0 || setresuid(kOtherUser, kOtherUser, kOtherUser) != 0) {
            parent.Send('F');
            return;
        }
        CPUIDMutex theirs(name, false);
        parent.Send(theirs.IsShared() && theirs.Lock(-1) ? 'L' : 'F');
        parent.Receive();  // held until told
    });
    ASSERT_EQ(child.Receive(), 'L');
    struct stat info {};
    ASSERT_EQ(stat(("/dev/shm" + ObjectName(name)).c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kOtherUser);

    const auto start = std::chrono::steady_clock::now();
    {
        CPUIDMutex mine(name, false);
        EXPECT_TRUE(mine.IsOpen());
        EXPECT_FALSE(mine.IsShared());
        EXPECT_TRUE(mine.Lock(-1));  // a lock of this process only
        // Other objects of the name in this process still exclude each other.
        CPUIDMutex second(name, false);
        std::thread([&] { EXPECT_FALSE(second.Lock(100)); }).join();
        mine.Unlock();
        std::thread([&] {
            EXPECT_TRUE(second.Lock(100));
            second.Unlock();
        }).join();
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count(), 1000);
    child.Send('q');
    child.Wait();
    EXPECT_FALSE(SharedObjectExists(name));  // its owner closed it last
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

namespace {

// Objects under a lock name that are not lock objects: what a program writing into the wrong
// descriptor, a tool killed while it made the object, or an old closer leaves behind.
struct MalformedCase {
    const char* what;
    void (*make)(const std::string& path);
    const char* reason;  // a piece of the one line on standard error
};

void WriteBytes(const std::string& path, const std::string& bytes) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0660);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
}

const MalformedCase kMalformedCases[] = {
    {"written over with text",
     [](const std::string& path) { WriteBytes(path, std::string(53248, 'A')); }, "53248 bytes long, not 44"},
    {"never sized", [](const std::string& path) { WriteBytes(path, ""); }, "0 bytes long, not 44"},
    {"mutex never initialised", [](const std::string& path) { WriteBytes(path, std::string(44, '\0')); },
     "holds no usable lock"},
    {"mutex destroyed",
     [](const std::string& path) {
         pthread_mutexattr_t attributes;
         pthread_mutexattr_init(&attributes);
         pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
         pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
         pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
         pthread_mutex_t mutex;
         pthread_mutex_init(&mutex, &attributes);
         pthread_mutex_destroy(&mutex);
         std::string bytes(44, '\0');
         std::memcpy(bytes.data(), &mutex, sizeof mutex);
         bytes[40] = 1;  // a count left raised
         WriteBytes(path, bytes);
     },
     "holds no usable lock"},
    {"not a regular file", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0660), 0); },
     "is not a regular file"},
};

TEST(CPUIDMutexTest, ObjectThatIsNoLockObjectIsNeverWaitedOnNorChanged) {
    int index = 0;
    for (const MalformedCase& c : kMalformedCases) {
        SCOPED_TRACE(c.what);
        // A name per case: the line is written once per name and process.
        const std::string name = "ArdentisTest_malformed" + std::to_string(index++);
        const std::string path = "/dev/shm" + ObjectName(name);
        unlink(path.c_str());
        c.make(path);
        struct stat before {};
        ASSERT_EQ(lstat(path.c_str(), &before), 0);
        testing::internal::CaptureStderr();
        const auto start = std::chrono::steady_clock::now();
        {
            CPUIDMutex mine(name, false);
            CPUIDMutex second(name, false);
            EXPECT_TRUE(mine.IsOpen());
            EXPECT_FALSE(mine.IsShared());
            EXPECT_TRUE(mine.Lock(-1));  // a lock of this process only, at once
            std::thread([&] { EXPECT_FALSE(second.Lock(50)); }).join();
            mine.Unlock();
        }
        const auto waited = std::chrono::steady_clock::now() - start;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count(), 2000);
        EXPECT_NE(err.find("\"" + ObjectName(name) + "\" "), std::string::npos) << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        struct stat after {};
        ASSERT_EQ(lstat(path.c_str(), &after), 0);  // left as it was, for its owner to look at
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_size, before.st_size);
        unlink(path.c_str());
    }
}

TEST(CPUIDMutexTest, LastCloserLeavesTheMutexUsableForAProcessThatMappedItJustBefore) {
    const std::string name = "ArdentisTest_lastclose";
    auto mine = std::make_unique<CPUIDMutex>(name, false);
    // Another process opened and mapped the name, and has not locked it yet.
    const int fd = shm_open(ObjectName(name).c_str(), O_RDWR, 0);
    ASSERT_GE(fd, 0);
    void* mapped = mmap(nullptr, 44, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    mine.reset();  // the last counted user
    EXPECT_FALSE(SharedObjectExists(name));
    auto* mutex = static_cast<pthread_mutex_t*>(mapped);
    const int locked = pthread_mutex_trylock(mutex);
    EXPECT_EQ(locked, 0) << "destroyed under the opener";
    if (locked == 0) pthread_mutex_unlock(mutex);
    munmap(mapped, 44);
    close(fd);
    // And the name is made again by the next opener.
    CPUIDMutex next(name, false);
    EXPECT_TRUE(next.IsShared());
    EXPECT_TRUE(next.CreatedObject());
}

}  // namespace

namespace {

TEST(CPUIDMutexTest, ALockWhoseHolderIsGoneWithoutTheKernelKnowingIsNeverWaitedOnForGood) {
    const std::string name = "ArdentisTest_goneholder";
    const std::string path = "/dev/shm" + ObjectName(name);
    // A thread id that no longer exists: a child that has ended.
    const pid_t child = fork();
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    auto mine = std::make_unique<CPUIDMutex>(name, false);
    ASSERT_TRUE(mine->IsShared());
    {
        // The lock word names the ended thread as holder, and nothing marks it owner-dead: what
        // a holder leaves whose kernel-side record of its robust locks was lost.
        const int fd = shm_open(ObjectName(name).c_str(), O_RDWR, 0);
        ASSERT_GE(fd, 0);
        auto* word = static_cast<int*>(mmap(nullptr, 44, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
        ASSERT_NE(word, MAP_FAILED);
        *word = static_cast<int>(child);
        munmap(word, 44);
        close(fd);
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(mine->Lock(-1));  // the opened object: the wait ends, the lock is not had
    testing::internal::CaptureStderr();
    {
        CPUIDMutex next(name, false);  // a new opener: a lock of its process only, and a line
        EXPECT_TRUE(next.IsOpen());
        EXPECT_FALSE(next.IsShared());
        EXPECT_TRUE(next.Lock(-1));
        next.Unlock();
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("is held by a thread that no longer exists (tid " + std::to_string(child) + ")"),
              std::string::npos)
        << err;
    mine.reset();
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(waited).count(), 10);
    shm_unlink(ObjectName(name).c_str());
    shm_unlink((ObjectName(name) + ".holders").c_str());
}

}  // namespace
