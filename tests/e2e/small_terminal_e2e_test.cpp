// Terminals smaller than the boxes: lines are cut at the right edge, frames kept as far as they
// fit, nothing wraps into the next row; back at 80x24 the frame is exactly the normal one.
#include "e2e_monitor.h"
#include "support/tmux_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using e2e::Env;
using e2e::Monitor;
using e2e::ShowsBoxes;
using e2e::Width;

// The first character of a row: every row the monitor draws starts with a frame character
// (a wrapped line would start with text instead).
bool StartsWithFrame(const std::string& row) {
    // In a 1-column terminal the right-hand corner takes the only column.
    for (const char* frame : {"\u250C", "\u2502", "\u2514", "\u2510", "\u2518", "l", "x", "m", "k", "j"}) {
        if (row.rfind(frame, 0) == 0) return true;
    }
    return false;
}

// The screen with every number replaced by '#' and the blanks after a value closed up, each
// row with its width: the frame, labels and columns without the values that change from
// second to second.
std::vector<std::string> Layout(const std::vector<std::string>& rows) {
    std::vector<std::string> layout;
    const std::regex number("[0-9][0-9.]*");
    const std::regex blanks("  +");
    for (const auto& row : rows) {
        const std::string masked = std::regex_replace(std::regex_replace(row, number, "#"), blanks, "  ");
        layout.push_back(std::to_string(Width(row)) + ": " + masked);
    }
    return layout;
}

bool RowsFit(const std::vector<std::string>& rows, int width, int height) {
    for (size_t i = 0; i < rows.size(); ++i) {
        if (Width(rows[i]) > static_cast<size_t>(width)) return false;
        if (i >= static_cast<size_t>(height) && !rows[i].empty()) return false;
    }
    return true;
}

TEST(SmallTerminal, ShowsWhatFitsWithoutWrappingAndComesBackToTheNormalFrame) {
    TmuxSession tmux(Monitor("intel-desktop"), 80, 24, Env("C.UTF-8"));
    ASSERT_TRUE(tmux.WaitFor(ShowsBoxes)) << tmux.Screen();
    const auto normal = Layout(tmux.Capture());

    const struct {
        int width, height;
    } sizes[] = {{40, 10}, {20, 5}, {1, 1}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        tmux.Resize(size.width, size.height);
        // Redrawn at the new size: the top row is the information box's top edge, cut.
        ASSERT_TRUE(tmux.WaitFor([&](const std::string&) {
            const auto rows = tmux.Capture();
            return !rows.empty() && StartsWithFrame(rows[0]) && RowsFit(rows, size.width, size.height);
        })) << tmux.Screen();
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // a refresh tick or more
        const auto rows = tmux.Capture();
        EXPECT_TRUE(RowsFit(rows, size.width, size.height)) << tmux.Screen();
        for (const auto& row : rows) {
            if (!row.empty()) {
                EXPECT_TRUE(StartsWithFrame(row)) << "stray text at the left margin: " << row;
            }
        }
        if (size.width >= 20 && size.height >= 3) {
            // The right edge of the box is kept on the box's rows.
            EXPECT_EQ(e2e::ColumnOf(rows[1], "Model"), 1u) << rows[1];
            EXPECT_EQ(Width(rows[1]), static_cast<size_t>(size.width)) << rows[1];
            const std::string last = rows[1].substr(rows[1].size() - 1);
            EXPECT_TRUE(last == "x" || rows[1].rfind("\u2502") == rows[1].size() - 3) << rows[1];
        }
    }

    // A storm of resizes within a second, then the normal size again.
    for (int i = 0; i < 30; ++i) tmux.Resize(10 + (i * 37) % 110, 3 + (i * 11) % 40);
    tmux.Resize(80, 24);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    std::vector<std::string> after;
    EXPECT_TRUE(tmux.WaitFor([&](const std::string&) { return (after = Layout(tmux.Capture())) == normal; }));
    for (size_t i = 0; i < std::max(after.size(), normal.size()); ++i) {
        const std::string a = i < after.size() ? after[i] : "(none)";
        const std::string n = i < normal.size() ? normal[i] : "(none)";
        EXPECT_EQ(a, n) << "row " << i;
    }
    const auto rows = tmux.Capture();
    ASSERT_GE(rows.size(), 20u);
    EXPECT_EQ(e2e::ColumnOf(rows[10], " Min."), 32u) << rows[10];
    EXPECT_EQ(e2e::ColumnOf(rows[10], " Load"), 68u) << rows[10];
    EXPECT_TRUE(e2e::IsBottomBorder(rows[19])) << rows[19];
    tmux.SendKeys("q");
    EXPECT_EQ(tmux.WaitForExit(), 0);
}

TEST(SmallTerminal, BelowTwoColumnsTheInformationBoxHasOneFieldPerRowAndTheBoxesMoveDown) {
    const char* kFields[] = {"Frequency  :", "VID        :", "Eff. clock :", "Revision   :",
                             "Lithography:", "CPUID      :", "TDP        :"};
    const auto expectOnePerRow = [&](TmuxSession& tmux, int width) {
        SCOPED_TRACE(width);
        ASSERT_TRUE(tmux.WaitFor([](const std::string& s) { return s.find("TDP        : 125.0 Watts") != std::string::npos; }))
            << tmux.Screen();
        const auto rows = tmux.Capture();
        ASSERT_GE(rows.size(), 13u);
        for (size_t k = 0; k < std::size(kFields); ++k) {
            EXPECT_EQ(e2e::ColumnOf(rows[3 + k], kFields[k]), 1u) << rows[3 + k];
            // Only one label per row: no value runs into another field.
            EXPECT_EQ(rows[3 + k].find(":", rows[3 + k].find(":") + 1), std::string::npos) << rows[3 + k];
        }
        EXPECT_NE(rows[8].find("CPUID      : 0xA0655 "), std::string::npos) << rows[8];
        EXPECT_TRUE(e2e::IsBottomBorder(rows[10])) << rows[10];
        EXPECT_EQ(e2e::ColumnOf(rows[11], "Processor #0"), 1u) << rows[11];
    };
    // Started narrow, and made narrow later; back at 80 columns both columns come back.
    TmuxSession narrow(Monitor("intel-desktop"), 50, 30, Env("C.UTF-8"));
    expectOnePerRow(narrow, 50);
    narrow.SendKeys("q");
    EXPECT_EQ(narrow.WaitForExit(), 0);

    TmuxSession tmux(Monitor("intel-desktop"), 80, 30, Env("C.UTF-8"));
    ASSERT_TRUE(tmux.WaitFor(ShowsBoxes)) << tmux.Screen();
    tmux.Resize(55, 30);
    expectOnePerRow(tmux, 55);
    tmux.Resize(80, 30);
    ASSERT_TRUE(tmux.WaitFor([](const std::string& s) {
        return std::regex_search(s, std::regex("Revision   : Q0 +Lithography: 14 nm"));
    })) << tmux.Screen();
    const auto rows = tmux.Capture();
    EXPECT_NE(rows[5].find("Lithography: 14 nm"), std::string::npos) << rows[5];
    EXPECT_TRUE(e2e::IsBottomBorder(rows[7])) << rows[7];
    EXPECT_EQ(e2e::ColumnOf(rows[8], "Processor #0"), 1u) << rows[8];
    tmux.SendKeys("q");
    EXPECT_EQ(tmux.WaitForExit(), 0);
}

}  // namespace
