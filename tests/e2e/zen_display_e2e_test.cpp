// Zen packages as a user meets them: the real binary on the simulated AMD machines in tmux,
// with the PM tables, CCD and Tctl/Tdie temperatures of each machine's SMUs.
#include "e2e_monitor.h"
#include "support/tmux_session.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

using namespace e2e;

bool HasLoad(const std::string& row, size_t loadColumn = kLoadColumn80) {
    const size_t percent = ColumnOf(row, "%");
    return percent != std::string::npos && percent > loadColumn;
}

void Quit(TmuxSession& tmux) {
    tmux.SendKeys("q");
    EXPECT_EQ(tmux.WaitForExit(20), 0);
}

TEST(ZenOnScreen, CcdLinesHeadTheirCoresAt80Columns) {
    // Ryzen 9 5900X: Tdie, then CCD 0 with cores 0-5 and CCD 1 with cores 6-11 (two cores fused
    // off in each CCD), each core with its temperature from the PM table and its own load.
    TmuxSession tmux(Monitor("ryzen9-5900x"), 80, 24, Env("C.UTF-8"));
    ASSERT_TRUE(tmux.WaitFor(ShowsPackageBox)) << tmux.Screen();
    const auto rows = tmux.Capture();
    ASSERT_EQ(rows.size(), 24u);
    EXPECT_EQ(ColumnOf(rows[8], "Processor #0: Temperature Readings"), 1u);
    EXPECT_EQ(ColumnOf(rows[9], "Power      :"), 1u);
    EXPECT_EQ(ColumnOf(rows[10], "Tj. Max    :"), 1u);
    EXPECT_EQ(ColumnOf(rows[10], " Load"), kLoadColumn80);
    EXPECT_EQ(ColumnOf(rows[11], "Tdie Temper:"), 1u);
    EXPECT_EQ(ColumnOf(rows[12], "Tccd #0 Tem:"), 1u);
    for (int core = 0; core < 6; ++core) {
        EXPECT_EQ(ColumnOf(rows[13 + core], "  Core #" + std::to_string(core) + " T:"), 1u) << rows[13 + core];
        EXPECT_TRUE(HasLoad(rows[13 + core])) << rows[13 + core];
    }
    EXPECT_EQ(ColumnOf(rows[19], "Tccd #1 Tem:"), 1u);
    EXPECT_EQ(ColumnOf(rows[20], "  Core #6 T:"), 1u);
    // The package-wide and CCD lines carry no load of their own.
    EXPECT_FALSE(HasLoad(rows[11])) << rows[11];
    EXPECT_FALSE(HasLoad(rows[12])) << rows[12];
    EXPECT_FALSE(HasLoad(rows[19])) << rows[19];
    // Power: package, cores (the PM table's per-core sum), no graphics, uncore, no DRAM.
    const std::regex watts(R"(^ \d+\.\dW )");
    EXPECT_TRUE(std::regex_search(TextAt(rows[9], 13, 8), watts)) << rows[9];
    EXPECT_TRUE(std::regex_search(TextAt(rows[9], 32, 8), watts)) << rows[9];
    EXPECT_EQ(TextAt(rows[9], 44, 4), " N/A") << rows[9];
    EXPECT_TRUE(std::regex_search(TextAt(rows[9], 56, 8), watts)) << rows[9];
    EXPECT_EQ(TextAt(rows[9], kLoadColumn80, 4), " N/A") << rows[9];

    // The rest of the box below: scrolled up by the arrow key to its bottom border.
    for (int i = 0; i < 6; ++i) tmux.SendKeys("Down");
    ASSERT_TRUE(tmux.WaitFor([](const std::string& s) { return s.find("  Core #11 :") != std::string::npos; }))
        << tmux.Screen();
    const auto scrolled = tmux.Capture();
    size_t last = 0;
    for (size_t i = 0; i < scrolled.size(); ++i) {
        if (ColumnOf(scrolled[i], "  Core #11 :") == 1) last = i;
    }
    ASSERT_LT(last + 1, scrolled.size());
    EXPECT_TRUE(IsBottomBorder(scrolled[last + 1])) << scrolled[last + 1];
    Quit(tmux);
}

TEST(ZenOnScreen, ValuesChangeFromSecondToSecond) {
    TmuxSession tmux(Monitor("ryzen9-7950x"), 80, 24, Env("C.UTF-8"));
    ASSERT_TRUE(tmux.WaitFor(ShowsPackageBox)) << tmux.Screen();
    auto lines = [&] {
        const auto rows = tmux.Capture();
        return std::vector<std::string>(rows.begin() + 9, rows.end());
    };
    const auto first = lines();
    EXPECT_TRUE(tmux.WaitFor([&](const std::string&) { return lines() != first; }, 10));
    Quit(tmux);
}

