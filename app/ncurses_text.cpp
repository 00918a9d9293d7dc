#include "app/ncurses_text.h"

#include <algorithm>

namespace ncurses_text {

bool Label(WINDOW* window, int row, int column, const char* label) {
    return mvwprintw(window, row, column, "%-11s:", label) != ERR;
}

void At(WINDOW* window, int row, int column, const std::string& text) {
    mvwprintw(window, row, column, "%s", text.c_str());
}

void Append(WINDOW* window, const std::string& text) {
    wprintw(window, "%s", text.c_str());
}

void Padded(WINDOW* window, int row, int column, int width, const std::string& text) {
    // Padded by screen columns, not bytes: the degree sign takes two bytes but one column.
    int columns = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80) ++columns;
    }
    const std::string padded = text + std::string(static_cast<size_t>(std::max(0, width - columns)), ' ');
    mvwprintw(window, row, column, "%s", padded.c_str());
}

int StatisticsColumn(WINDOW* window, int k) {
    const int cols = getmaxx(window);
    const int first = cols * 40 / 100;
    const int step = (cols - first) / 4;
    return first + k * step;
}

}  // namespace ncurses_text
