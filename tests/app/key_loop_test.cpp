// The key loop on a pseudo-terminal: scrolling limits, resize toward offset 0, ignored keys.
#include "app/key_loop.h"
#include "app/refresh_timer.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <deque>
#include <utility>

namespace {

// An element of fixed height that records what the loop asks of it.
class ScriptedElement : public NcursesElement {
public:
    ScriptedElement(WINDOW* window, int rows) : NcursesElement(window), rows_(rows) {}
    int Layout(int row) override {
        startRow = row;
        height = rows_;
        return height;
    }
    void Refresh() override { ++refreshes; }
    void Draw() override { ++draws; }
    // Rows the element grows by at the next fit to the width.
    int FitWidth() override {
        height += grow;
        return std::exchange(grow, 0);
    }
    int draws = 0;
    int refreshes = 0;
    int grow = 0;

private:
    int rows_;
};

class KeyLoopOnPty : public ::testing::Test {
protected:
    void SetUp() override {
        winsize size{};
        size.ws_row = 24;
        size.ws_col = 80;
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
        in_ = fdopen(dup(slave_), "r");
        out_ = fdopen(dup(slave_), "w");
        screen_ = newterm("xterm", out_, in_);
        ASSERT_NE(screen_, nullptr);
        display_.window = newwin(LINES, COLS, 0, 0);
        display_.running = 1;
    }
    void TearDown() override {
        display_.elements.clear();
        delwin(display_.window);
        endwin();
        delscreen(screen_);
        fclose(in_);
        fclose(out_);
        close(slave_);
        close(master_);
    }

    // Two elements stacked as at start-up; returns the content height.
    int Stack(int first, int second) {
        a_ = std::make_shared<ScriptedElement>(display_.window, first);
        b_ = std::make_shared<ScriptedElement>(display_.window, second);
        display_.elements = {a_, b_};
        int content = a_->Layout(0);
        content += b_->Layout(content);
        return content;
    }

    void ResizeTo(int rows) {
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = 80;
        ioctl(master_, TIOCSWINSZ, &size);
        resizeterm(rows, 80);
    }

