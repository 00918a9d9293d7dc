// The program's stand-in table buffers: one per table at a time, whatever the number of
// initialisations, and none after the cleanup. The buffers are counted by replacing the array
// forms of operator new and delete that the library uses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <set>

#include "smu/amd-mailbox-kernel.h"
#include "smu/amd-mailbox.h"
#include "tests/smu/fake_amd_machine.h"

namespace {

std::set<void*>* liveArrays = nullptr;  // counting only while a test sets it

void* Allocate(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (p != nullptr && liveArrays != nullptr) liveArrays->insert(p);
    return p;
}

void Release(void* p) {
    if (p != nullptr && liveArrays != nullptr) liveArrays->erase(p);
    std::free(p);
}

}  // namespace

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size) {
    void* p = Allocate(size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void operator delete[](void* p) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }

namespace {

TEST(SmuTableBuffers, ReinitializingGivesBackTheEarlierBuffers) {
    FakeAmdMachine machine;
    machine.signature = 0x810F10;  // Raven Ridge: two tables per SMU
    machine.nodeBuses = {0x00, 0x20};
    smutest::FakeSmu smu0(ardentis::test::kApuRsmu);
    smutest::FakeSmu smu1(ardentis::test::kApuRsmu);
    smutest::ScriptRaven(smu0, 1, 0xA0000000, 0xA1000000, 0x1E0004);
    smutest::ScriptRaven(smu1, 1, 0xB0000000, 0xB1000000, 0x1E0004);
    machine.smus = {{0x00, &smu0}, {0x20, &smu1}};
    IKernelMode* previous = ardentis::UseAmdMailboxKernel(&machine);

    std::set<void*> live;
    liveArrays = &live;
    StderrLinesOf([&] {
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(InitializeAmdSmuMailboxes(), 0u);
            EXPECT_EQ(live.size(), 4u) << "initialisation " << i + 1;
        }
        EXPECT_EQ(CleanupAmdSmuMailboxes(), 0u);
    });
    liveArrays = nullptr;
    EXPECT_TRUE(live.empty());
    EXPECT_EQ(smus[0].table1.logicalAddress, nullptr);
    ardentis::UseAmdMailboxKernel(previous);
}

}  // namespace
