#include "app/ncurses_text.h"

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
    mvwprintw(window, row, column, "%-*s", width, text.c_str());
}

int StatisticsColumn(WINDOW* window, int k) {
    const int cols = getmaxx(window);
    const int first = cols * 40 / 100;
    const int step = (cols - first) / 4;
    return first + k * step;
}

}  // namespace ncurses_text