TEST(ZenOnScreen, TwoSocketEpycScrollsToTheSecondPackagesLastCore) {
    // Per package: power, header, Tdie, CCDs 0, 3, 8 and 11 with four cores each: 25 rows,
    // below the 8 of the information box.
    TmuxSession tmux(Monitor("epyc-genoa-2s"), 80, 24, Env("C.UTF-8"));
    ASSERT_TRUE(tmux.WaitFor(ShowsPackageBox, 60)) << tmux.Screen();
    EXPECT_NE(tmux.Screen().find("Tccd #3 Tem:"), std::string::npos);
    for (int i = 0; i < 40; ++i) tmux.SendKeys("Down");
    ASSERT_TRUE(tmux.WaitFor([](const std::string& s) {
        return s.find("Tccd #11 Te:") != std::string::npos && s.find("  Core #15 :") != std::string::npos &&
               s.find("Processor #0") == std::string::npos;
    })) << tmux.Screen();
    const auto rows = tmux.Capture();
    // 58 rows in all on a 24-row terminal: the last 24 show rows 34 to 57, the second box from
    // its power line on.
    EXPECT_TRUE(IsBottomBorder(rows[23])) << rows[23];
    EXPECT_EQ(ColumnOf(rows[22], "  Core #15 :"), 1u) << rows[22];
    EXPECT_EQ(ColumnOf(rows[0], "Power      :"), 1u) << rows[0];
    EXPECT_EQ(ColumnOf(rows[1], "Tj. Max    :"), 1u) << rows[1];
    const std::string before = tmux.Screen();
    EXPECT_TRUE(tmux.WaitFor([&](const std::string& s) { return s != before; }, 10));
    Quit(tmux);
}

TEST(ZenOnScreen, TwoSocketEpycWith384ProcessorsShowsBothPackagesWhole) {
    // Two EPYC 9654: per package header, power, Tj. Max, Tdie, twelve CCD lines of eight cores
    // each and the bottom border, 113 rows; both fit below the information box at 260 rows.
    TmuxSession tmux(Monitor("epyc-genoa-9654-2s"), 100, 260, Env("C.UTF-8"));
    ASSERT_TRUE(tmux.WaitFor([](const std::string& s) { return s.find("Processor #1: Temperature") != std::string::npos; },
                             60))
        << tmux.Screen();
    const auto rows = tmux.Capture();
    for (const size_t header : {size_t{8}, size_t{121}}) {
        ASSERT_LT(header + 112, rows.size());
        EXPECT_NE(rows[header].find("Temperature Readings"), std::string::npos) << rows[header];
        EXPECT_EQ(ColumnOf(rows[header + 3], "Tdie Temper:"), 1u) << rows[header + 3];
        for (int ccd = 0; ccd < 12; ++ccd) {
            const std::string& line = rows[header + 4 + 9 * ccd];
            EXPECT_EQ(ColumnOf(line, "Tccd #" + std::to_string(ccd)), 1u) << line;
            for (int k = 0; k < 8; ++k) {
                const int core = ccd * 8 + k;
                const std::string& row = rows[header + 5 + 9 * ccd + k];
                EXPECT_EQ(ColumnOf(row, "  Core #" + std::to_string(core) + (core < 10 ? " T:" : " :")), 1u) << row;
                EXPECT_NE(row.find("\u00B0C"), std::string::npos) << row;
                EXPECT_NE(ColumnOf(row, "%"), std::string::npos) << row;
            }
        }
        EXPECT_TRUE(IsBottomBorder(rows[header + 112])) << rows[header + 112];
    }
    Quit(tmux);
}

