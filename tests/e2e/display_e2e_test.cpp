// The monitor as a user meets it: the real binary on simulated machines in a tmux terminal.
#include "e2e_monitor.h"
#include "support/tmux_session.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

using e2e::ColumnOf;
using e2e::FirstRowHas;
using e2e::Env;
using e2e::IsBottomBorder;
using e2e::Monitor;
using e2e::ShowsBoxes;

const std::string kThermalMachine = e2e::kSource + "/tests/e2e/machines/thermal-states.machine";


TEST(MonitorOnScreen, BoxesLabelsAndColumnsAt80Columns) {
    TmuxSession tmux(Monitor("intel-desktop"), 80, 30, Env("C.UTF-8"));
    ASSERT_TRUE(tmux.WaitFor(ShowsBoxes)) << tmux.Screen();
    const auto rows = tmux.Capture();
    ASSERT_GE(rows.size(), 20u);
    EXPECT_EQ(ColumnOf(rows[0], "Processor Information"), 1u);
    EXPECT_EQ(ColumnOf(rows[4], "Eff. clock :"), 40u);
    EXPECT_TRUE(IsBottomBorder(rows[7])) << rows[7];  // the information box has 8 rows
    EXPECT_EQ(ColumnOf(rows[8], "Processor #0: Temperature Readings"), 1u);
    EXPECT_EQ(ColumnOf(rows[9], "Power      :"), 1u);
    EXPECT_EQ(ColumnOf(rows[10], "Tj. Max    :"), 1u);
    EXPECT_EQ(ColumnOf(rows[10], " Min."), 32u);
    EXPECT_EQ(ColumnOf(rows[10], " Max."), 44u);
    EXPECT_EQ(ColumnOf(rows[10], " Avg."), 56u);
    EXPECT_EQ(ColumnOf(rows[10], " Load"), 68u);
    for (int core = 0; core < 8; ++core) {
        EXPECT_EQ(ColumnOf(rows[11 + core], "Core #" + std::to_string(core) + " Tem:"), 1u) << core;
    }
    EXPECT_TRUE(IsBottomBorder(rows[19])) << rows[19];  // 8 cores + power + header + frame = 12 rows
    EXPECT_NE(rows[11].find("\u00B0C"), std::string::npos) << rows[11];
    tmux.SendKeys("q");
    EXPECT_EQ(tmux.WaitForExit(), 0);
}

TEST(MonitorOnScreen, ValuesChangeFromSecondToSecond) {
    TmuxSession tmux(Monitor("intel-desktop"), 80, 30, Env("C.UTF-8"));
    ASSERT_TRUE(tmux.WaitFor(ShowsBoxes)) << tmux.Screen();
    auto lines = [&] {
        const auto rows = tmux.Capture();
        return std::vector<std::string>(rows.begin() + 9, rows.begin() + 19);
    };
    const auto first = lines();
    EXPECT_TRUE(tmux.WaitFor([&](const std::string&) { return lines() != first; }, 10));
    tmux.SendKeys("q");
    EXPECT_EQ(tmux.WaitForExit(), 0);
}

TEST(MonitorOnScreen, CriticalCoreIsRedWithMarkerAndThrottlingCoreYellow) {
    TmuxSession tmux(Monitor(kThermalMachine), 80, 24, Env("C.UTF-8"));
    ASSERT_TRUE(tmux.WaitFor(ShowsBoxes)) << tmux.Screen();
    const auto rows = tmux.Capture(true);
    std::string core2, core3;
    for (const auto& row : rows) {
        if (row.find("Core #2 Tem:") != std::string::npos) core2 = row;
        if (row.find("Core #3 Tem:") != std::string::npos) core3 = row;
    }
    EXPECT_TRUE(std::regex_search(core2, std::regex("\x1b\\[31m 100\u00B0C \\(!\\) "))) << core2;
    EXPECT_TRUE(std::regex_search(core3, std::regex("\x1b\\[33m 97\u00B0C "))) << core3;
    EXPECT_EQ(core3.find("(!)"), std::string::npos) << core3;
    tmux.SendKeys("q");
    EXPECT_EQ(tmux.WaitForExit(), 0);
}

TEST(MonitorOnScreen, ScrollingStopsAtBothEndsAndAResizeMovesTowardTheTop) {
    // 8 rows of information box and 12 of package box on a 12-row terminal.
    TmuxSession tmux(Monitor("intel-desktop"), 80, 12, Env("C.UTF-8"));
    ASSERT_TRUE(tmux.WaitForText("Processor Information")) << tmux.Screen();
    for (int i = 0; i < 15; ++i) tmux.SendKeys("Down");
    ASSERT_TRUE(tmux.WaitFor([](const std::string& s) { return FirstRowHas(s, "Processor #0"); }))
        << tmux.Screen();  // content row 8 is the first visible row: offset 12 - 20
    tmux.Resize(80, 15);  // grew by 3: the content moves down by 3
    EXPECT_TRUE(tmux.WaitFor([](const std::string& s) { return FirstRowHas(s, "Revision"); }))
        << tmux.Screen();  // content row 5 is now the first visible row
    for (int i = 0; i < 15; ++i) tmux.SendKeys("Up");
    EXPECT_TRUE(tmux.WaitFor([](const std::string& s) { return FirstRowHas(s, "Processor Information"); }))
        << tmux.Screen();
    tmux.SendKeys("q");
    EXPECT_EQ(tmux.WaitForExit(), 0);
}

