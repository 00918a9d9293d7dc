// A test fixture drawing on one 40x80 pseudo-terminal screen per test suite, cleared before
// every test.
#pragma once

#include "support/pty_screen.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

class OnPty : public ::testing::Test {
protected:
    static void SetUpTestSuite() { screen_ = new PtyScreen(40, 80); }
    static void TearDownTestSuite() {
        delete screen_;
        screen_ = nullptr;
    }
    void SetUp() override { werase(screen_->window); }

    WINDOW* Window() { return screen_->window; }
    std::string Row(int row) { return screen_->Row(row); }
    std::string At(int row, int col, size_t n) { return Row(row).substr(static_cast<size_t>(col), n); }

    // Texts expected on the screen, each at its row and column.
    struct Text {
        int row;
        int col;
        std::string text;
    };
    void ExpectTexts(std::initializer_list<Text> texts) {
        for (const Text& t : texts) EXPECT_EQ(At(t.row, t.col, t.text.size()), t.text) << "row " << t.row;
    }

    static inline PtyScreen* screen_ = nullptr;
};
