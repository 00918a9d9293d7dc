/*
 * Tests ReadCpuTimeSamples, which turns /proc/stat text into one CpuTimeSample per slot. Slot 0 is
 * the aggregate cpu line and slot n+1 is cpuN. Slots of processors with no line stay unlisted. The
 * cases fix how columns are split into busy, idle and total and which lines are skipped.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/proc_stat_parser.h"

namespace {

std::vector<CpuTimeSample> Parse(const std::string& text) {
    std::istringstream in(text);
    return ReadCpuTimeSamples(in);
}

TEST(ProcStatParserTest, SplitsEachLineIntoBusyIdleAndTotal) {
    const struct {
        const char* what;
        const char* line;
        uint64_t busy;
        uint64_t idle;
        uint64_t total;
    } cases[] = {
        {"current kernels: ten columns, guest time counted as busy", "cpu0 1 2 3 4 5 6 7 8 9 10", 46, 9, 55},
        {"old kernels: four columns, the missing ones count as 0", "cpu0 10 20 30 40", 60, 40, 100},
        {"columns beyond the tenth are not read", "cpu0 1 1 1 1 1 1 1 1 1 1 1000", 8, 2, 10},
        {"counters beyond 32 bits after a long uptime", "cpu0 5000000000 0 0 4000000000", 5000000000, 4000000000,
         9000000000},
        {"reading stops at the first column that is no number", "cpu0 7 x 9 9", 7, 0, 7},
        {"a label alone", "cpu0", 0, 0, 0},
    };
    // For columns 1 to 10, idle is the fourth and fifth columns (4+5=9), total is all ten (55) and
    // busy is the rest (46). Parsing stops at the first non-number, so "7 x 9 9" counts only the
    // 7.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto samples = Parse(c.line);
        // Even a lone cpu0 line yields two slots, with the aggregate slot unlisted.
        ASSERT_EQ(2u, samples.size());
        EXPECT_FALSE(samples[0].listed);
        EXPECT_TRUE(samples[1].listed);
        EXPECT_EQ(c.busy, samples[1].busy);
        EXPECT_EQ(c.idle, samples[1].idle);
        EXPECT_EQ(c.total, samples[1].total);
    }
}

TEST(ProcStatParserTest, PlacesEachLineByItsProcessorNumber) {
    // cpufreq, the oversized processor number and the indented cpu3 line are all skipped, so four
    // slots remain. cpu2 lands in slot 3, and cpu1's slot stays unlisted.
    const auto samples = Parse(
        "cpu  30 0 0 30\n"
        "cpu0 10 0 0 10\n"
        "cpu2 20 0 0 20\n"
        "intr 12345 0 0\n"
        "ctxt 999\n"
        "cpufreq 1 2 3 4\n"
        "cpu99999999999 1 1 1 1\n"
        " cpu3 1 1 1 1\n");
    ASSERT_EQ(4u, samples.size());
    EXPECT_EQ(30u, samples[0].busy);
    EXPECT_EQ(10u, samples[1].busy);
    EXPECT_FALSE(samples[2].listed) << "processor 1 is offline";
    EXPECT_TRUE(samples[3].listed);
    EXPECT_EQ(20u, samples[3].busy);
}

TEST(ProcStatParserTest, NoCpuLinesGiveNoSamples) {
    // Without any cpu line, not even the aggregate slot exists.
    EXPECT_TRUE(Parse("").empty());
    EXPECT_TRUE(Parse("intr 1 2 3\nbtime 1700000000\n").empty());
}

}  // namespace
