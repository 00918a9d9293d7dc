/*
 * Tests CSysInfo's per-processor load, read from a stat file whose path goes to the constructor.
 * Each Update reads the file. GetLoad(n) gives processor n's busy share of the time since the
 * previous sample, in thousandths of a percent, so 100000 is fully busy. The fixture rewrites a
 * temporary file before each Update; separate tests use a missing path and this machine's own
 * accounting.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/sys_info.h"

namespace {

// A /proc/stat stand-in that a test rewrites between samples.
class StatFile {
public:
    StatFile() {
        // mkstemp replaces the XXXXXX with a unique suffix and creates the file. Only the name is
        // kept, and Write truncates and refills it for each sample.
        char pattern[] = "/tmp/ardentis-proc-stat-XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd >= 0) {
            close(fd);
        }
        path_ = pattern;
    }
    ~StatFile() { unlink(path_.c_str()); }
    void Write(const std::string& text) const { std::ofstream(path_, std::ios::trunc) << text; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

class SysInfoTest : public ::testing::Test {
protected:
    // Writes a sample and lets the sampler take it.
    void Sample(const std::string& text) {
        file.Write(text);
        sysInfo.Update();
    }

    StatFile file;
    // Declared after file, so the file exists and its path is set before CSysInfo is built.
    CSysInfo sysInfo{file.path()};
};

TEST_F(SysInfoTest, LoadIsTheBusyShareOfTheTimeSinceTheLastSample) {
    Sample("cpu  100 0 0 100\ncpu0 50 0 0 50\ncpu1 50 0 0 50\n");
    EXPECT_TRUE(sysInfo.IsAvailable());
    EXPECT_EQ(0u, sysInfo.GetLoad(0)) << "the first update compares two identical samples";
    Sample("cpu  225 0 0 175\ncpu0 75 0 0 125\ncpu1 150 0 0 50\n");
    // cpu0 moved 25 busy of 100 total jiffies (75-50, 200-100), which is 25%; cpu1 moved 100 busy
    // of 100, which is 100%.
    EXPECT_EQ(25000u, sysInfo.GetLoad(0));
    EXPECT_EQ(100000u, sysInfo.GetLoad(1)) << "the last processor";
    EXPECT_EQ(0u, sysInfo.GetLoad(2)) << "one past the last processor";
    EXPECT_EQ(0u, sysInfo.GetLoad(UINT32_MAX)) << "must not wrap around to the aggregate line";
}

TEST_F(SysInfoTest, ProcessorWhoseTimeDidNotAdvanceKeepsItsLoad) {
    Sample("cpu0 0 0 0 0\ncpu1 0 0 0 0\n");
    Sample("cpu0 40 0 0 60\ncpu1 10 0 0 90\n");
    ASSERT_EQ(40000u, sysInfo.GetLoad(0));
    // cpu0's line is unchanged, so its total did not advance and its previous 40% stays. cpu1
    // moved 10 busy of 100 total, which is 10%.
    Sample("cpu0 40 0 0 60\ncpu1 20 0 0 180\n");
    EXPECT_EQ(40000u, sysInfo.GetLoad(0));
    EXPECT_EQ(10000u, sysInfo.GetLoad(1));
}

TEST_F(SysInfoTest, OldKernelsWithFourColumnsAndGuestTimeAreCounted) {
    Sample("cpu0 0 0 0 0\ncpu1 0 0 0 0 0 0 0 0 0 0\n");
    // cpu0: user nice system idle only. cpu1: 30 guest and 20 guest_nice jiffies are busy time.
    Sample("cpu0 10 10 10 70\ncpu1 10 0 0 40 0 0 0 0 30 20\n");
    // cpu0 has 30 busy of 100 total, or 30%. cpu1 has user 10 plus 50 guest jiffies, 60 busy of
    // 100 total.
    EXPECT_EQ(30000u, sysInfo.GetLoad(0));
    EXPECT_EQ(60000u, sysInfo.GetLoad(1));
}

TEST_F(SysInfoTest, LoadsFollowProcessorsGoingOfflineAndOnline) {
    Sample("cpu0 0 0 0 0\ncpu1 0 0 0 0\ncpu2 0 0 0 0\ncpu3 0 0 0 0\n");
    Sample("cpu0 50 0 0 50\ncpu1 50 0 0 50\ncpu2 50 0 0 50\ncpu3 50 0 0 50\n");
    ASSERT_EQ(50000u, sysInfo.GetLoad(3));

    // Processor 1 goes offline and the last one too: the others keep their own lines.
    Sample("cpu0 60 0 0 140\ncpu2 150 0 0 50\n");
    // cpu0 went from 50/100 to 60/200, 10 busy of 100, or 10%. cpu2 moved 100 busy of 100.
    // Processors without a line read 0.
    EXPECT_EQ(10000u, sysInfo.GetLoad(0));
    EXPECT_EQ(0u, sysInfo.GetLoad(1));
    EXPECT_EQ(100000u, sysInfo.GetLoad(2));
    EXPECT_EQ(0u, sysInfo.GetLoad(3));

    // Both come back: their first interval starts now.
    Sample("cpu0 70 0 0 230\ncpu1 80 0 0 80\ncpu2 150 0 0 150\ncpu3 90 0 0 90\n");
    EXPECT_EQ(0u, sysInfo.GetLoad(1));
    EXPECT_EQ(0u, sysInfo.GetLoad(3));
    Sample("cpu0 70 0 0 230\ncpu1 100 0 0 140\ncpu2 150 0 0 150\ncpu3 95 0 0 185\n");
    // cpu1 went from 80/160 to 100/240, 20 busy of 80, or 25%. cpu3 went from 90/180 to 95/280, 5
    // busy of 100, or 5%.
    EXPECT_EQ(25000u, sysInfo.GetLoad(1));
    EXPECT_EQ(5000u, sysInfo.GetLoad(3));
}

TEST(SysInfoMissingFileTest, EveryLoadIsZero) {
    // Repeated updates against a missing file still leave every load at 0.
    CSysInfo sysInfo("/nonexistent/ardentis/stat");
    EXPECT_FALSE(sysInfo.IsAvailable());
    sysInfo.Update();
    sysInfo.Update();
    EXPECT_EQ(0u, sysInfo.GetLoad(0));
}

TEST(SysInfoRealTest, ReadsThisMachinesAccounting) {
    CSysInfo sysInfo;
    ASSERT_TRUE(sysInfo.IsAvailable());
    sysInfo.Update();
    usleep(20000);
    sysInfo.Update();
    // The real load is unknown, so only its range is checked.
    EXPECT_LE(sysInfo.GetLoad(0), 100000u);
}

}  // namespace