TEST(ZenOnScreen, EndShowsTheLastBoxsBottomInOneKeyAndPagesMoveAScreenful) {
    // 384 processors: 8 + 2 x 113 rows of content on a 24-row terminal.
    TmuxSession tmux(Monitor("epyc-genoa-9654-2s"), 80, 24, Env("C.UTF-8"));
    ASSERT_TRUE(tmux.WaitFor(ShowsPackageBox, 60)) << tmux.Screen();
    tmux.SendKeys("End");
    ASSERT_TRUE(tmux.WaitFor([](const std::string& s) { return s.find("  Core #95 :") != std::string::npos; }))
        << tmux.Screen();
    auto rows = tmux.Capture();
    EXPECT_TRUE(IsBottomBorder(rows[23])) << rows[23];
    EXPECT_EQ(ColumnOf(rows[22], "  Core #95 :"), 1u) << rows[22];
    tmux.SendKeys("Home");
    ASSERT_TRUE(tmux.WaitFor([](const std::string& s) { return FirstRowHas(s, "Processor Information"); }))
        << tmux.Screen();
    // A screenful down: the row that was 24th is now at the top, and back up.
    const std::string label = TextAt(tmux.Capture()[8], 1, 34);
    tmux.SendKeys("NPage");
    ASSERT_TRUE(tmux.WaitFor([](const std::string& s) { return !FirstRowHas(s, "Processor Information"); }))
        << tmux.Screen();
    rows = tmux.Capture();
    // Content row 24: the box from row 8, power, header, Tdie, CCD 0 with 8 cores, CCD 1.
    EXPECT_EQ(ColumnOf(rows[0], "  Core #10 :"), 1u) << tmux.Screen();
    tmux.SendKeys("PPage");
    EXPECT_TRUE(tmux.WaitFor([&](const std::string& s) { return FirstRowHas(s, "Processor Information"); }))
        << tmux.Screen();
    EXPECT_EQ(TextAt(tmux.Capture()[8], 1, 34), label);
    Quit(tmux);
}

TEST(ZenOnScreen, UnknownTableLayoutShowsCcdLinesWithLoadAndNoCoreLines) {
    TmuxSession tmux(Monitor("cezanne-unsupported-table"), 80, 24, Env("C.UTF-8"));
    ASSERT_TRUE(tmux.WaitFor(ShowsPackageBox)) << tmux.Screen();
    const auto rows = tmux.Capture();
    const std::string ccd = RowWith(rows, "Tccd #0 Tem:");
    EXPECT_TRUE(HasLoad(ccd)) << tmux.Screen();
    EXPECT_EQ(tmux.Screen().find("  Core #"), std::string::npos) << tmux.Screen();
    EXPECT_NE(RowWith(rows, "Power      :"), "");
    Quit(tmux);
}

TEST(ZenOnScreen, FirstZenShowsTdieWithLoadAndTctlBesideIt) {
    // Ryzen 7 1800X: no PM table; the node's Tdie line carries the load, its Tctl line follows.
    TmuxSession tmux(Monitor("ryzen7-1800x"), 80, 24, Env("C.UTF-8"));
    ASSERT_TRUE(tmux.WaitFor(ShowsPackageBox)) << tmux.Screen();
    const auto rows = tmux.Capture();
    const std::string tdie = RowWith(rows, "Tdie #0 Tem:");
    const std::string tctl = RowWith(rows, "Tctl #0 Tem:");
    EXPECT_TRUE(HasLoad(tdie)) << tmux.Screen();
    EXPECT_FALSE(tctl.empty()) << tmux.Screen();
    EXPECT_FALSE(HasLoad(tctl)) << tctl;
    EXPECT_EQ(tmux.Screen().find("  Core #"), std::string::npos);
    Quit(tmux);
}

TEST(ZenOnScreen, WholeBoxOnALargerTerminal) {
    // Ryzen 9 3950X at 120x50: columns at 48, 66, 84 and 102; Tdie, two CCDs of eight cores:
    // 19 lines, power, header and frame: rows 8 to 30.
    TmuxSession tmux(Monitor("ryzen9-3950x"), 120, 50, Env("C.UTF-8"));
    ASSERT_TRUE(tmux.WaitFor(ShowsPackageBox)) << tmux.Screen();
    const auto rows = tmux.Capture();
    ASSERT_GE(rows.size(), 32u);
    EXPECT_EQ(ColumnOf(rows[10], " Min."), 48u);
    EXPECT_EQ(ColumnOf(rows[10], " Max."), 66u);
    EXPECT_EQ(ColumnOf(rows[10], " Avg."), 84u);
    EXPECT_EQ(ColumnOf(rows[10], " Load"), 102u);
    EXPECT_EQ(ColumnOf(rows[12], "Tccd #0 Tem:"), 1u);
    EXPECT_EQ(ColumnOf(rows[21], "Tccd #1 Tem:"), 1u);
    EXPECT_EQ(ColumnOf(rows[29], "  Core #15 :"), 1u) << rows[29];
    EXPECT_TRUE(HasLoad(rows[29], 102)) << rows[29];
    EXPECT_TRUE(IsBottomBorder(rows[30])) << rows[30];
    Quit(tmux);
}

}  // namespace
