// AMD processors from the K5 to family 16h as a user meets them: the real binary on the
// simulated machines in tmux at 80x24. The information box names the processor from the
// identification tables; a K10-style package (families 10h to 16h) has one line per die, the K8
// and older ones one line per core.
#include "e2e_monitor.h"
#include "support/tmux_session.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

using namespace e2e;

struct Screen {
    const char* machine;
    const char* model;     // row 1, after "Model      : "
    const char* revision;  // row 5
    const char* node;      // row 5, right half
    const char* tdp;       // row 6, right half; empty: none
    const char* limit;     // the header's label; empty: no limit
    std::vector<std::string> lines;  // the temperature lines' labels, from row 10 on
    const char* reading = "\u00B0C";  // what the lines show: a temperature, or " N/A" without a sensor
};

const Screen kScreens[] = {
    // The K6-2 has no thermal sensor.
    {"amd-k6-2", "AMD-K6(tm) 3D processor (Chomper XT)", "A0", "250 nm", "", "", {"Core #0 Tem:"}, " N/A"},
    {"amd-athlon64-venice", "AMD Athlon 64 3200+ (Venice)", "DH-E6", "90 nm", "", "", {"Core Temper:"}},
    {"amd-athlon64-x2-windsor", "AMD Athlon 64 X2 6000+ (Windsor)", "JH-F3", "90 nm", "", "",
     {"Core #0 Tem:", "Core #1 Tem:"}},
    {"amd-phenom-ii-x6", "AMD Phenom II X6 1090T (Thuban)", "PH-E0", "45 nm", "124.8 Watts", "TCase Max  :",
     {"Tctl #0 Tem:"}},
    {"amd-magny-cours", "AMD Opteron 6174 (Magny-Cours)", "HY-D1", "45 nm", "115.0 Watts", "TCase Max  :",
     {"Tctl #0 Tem:", "Tctl #1 Tem:"}},
    {"amd-zacate", "AMD E-350 (Zacate)", "ON-B0", "40 nm", "18.0 Watts", "TCase Max  :", {"Tctl #0 Tem:"}},
    {"carrizo-laptop", "AMD A10-8700P (Carrizo)", "CZ-A1", "28 nm", "15.0 Watts", "TCase Max  :",
     {"Tctl Temper:"}},
};

class PreZenOnScreen : public testing::TestWithParam<Screen> {};

TEST_P(PreZenOnScreen, InformationBoxAndOneLinePerCoreOrDie) {
    const Screen& expected = GetParam();
    TmuxSession tmux(Monitor(expected.machine), 80, 24, Env("C.UTF-8"));
    ASSERT_TRUE(tmux.WaitFor([&](const std::string& s) {
        return s.find("Processor #0: Temperature Readings") != std::string::npos && s.find(expected.reading) != std::string::npos;
    })) << tmux.Screen();
    const auto rows = tmux.Capture();
    ASSERT_EQ(rows.size(), 24u);
    EXPECT_EQ(ColumnOf(rows[1], std::string("Model      : ") + expected.model), 1u) << rows[1];
    EXPECT_EQ(ColumnOf(rows[5], std::string("Revision   : ") + expected.revision), 1u) << rows[5];
    EXPECT_NE(ColumnOf(rows[5], std::string("Lithography: ") + expected.node), std::string::npos) << rows[5];
    if (*expected.tdp != '\0') {
        EXPECT_NE(ColumnOf(rows[6], std::string("TDP        : ") + expected.tdp), std::string::npos) << rows[6];
    }
    EXPECT_EQ(ColumnOf(rows[8], "Processor #0: Temperature Readings"), 1u) << rows[8];
    if (*expected.limit != '\0') {
        EXPECT_EQ(ColumnOf(rows[9], expected.limit), 1u) << rows[9];
    } else {
        EXPECT_EQ(TextAt(rows[9], 1, 12), std::string(12, ' ')) << rows[9];
    }
    EXPECT_EQ(ColumnOf(rows[9], " Load"), kLoadColumn80) << rows[9];
    for (size_t i = 0; i < expected.lines.size(); ++i) {
        const std::string& row = rows[10 + i];
        EXPECT_EQ(ColumnOf(row, expected.lines[i]), 1u) << row;
        EXPECT_NE(ColumnOf(row, expected.reading), std::string::npos) << row;
        EXPECT_GT(ColumnOf(row, "%"), kLoadColumn80) << row;
    }
    EXPECT_TRUE(IsBottomBorder(rows[10 + expected.lines.size()])) << rows[10 + expected.lines.size()];
    tmux.SendKeys("q");
    EXPECT_EQ(tmux.WaitForExit(20), 0);
}

INSTANTIATE_TEST_SUITE_P(Machines, PreZenOnScreen, testing::ValuesIn(kScreens),
                         [](const testing::TestParamInfo<Screen>& info) { return TestNameOf(info.param.machine); });

TEST(PreZenLiveOnScreen, DieAndCoreTemperaturesChangeFromSecondToSecond) {
    for (const char* machine : {"amd-athlon64-x2-windsor", "amd-magny-cours"}) {
        TmuxSession tmux(Monitor(machine), 80, 24, Env("C.UTF-8"));
        ASSERT_TRUE(tmux.WaitFor(ShowsPackageBox)) << tmux.Screen();
        auto lines = [&] {
            const auto rows = tmux.Capture();
            return std::vector<std::string>(rows.begin() + 10, rows.begin() + 12);
        };
        const auto first = lines();
        EXPECT_TRUE(tmux.WaitFor([&](const std::string&) { return lines() != first; }, 10)) << machine;
        tmux.SendKeys("q");
        EXPECT_EQ(tmux.WaitForExit(20), 0);
    }
}

}  // namespace
