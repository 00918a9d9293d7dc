// Machines without some sensor or clock, as a user meets them: the real binary in tmux. What the
// processor does not have is shown as not available, never as a reading of 0 ("0°C",
// "0.00MHz"), and a box draws no row that has nothing to show.
#include "e2e_monitor.h"
#include "machine_variant.h"
#include "support/tmux_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace e2e;

struct Absent {
    const char* machine;
    const char* extraLines;  // added to the machine's description; empty: the machine as it is
    const char* line;        // a temperature line that shows "N/A"
};

const Absent kAbsent[] = {
    // No digital thermal sensor and no ACPI zone; no multiplier: the clock measured at start-up.
    {"pentium4-northwood", "", "Core #0 TjM:"},
    {"intel-486dx4", "", "Core #0 TjM:"},
    {"amd-k5", "", "Core #0 Tem:"},
    {"amd-k6-2", "", "Core #0 Tem:"},
    {"amd-athlon-xp-barton", "", "Core #0 Tem:"},
    {"via-c3-nehemiah", "", "Core #0 TjM:"},
    {"qemu-nehalem-guest", "", "Core #0 TjM:"},
    // A first Zen whose thermal register is absent: its Tdie and Tctl lines.
    {"ryzen7-1800x", "node 0 smn 0x59800 0xFFFFFFFF", "Tdie #0 Tem:"},
    // A Zen 2 without its thermal registers: the node's Tdie stands in the first CCD, and the
    // second CCD, with neither a sensor nor a load of its own, is no row between the cores.
    {"ryzen9-3950x", "node 0 smn 0x59800 0xFFFFFFFF\nnode 0 smn 0x59954 0xFFFFFFFF 0xFFFFFFFF", "Tdie #0 Tem:"},
};

bool IsBlankInsideTheFrame(const std::string& row) {
    return Width(row) >= 2 && TextAt(row, 1, Width(row) - 2).find_first_not_of(' ') == std::string::npos;
}

class AbsentReadings : public testing::TestWithParam<Absent> {};

TEST_P(AbsentReadings, AreNotAvailableNeverZeroAndLeaveNoEmptyRow) {
    const Absent& absent = GetParam();
    std::unique_ptr<MachineVariant> variant;
    std::string machine = absent.machine;
    if (*absent.extraLines != '\0') {
        variant = std::make_unique<MachineVariant>(absent.machine, absent.extraLines);
        machine = variant->Path();
    }
    TmuxSession tmux(Monitor(machine), 80, 60, Env("C.UTF-8"));
    ASSERT_TRUE(tmux.WaitFor([](const std::string& s) { return s.find("Processor #0: Temperature") != std::string::npos; },
                             30))
        << tmux.Screen();
    // Two ticks, so that every field has been written.
    std::this_thread::sleep_for(std::chrono::milliseconds(2200));
    const std::string screen = tmux.Screen();
    const auto rows = tmux.Capture();
    EXPECT_EQ(screen.find(" 0\u00B0C"), std::string::npos) << screen;
    EXPECT_EQ(screen.find(" 0.00MHz"), std::string::npos) << screen;
    const std::string line = RowWith(rows, absent.line);
    ASSERT_FALSE(line.empty()) << screen;
    for (const size_t column : {size_t{13}, size_t{32}, size_t{44}, size_t{56}}) {
        EXPECT_EQ(TextAt(line, column, 4), " N/A") << line;
    }
    // A clock from a multiplier, or else the one measured at start-up.
    const std::string frequency = RowWith(rows, "Frequency  :");
    EXPECT_TRUE(std::regex_search(TextAt(frequency, 13, 30), std::regex(R"(^ [1-9]\d*\.\d\dMHz)"))) << frequency;
    bool inBox = false;
    for (const auto& row : rows) {
        if (row.find("Processor #0: Temperature") != std::string::npos) inBox = true;
        if (inBox && IsBottomBorder(row)) break;
        if (inBox) {
            EXPECT_FALSE(IsBlankInsideTheFrame(row)) << screen;
        }
    }
    tmux.SendKeys("q");
    EXPECT_EQ(tmux.WaitForExit(20), 0);
}

INSTANTIATE_TEST_SUITE_P(Machines, AbsentReadings, testing::ValuesIn(kAbsent),
                         [](const testing::TestParamInfo<Absent>& info) {
                             std::string name = info.param.machine;
                             if (*info.param.extraLines != '\0') name += "_without_thermal_registers";
                             for (char& c : name) {
                                 if (c == '-') c = '_';
                             }
                             return name;
                         });

}  // namespace
