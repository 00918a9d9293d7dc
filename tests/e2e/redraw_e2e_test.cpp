// Every kind of package box after a full redraw: the real binary in tmux, resized to 100x40 and
// back, then scrolled down and up. Every value cell that showed something before shows
// something again: a redraw erases the window, so a line that only rewrites what changed since
// the last tick would leave a steady value (a constant load, an unchanged temperature) blank.
#include "e2e_monitor.h"
#include "support/tmux_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace e2e;

struct Box {
    const char* machine;
    const char* kind;
};

const Box kBoxes[] = {
    {"intel-desktop", "Intel"},
    {"via-nano-x2", "VIA"},
    {"amd-athlon64-x2-windsor", "K8"},
    {"amd-phenom-ii-x6", "K10"},
    {"ryzen7-1800x", "Zen, Tdie and Tctl lines"},
    {"threadripper-1950x", "Zen, a Tdie and Tctl line per die"},
    {"cezanne-unsupported-table", "Zen, CCD lines without core lines"},
    {"ryzen9-3950x", "Zen, CCD lines with core lines"},
};

// Value columns at 80 columns: the current value, then minimum, maximum, average and load.
constexpr size_t kValueColumns[] = {13, 32, 44, 56, kLoadColumn80};

// The filled value cells of every labelled line below the information box, by label: one
// character per value column, '#' when the cell shows something, '.' when it is blank.
std::map<std::string, std::string> FilledCells(const std::vector<std::string>& rows) {
    std::map<std::string, std::string> cells;
    for (size_t r = 8; r < rows.size(); ++r) {
        const std::string label = TextAt(rows[r], 1, 12);
        if (label.find(':') == std::string::npos || HasFrameDrawing(label)) continue;
        std::string filled;
        for (const size_t column : kValueColumns) {
            const std::string cell = TextAt(rows[r], column + 1, 4);
            filled += cell.find_first_not_of(' ') == std::string::npos ? '.' : '#';
        }
        cells[label] = filled;
    }
    return cells;
}

std::string Describe(const std::map<std::string, std::string>& cells) {
    std::string text;
    for (const auto& [label, filled] : cells) text += label + " " + filled + "\n";
    return text;
}

class BoxAfterRedraw : public testing::TestWithParam<Box> {};

TEST_P(BoxAfterRedraw, ResizeAndScrollLeaveTheSameCellsFilled) {
    TmuxSession tmux(Monitor(GetParam().machine), 80, 24, Env("C.UTF-8"));
    ASSERT_TRUE(tmux.WaitFor(ShowsPackageBox, 30)) << tmux.Screen();
    // Two ticks: every line has had its values written.
    std::map<std::string, std::string> before;
    ASSERT_TRUE(tmux.WaitFor([&](const std::string&) {
        const auto now = FilledCells(tmux.Capture());
        const bool steady = !now.empty() && now == before;
        before = now;
        return steady;
    }, 20)) << tmux.Screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    before = FilledCells(tmux.Capture());
    ASSERT_FALSE(before.empty()) << tmux.Screen();

    const auto sameAsBefore = [&](const std::string&) { return FilledCells(tmux.Capture()) == before; };
    tmux.Resize(100, 40);
    ASSERT_TRUE(tmux.WaitForText("Processor #0")) << tmux.Screen();
    tmux.Resize(80, 24);
    EXPECT_TRUE(tmux.WaitFor(sameAsBefore, 5)) << "before:\n"
                                               << Describe(before) << "after a resize:\n"
                                               << Describe(FilledCells(tmux.Capture())) << tmux.Screen();
    tmux.SendKeys("Down");
    tmux.SendKeys("Up");
    EXPECT_TRUE(tmux.WaitFor(sameAsBefore, 5)) << "before:\n"
                                               << Describe(before) << "after a scroll:\n"
                                               << Describe(FilledCells(tmux.Capture())) << tmux.Screen();
    tmux.SendKeys("q");
    EXPECT_EQ(tmux.WaitForExit(20), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryKindOfBox, BoxAfterRedraw, testing::ValuesIn(kBoxes),
                         [](const testing::TestParamInfo<Box>& info) { return TestNameOf(info.param.machine); });

}  // namespace
