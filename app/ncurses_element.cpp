/*
 * Draws an element's box frame across the full window width, clipped to the window. Rows above or
 * below the window are skipped, so a box partly scrolled off still shows the edges that remain
 * visible.
 */
#include "app/ncurses_element.h"

#include <algorithm>

namespace {

void PutAt(WINDOW* window, int row, int column, chtype ch) {
    // wmove fails outside the window, and then nothing is written.
    if (wmove(window, row, column) != ERR) {
        waddch(window, ch);
    }
}

void HorizontalEdge(WINDOW* window, int row, int cols, chtype left, chtype right) {
    PutAt(window, row, 0, left);
    if (wmove(window, row, 1) != ERR) {
        // Fills the cols - 2 cells between the two corners.
        whline(window, 0, cols - 2);
    }
    PutAt(window, row, cols - 1, right);
}

}  // namespace

void NcursesElement::DrawFrame() {
    const int rows = getmaxy(window);
    const int cols = getmaxx(window);
    const int top = Top();
    const int bottom = top + height - 1;
    if (top >= 0 && top < rows) {
        HorizontalEdge(window, top, cols, ACS_ULCORNER, ACS_URCORNER);
    }
    // Side bars stop at the window's last row; negative rows are dropped by PutAt.
    for (int row = top + 1; row < std::min(rows, bottom); ++row) {
        PutAt(window, row, 0, ACS_VLINE);
        PutAt(window, row, cols - 1, ACS_VLINE);
    }
    if (bottom >= 0 && bottom < rows) {
        HorizontalEdge(window, bottom, cols, ACS_LLCORNER, ACS_LRCORNER);
    }
}