    int master_ = -1, slave_ = -1;
    FILE* in_ = nullptr;
    FILE* out_ = nullptr;
    SCREEN* screen_ = nullptr;
    DisplayState display_;
    std::shared_ptr<ScriptedElement> a_, b_;
};

TEST_F(KeyLoopOnPty, ContentShorterThanTerminalNeverScrolls) {
    KeyLoop loop(display_, Stack(8, 5));
    EXPECT_FALSE(loop.HandleKey(KEY_DOWN));
    EXPECT_FALSE(loop.HandleKey(KEY_UP));
    EXPECT_EQ(display_.scrollOffset, 0);
    EXPECT_EQ(a_->draws, 0);
}

TEST_F(KeyLoopOnPty, ScrollingStopsAtBothEnds) {
    KeyLoop loop(display_, Stack(8, 32));  // 40 rows on 24
    int redraws = 0;
    for (int i = 0; i < 30; ++i) redraws += loop.HandleKey(KEY_DOWN);
    EXPECT_EQ(display_.scrollOffset, 24 - 40);
    EXPECT_EQ(redraws, 16);
    EXPECT_EQ(a_->GetScrollOffset(), -16);
    EXPECT_EQ(b_->GetScrollOffset(), -16);
    EXPECT_EQ(b_->draws, 16);

    redraws = 0;
    for (int i = 0; i < 30; ++i) redraws += loop.HandleKey(KEY_UP);
    EXPECT_EQ(display_.scrollOffset, 0);
    EXPECT_EQ(redraws, 16);
    EXPECT_EQ(a_->GetScrollOffset(), 0);
}

TEST_F(KeyLoopOnPty, PagesAreAScreenfulAndHomeAndEndGoToTheEnds) {
    KeyLoop loop(display_, Stack(8, 52));  // 60 rows on 24: offsets 0 to -36
    struct Step {
        int key;
        int offset;
        bool redraws;
    } steps[] = {
        {KEY_PPAGE, 0, false},   // already at the top
        {KEY_HOME, 0, false},
        {KEY_NPAGE, -24, true},  // a screenful
        {KEY_NPAGE, -36, true},  // no further than the bottom
        {KEY_NPAGE, -36, false},
        {KEY_END, -36, false},
        {KEY_UP, -35, true},
        {KEY_PPAGE, -11, true},
        {KEY_PPAGE, 0, true},    // no further than the top
        {KEY_END, -36, true},    // the last row on the last line in one key
        {KEY_HOME, 0, true},
    };
    for (const auto& step : steps) {
        const int draws = a_->draws;
        EXPECT_EQ(loop.HandleKey(step.key), step.redraws) << step.key << " to " << step.offset;
        EXPECT_EQ(display_.scrollOffset, step.offset) << step.key;
        EXPECT_EQ(b_->GetScrollOffset(), step.offset) << step.key;
        EXPECT_EQ(a_->draws - draws, step.redraws ? 1 : 0) << step.key;
    }
    // Content that fits: no key scrolls.
    DisplayState fits;
    fits.window = display_.window;
    KeyLoop small(fits, 20);
    for (int key : {KEY_NPAGE, KEY_END, KEY_PPAGE, KEY_HOME}) {
        EXPECT_FALSE(small.HandleKey(key)) << key;
        EXPECT_EQ(fits.scrollOffset, 0) << key;
    }
}

TEST_F(KeyLoopOnPty, AnElementThatFitsItsWidthMovesTheOnesBelowAndTheScrollingLimits) {
    KeyLoop loop(display_, Stack(8, 32));  // 40 rows on 24
    loop.HandleKey(KEY_END);
    ASSERT_EQ(display_.scrollOffset, -16);
    a_->grow = 3;  // the information box on a narrow terminal
    EXPECT_TRUE(loop.HandleKey(KEY_RESIZE));
    EXPECT_EQ(a_->GetScrollOffset(), -16);
    EXPECT_EQ(b_->GetScrollOffset(), -13);  // three rows further down
    EXPECT_TRUE(loop.HandleKey(KEY_END));
    EXPECT_EQ(display_.scrollOffset, -19);  // 43 rows on 24
    // Shrinking back: the content's end may not stay above the last line.
    a_->grow = -3;
    EXPECT_TRUE(loop.HandleKey(KEY_RESIZE));
    EXPECT_EQ(display_.scrollOffset, -16);
    EXPECT_EQ(a_->GetScrollOffset(), -16);
    EXPECT_EQ(b_->GetScrollOffset(), -16);
    EXPECT_FALSE(loop.HandleKey(KEY_DOWN));
}

TEST_F(KeyLoopOnPty, GrowingTerminalMovesContentTowardOffsetZero) {
    KeyLoop loop(display_, Stack(8, 32));
    while (loop.HandleKey(KEY_DOWN)) {
    }
    ASSERT_EQ(display_.scrollOffset, -16);

    ResizeTo(27);
    EXPECT_TRUE(loop.HandleKey(KEY_RESIZE));
    EXPECT_EQ(display_.scrollOffset, -13);
    EXPECT_EQ(getmaxy(display_.window), 27);

    ResizeTo(47);  // grew by 20, but only 13 rows are left above offset 0
    EXPECT_TRUE(loop.HandleKey(KEY_RESIZE));
    EXPECT_EQ(display_.scrollOffset, 0);
    EXPECT_EQ(a_->GetScrollOffset(), 0);
}

TEST_F(KeyLoopOnPty, ResizeAtOffsetZeroOnlyRedraws) {
    KeyLoop loop(display_, Stack(8, 32));
    ResizeTo(20);
    EXPECT_TRUE(loop.HandleKey(KEY_RESIZE));
    EXPECT_EQ(display_.scrollOffset, 0);
    EXPECT_EQ(a_->draws, 1);
    EXPECT_EQ(b_->draws, 1);
    EXPECT_EQ(getmaxy(display_.window), 20);
}

TEST_F(KeyLoopOnPty, OtherKeysAreIgnoredWithoutRedraw) {
    KeyLoop loop(display_, Stack(8, 32));
    for (int key : {int('a'), int(' '), KEY_LEFT, KEY_RIGHT, KEY_IC, ERR, 27}) {
        EXPECT_FALSE(loop.HandleKey(key)) << key;
    }
    EXPECT_EQ(a_->draws, 0);
    EXPECT_EQ(display_.scrollOffset, 0);
}

TEST_F(KeyLoopOnPty, RunDrawsFirstRefreshesOnTicksAndQuitsOnFirstQ) {
    KeyLoop loop(display_, Stack(8, 32));
    std::deque<int> keys = {KEY_DOWN, ERR, 'x', 'q', KEY_DOWN};
    int ticks = 0;
    loop.Run(
        [&] {
            const int key = keys.front();
            keys.pop_front();
            if (key == ERR) OnTimer(SIGALRM);  // the tick's signal interrupted the read
            return key;
        },
        [&] { ++ticks; });
    EXPECT_EQ(a_->draws, 2);  // the first pass draws everything, then KEY_DOWN
    EXPECT_EQ(display_.scrollOffset, -1);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(keys.size(), 1u);  // nothing read after 'q'
}

TEST_F(KeyLoopOnPty, StoppedDisplayIgnoresTicks) {
    Display().running = 0;
    OnTimer(SIGALRM);
    EXPECT_FALSE(TakeTick());
    Display().running = 1;
    OnTimer(SIGALRM);
    EXPECT_TRUE(TakeTick());
    EXPECT_FALSE(TakeTick());
}

}  // namespace