TEST(MonitorOnScreen, TwoSocketMachineShowsEachPackageWithItsOwnCores) {
    // xeon-2s: 2 x 16 cores / 32 threads. Each box lists the 16 cores of its own socket,
    // numbered from 0, with the socket's own power and loads (socket 0 runs 8 cores at 60 %,
    // socket 1 one thread at 95 %).
    TmuxSession tmux(Monitor("xeon-2s"), 100, 90, Env("C.UTF-8"));
    ASSERT_TRUE(tmux.WaitFor([](const std::string& s) {
        return s.find("Processor #1: Temperature Readings") != std::string::npos &&
               s.rfind("Core #15 Te:") > s.find("Processor #1");  // labels are cut after 11 characters
    }, 60)) << tmux.Screen();
    const std::string first = tmux.Screen();
    std::vector<std::vector<std::string>> boxes;  // the core rows of each box
    std::vector<std::string> power;
    for (const std::string& row : tmux.Capture()) {
        if (row.find("Temperature Readings") != std::string::npos) boxes.emplace_back();
        if (boxes.empty()) continue;
        if (row.find("Core #") != std::string::npos) boxes.back().push_back(row);
        if (row.find("Power      :") != std::string::npos) power.push_back(row);
    }
    ASSERT_EQ(boxes.size(), 2u) << first;
    for (const auto& rows : boxes) {
        ASSERT_EQ(rows.size(), 16u) << first;
        EXPECT_NE(rows.front().find("Core #0 Tem:"), std::string::npos) << rows.front();
        EXPECT_NE(rows.back().find("Core #15 Te:"), std::string::npos) << rows.back();
    }
    EXPECT_EQ(first.find("Core #16"), std::string::npos) << first;
    EXPECT_NE(boxes[0], boxes[1]) << first;
    ASSERT_EQ(power.size(), 2u) << first;
    EXPECT_NE(power[0], power[1]) << first;
    EXPECT_TRUE(tmux.WaitFor([&](const std::string& s) { return s != first; }, 15));  // light passes run
    tmux.SendKeys("q");
    EXPECT_EQ(tmux.WaitForExit(20), 0);
}

TEST(MonitorOnScreen, ViaFrequencyIsTheBusClockTimesTheRegisterMultiplier) {
    // The multiplier comes from the performance status the processor reports, never from the
    // time-stamp counter of whatever machine runs the simulation.
    struct Case {
        const char* machine;
        double busMhz;
        double multiplier;
        double tolerance;  // of the bus clock, as a fraction
    } cases[] = {
        {"via-c7m", 100.0, 15.0, 0.01},     // C7-M 1.5 GHz (Esther): CPUID 0xC0000002 ebx 0x0F13
        {"via-nano-x2", 200.0, 8.0, 0.01},  // Nano X2 L4350: CPUID 0xC0000004 ebx 0x105F, half steps
        // C3 1.0 GHz (Nehemiah): no local APIC to time the bus with, so the bus clock is the
        // processor clock measured once against the PM timer over 1.4 ms, divided by the
        // multiplier of MSR 0x2A (7.5). On the simulated machine every counter read is a trap
        // into the simulation, so the measurement is only roughly right (about 1 % off
        // normally, 11 % under the sanitizers); what matters here is a clock at all.
        {"via-c3-nehemiah", 133.34, 7.5, 0.3},
    };
    const std::regex frequency("Frequency  : ([0-9.]+)MHz \\(([0-9.]+) x ([0-9.]+)\\)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        TmuxSession tmux(Monitor(c.machine), 100, 24, Env("C.UTF-8"));
        ASSERT_TRUE(tmux.WaitFor([&](const std::string& screen) { return std::regex_search(screen, frequency); }))
            << tmux.Screen();
        std::string row;
        for (const auto& r : tmux.Capture()) {
            if (r.find("Frequency  :") != std::string::npos) row = r;
        }
        std::smatch match;
        ASSERT_TRUE(std::regex_search(row, match, frequency)) << row;
        EXPECT_NEAR(std::stod(match[2]), c.busMhz, c.busMhz * c.tolerance) << row;
        EXPECT_DOUBLE_EQ(std::stod(match[3]), c.multiplier) << row;
        EXPECT_NEAR(std::stod(match[1]), c.busMhz * c.multiplier, c.busMhz * c.multiplier * c.tolerance) << row;
        tmux.SendKeys("q");
        EXPECT_EQ(tmux.WaitForExit(), 0);
    }
}

TEST(MonitorOnScreen, TerminalWithoutColoursStillRunsAndQuits) {
    TmuxSession tmux(Monitor("intel-desktop"), 80, 30, Env("C.UTF-8", "vt100"));
    ASSERT_TRUE(tmux.WaitFor(ShowsBoxes)) << tmux.Screen();
    tmux.SendKeys("x");
    tmux.SendKeys("q");
    EXPECT_EQ(tmux.WaitForExit(), 0);
}

TEST(MonitorOnScreen, NonUtf8TerminalGetsNoGarbage) {
    TmuxSession tmux(Monitor("intel-desktop"), 80, 30, Env("C"));
    ASSERT_TRUE(tmux.WaitFor(ShowsBoxes)) << tmux.Screen();
    const auto rows = tmux.Capture();
    EXPECT_NE(rows[11].find("C "), std::string::npos) << rows[11];
    for (const auto& row : rows) {
        for (size_t i = 1; i + 1 < row.size(); ++i) {
            // the frame may be drawn with line-drawing characters; temperatures carry no bytes above ASCII
            if (row.compare(i, 5, " Tem:") == 0) {
                const std::string values = row.substr(i + 5, 60);
                for (unsigned char c : values) EXPECT_LT(c, 0x80) << row;
            }
        }
    }
    tmux.SendKeys("q");
    EXPECT_EQ(tmux.WaitForExit(), 0);
}

}  // namespace
