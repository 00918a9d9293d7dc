#include "app/ncurses_text.h"

#include <algorithm>

namespace ncurses_text {

namespace {

bool IsContinuationByte(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Screen columns of a text: one per character (the display's texts have no wide characters).
int Columns(const std::string& text) {
    int columns = 0;
    for (unsigned char c : text) {
        if (!IsContinuationByte(c)) ++columns;
    }
    return columns;
}

// Bytes of the longest head of text that fills at most room columns, whole characters only.
size_t BytesForColumns(const std::string& text, int room) {
    int columns = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!IsContinuationByte(static_cast<unsigned char>(text[i]))) {
            if (columns == room) return i;
            ++columns;
        }
    }
    return text.size();
}

// Writes at the cursor what fits before the window's last column.
void PutAtCursor(WINDOW* window, const std::string& text) {
    const int room = getmaxx(window) - 1 - getcurx(window);
    if (room <= 0 || text.empty()) return;
    const size_t bytes = BytesForColumns(text, room);
    if (bytes > 0) waddnstr(window, text.c_str(), static_cast<int>(bytes));
}

}  // namespace

bool Put(WINDOW* window, int row, int column, const std::string& text) {
    if (wmove(window, row, column) == ERR) return false;
    PutAtCursor(window, text);
    return true;
}

bool Label(WINDOW* window, int row, int column, const char* label) {
    std::string text = label != nullptr ? label : "";
    if (text.size() < 11) text.resize(11, ' ');
    return Put(window, row, column, text + ":");
}

void At(WINDOW* window, int row, int column, const std::string& text) {
    Put(window, row, column, text);
}

void Append(WINDOW* window, const std::string& text) {
    PutAtCursor(window, text);
}

void Padded(WINDOW* window, int row, int column, int width, const std::string& text) {
    // Padded by screen columns, not bytes: the degree sign takes two bytes but one column.
    const std::string padded = text + std::string(static_cast<size_t>(std::max(0, width - Columns(text))), ' ');
    Put(window, row, column, padded);
}

int StatisticsColumn(WINDOW* window, int k) {
    const int cols = getmaxx(window);
    const int first = cols * 40 / 100;
    const int step = (cols - first) / 4;
    return first + k * step;
}

}  // namespace ncurses_text
