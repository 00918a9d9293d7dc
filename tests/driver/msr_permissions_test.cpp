// The MSR allow-list: the vendor tables, the hash table built from them and the lookups.
#include "driver_fixture.h"

extern "C" {
#include "driver/msr-permissions.h"
}

namespace {

// A machine of one processor that reports vendor; nothing else.
std::string VendorMachine(const std::string& vendor)
{
    // The vendor line sets the string that picks the driver's MSR table at load, as the next tests
    // show.
    return "cpus 1\ncpuid 0 = 0xD 0 0 0\nvendor \"" + vendor + "\"\n";
}

// Adds nothing to DriverTest, which supplies Load, Request, Record and LogCount.
class MsrPermissionsTest : public DriverTest {};

// Each shipped entry must allow reads and forbid writes, and the entry counts are pinned at 44, 41
// and 16, so editing a table means editing its expected count here.
TEST_F(MsrPermissionsTest, ShippedTablesAllowReadsOnly)
{
    struct Table {
        const MsrAccessEntry* entries;
        uint32_t count;
        uint32_t expectedCount;
    };
    for (const Table& t : {Table{amdMsrs, amdMsrsCount, 44}, Table{intelMsrs, intelMsrsCount, 41},
                           Table{viaMsrs, viaMsrsCount, 16}}) {
        EXPECT_EQ(t.count, t.expectedCount);
        for (uint32_t i = 0; i < t.count; i++) {
            EXPECT_NE(t.entries[i].read, 0) << std::hex << t.entries[i].msr;
            EXPECT_EQ(t.entries[i].write, 0) << std::hex << t.entries[i].msr;
        }
    }
}

// Hygon shares the AMD table and both Via strings share the Centaur one, so the bucket counts and
// the allowed register match within each pair.
TEST_F(MsrPermissionsTest, VendorPicksTableAndBucketCount)
{
    struct Case {
        const char* vendor;
        uint32_t buckets;
        uint32_t allowedMsr;
    };
    const Case cases[] = {
        {"AuthenticAMD", 693, 0xC0010293}, {"HygonGenuine", 693, 0xC0010293},
        {"GenuineIntel", 1681, 0x19C},     {"CentaurHauls", 1060, 0x1423},
        {"VIA VIA VIA ", 1060, 0x1423},
    };
    for (const Case& c : cases) {
        Load(VendorMachine(c.vendor));
        EXPECT_EQ(MsrHashBucketCount(), c.buckets) << c.vendor;
        EXPECT_EQ(IsMsrAccessAllowed(c.allowedMsr, MSR_ACCESS_READ), 1) << c.vendor;
    }
}

// An unknown vendor builds no table: the bucket count stays 0 and every lookup is denied, index 0
// included.
TEST_F(MsrPermissionsTest, VendorOutsideTheFamiliesDeniesEverything)
{
    Load(VendorMachine("CyrixInstead"));
    EXPECT_EQ(MsrHashBucketCount(), 0u);
    for (uint32_t msr : {0x1Bu, 0x19Cu, 0xC0010293u, 0x1423u, 0u})
        EXPECT_EQ(IsMsrAccessAllowed(msr, MSR_ACCESS_READ), 0) << std::hex << msr;
}

// A read case with both flags set is still allowed, so only the read bit has to match.
TEST_F(MsrPermissionsTest, LookupsPerVendor)
{
    struct Case {
        const char* vendor;
        uint32_t msr;
        uint32_t flags;
        int allowed;
        const char* why;
    };
    const Case cases[] = {
        {"GenuineIntel", 0x19C, MSR_ACCESS_READ, 1, "on the Intel list"},
        {"GenuineIntel", 0x19D, MSR_ACCESS_READ, 0, "next to an Intel entry"},
        {"GenuineIntel", 0x19C, MSR_ACCESS_WRITE, 0, "writes are never allowed"},
        {"GenuineIntel", 0x1A0, MSR_ACCESS_WRITE, 0, "writes are never allowed"},
        {"GenuineIntel", 0x19C, MSR_ACCESS_READ | MSR_ACCESS_WRITE, 1, "read bit suffices"},
        {"GenuineIntel", 0x119C, MSR_ACCESS_READ, 0, "same bucket, other index"},
        {"AuthenticAMD", 0xE7, MSR_ACCESS_READ, 1, "shares a bucket with 0xC00000E7"},
        {"AuthenticAMD", 0xC00000E7, MSR_ACCESS_READ, 1, "chained behind 0xE7"},
        {"AuthenticAMD", 0xC00000E8, MSR_ACCESS_READ, 1, "chained behind 0xE8"},
        {"AuthenticAMD", 0x1E7, MSR_ACCESS_READ, 0, "same bucket, not listed"},
        {"AuthenticAMD", 0x2B5, MSR_ACCESS_READ, 0, "beyond the highest bucket"},
        {"AuthenticAMD", 0xC0010FFF, MSR_ACCESS_READ, 0, "far beyond the highest bucket"},
        {"AuthenticAMD", 0xC0010293, MSR_ACCESS_WRITE, 0, "writes are never allowed"},
        {"AuthenticAMD", 0x19C, MSR_ACCESS_READ, 0, "an Intel register"},
        {"CentaurHauls", 0x110A, MSR_ACCESS_READ, 1, "chained behind 0x10A"},
        {"CentaurHauls", 0x1147, MSR_ACCESS_READ, 1, "chained behind 0x147"},
        {"CentaurHauls", 0x1423, MSR_ACCESS_WRITE, 0, "writes are never allowed"},
    };
    // Remembers the vendor last loaded, so the machine is reloaded only when the vendor changes;
    // keeping each vendor's cases together avoids needless reloads.
    std::string loaded;
    for (const Case& c : cases) {
        if (loaded != c.vendor) {
            Load(VendorMachine(c.vendor));
            loaded = c.vendor;
        }
        EXPECT_EQ(IsMsrAccessAllowed(c.msr, c.flags), c.allowed)
            << c.vendor << " 0x" << std::hex << c.msr << ": " << c.why;
    }
}

// Starts from an unknown vendor, so no table exists before this one is built.
TEST_F(MsrPermissionsTest, LaterDuplicateReplacesEarlierAndChainsHoldEveryEntry)
{
    Load(VendorMachine("CyrixInstead"));
    const MsrAccessEntry table[] = {
        {0x10, 1, 0}, {0x1010, 1, 0}, {0x2010, 0, 0}, {0x1010, 0, 1}, {0x10, 0, 0}, {0x20, 1, 0},
    };
    // The stored items are the caller's own entries (getItem returns &table[i]), so this array
    // must outlive the hash table; it is freed at the end of the test, while the array is still in
    // scope.
    ASSERT_EQ(CreateMsrHashTable(table, 6), 0);
    // The count follows the highest bucket reached: the largest low index here is 0x20, giving
    // 0x21.
    EXPECT_EQ(MsrHashBucketCount(), 0x21u);
    // Index 0x10 appears twice and the entry at position 4 replaces the one at position 0, while
    // 0x1010 and 0x2010 stay chained in the same bucket.
    EXPECT_EQ(getItem(0x10), &table[4]);
    EXPECT_EQ(getItem(0x1010), &table[3]);
    EXPECT_EQ(getItem(0x2010), &table[2]);
    EXPECT_EQ(getItem(0x20), &table[5]);
    EXPECT_EQ(getItem(0x3010), nullptr);
    EXPECT_EQ(getItem(0x21), nullptr);
    // 0x1010's replacing entry allows writes only, so its flags, not the earlier entry's, decide
    // the answer.
    EXPECT_EQ(IsMsrAccessAllowed(0x1010, MSR_ACCESS_WRITE), 1);
    EXPECT_EQ(IsMsrAccessAllowed(0x1010, MSR_ACCESS_READ), 0);
    FreeMsrHashTable();
    // After freeing, lookups find nothing and the count drops to 0.
    EXPECT_EQ(getItem(0x20), nullptr);
    EXPECT_EQ(MsrHashBucketCount(), 0u);
}

// Entries that land only in bucket zero build no table, yet creation still reports success.
TEST_F(MsrPermissionsTest, TableOnlyInBucketZeroBuildsNothing)
{
    Load(VendorMachine("CyrixInstead"));
    const MsrAccessEntry table[] = {{0x1000, 1, 0}, {0x2000, 1, 0}};
    EXPECT_EQ(CreateMsrHashTable(table, 2), 0);
    EXPECT_EQ(MsrHashBucketCount(), 0u);
    EXPECT_EQ(IsMsrAccessAllowed(0x1000, MSR_ACCESS_READ), 0);
}

// passFirst lets that many allocations succeed before one fails, so each case fails a different
// step of the AMD build.
TEST_F(MsrPermissionsTest, AllocationFailureAtLoadDeniesEverythingWithoutLeaking)
{
    struct Case {
        unsigned passFirst;
        const char* what;
    };
    // AMD needs the bucket array and two chain nodes (0xC00000E7, 0xC00000E8).
    for (const Case& c : {Case{0, "bucket array"}, Case{1, "first chain node"}, Case{2, "second chain node"}}) {
        Load(VendorMachine("CyrixInstead"));
        // Taken after the reload, so the check below counts only what the failed build left
        // behind.
        const int64_t before = sim::OutstandingAllocations();
        sim::ClearLog();
        sim::InjectFault(sim::Fault::Kmalloc, c.passFirst);
        EXPECT_EQ(CreateMsrHashTable(amdMsrs, amdMsrsCount), static_cast<int>(PELMIX_ENOMEM)) << c.what;
        // Cleared at once, so the checks and the next iteration's Load allocate normally.
        sim::ClearFaults();
        EXPECT_EQ(MsrHashBucketCount(), 0u) << c.what;
        EXPECT_EQ(IsMsrAccessAllowed(0x1B, MSR_ACCESS_READ), 0) << c.what;
        EXPECT_EQ(sim::OutstandingAllocations(), before) << c.what;
        // A failed build must leave no partial table, free everything it took, and log the denial
        // exactly once.
        EXPECT_EQ(LogCount("every MSR request is denied"), 1) << c.what;
    }
}

// 0x19D is not on the Intel list; the record keeps its index, and the one log line prints it as
// eight hex digits.
TEST_F(MsrPermissionsTest, DeniedReadRequestLogsOnceAndAnswersAccessDenied)
{
    Load("intel-desktop");
    auto record = Record({0x19D, 0});
    sim::ClearLog();
    EXPECT_EQ(Request(PELMIX_IOCTL_READ_MSR, record.data()), PELMIX_ACCESS_DENIED);
    EXPECT_EQ(U32At(record, 0), 0x19Du) << "nothing copied back";
    ASSERT_EQ(sim::LogLines().size(), 1u);
    EXPECT_EQ(sim::LogLines()[0], "pelmix: ReadMSR 0x0000019D ACCESS DENIED");
}

// 0x1A0 is an Intel register, yet a write is still denied, and the log names the index.
TEST_F(MsrPermissionsTest, DeniedWriteRequestLogsTheIndex)
{
    Load("intel-desktop");
    uint64_t record[2] = {0x1A0, 0x850089};
    sim::ClearLog();
    EXPECT_EQ(Request(PELMIX_IOCTL_WRITE_MSR, record), PELMIX_ACCESS_DENIED);
    ASSERT_EQ(sim::LogLines().size(), 1u);
    EXPECT_EQ(sim::LogLines()[0], "pelmix: WriteMSR 0x000001A0 ACCESS DENIED");
}

// Processors 0 and 1 hold different values, so the answer shows the request read the register of
// the thread's current processor, 1.
TEST_F(MsrPermissionsTest, AllowedReadRequestAnswersTheRegisterOfTheCurrentCpu)
{
    Load("intel-desktop");
    ASSERT_TRUE(sim::SetMsr(1, 0x1A2, 0x00640A00));
    ASSERT_TRUE(sim::SetMsr(0, 0x1A2, 0x00550A00));
    sim::SetCurrentCpu(1);
    auto record = Record({0x1A2, 0});
    EXPECT_EQ(Request(PELMIX_IOCTL_READ_MSR, record.data()), PELMIX_SUCCESS);
    EXPECT_EQ(U64At(record, 0), 0x00640A00u);
}

}  // namespace
