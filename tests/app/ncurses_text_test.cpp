// Texts in the display window are cut before its last column (the frame's) and never wrap.
#include "app/ncurses_text.h"

#include "support/pty_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(NcursesText, TextsAreCutBeforeTheLastColumnAndNeverWrap) {
    PtyScreen screen(4, 12);
    using namespace ncurses_text;
    const std::string blank(12, ' ');
    const struct {
        const char* what;
        int column;
        std::string text;
        std::string row;
    } cases[] = {
        {"fits", 1, "abc", " abc        "},
        {"cut before the last column", 2, "abcdefghijklmnop", "  abcdefghi "},
        {"starting in the last column", 11, "abc", blank},
        {"a label cut", 5, "", "     Model  "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        werase(screen.window);
        if (c.text.empty()) {
            EXPECT_TRUE(Label(screen.window, 1, c.column, "Model"));
        } else {
            EXPECT_TRUE(Put(screen.window, 1, c.column, c.text));
        }
        EXPECT_EQ(screen.Row(1), c.row);
        EXPECT_EQ(screen.Row(2), blank) << "nothing wrapped into the next row";
    }

    // A value after a label is cut the same way; a degree sign counts as one column.
    werase(screen.window);
    ASSERT_TRUE(Label(screen.window, 0, 1, "Tj"));
    Append(screen.window, " 100\u00B0C ");
    EXPECT_EQ(getcury(screen.window), 0);
    EXPECT_LE(getcurx(screen.window), 11);
    EXPECT_EQ(screen.Row(1), blank);

    // Rows outside the window draw nothing.
    EXPECT_FALSE(Put(screen.window, 4, 1, "below"));
    EXPECT_FALSE(Put(screen.window, -1, 1, "above"));
}

}  // namespace
