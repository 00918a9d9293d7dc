// Writing labels and values into the display window.
#pragma once

#include <ncurses.h>

#include <string>

namespace ncurses_text {

// "%-11s:" with the label at (row, column); false when the row is outside the window.
bool Label(WINDOW* window, int row, int column, const char* label);
// The text written literally at (row, column), or at the cursor with row < 0.
void At(WINDOW* window, int row, int column, const std::string& text);
// The text written literally at the cursor.
void Append(WINDOW* window, const std::string& text);
// Text left-aligned in a field of width screen columns at (row, column).
void Padded(WINDOW* window, int row, int column, int width, const std::string& text);

// Column k (0..3) of the statistics columns: first = cols * 40 / 100, step = (cols - first) / 4.
int StatisticsColumn(WINDOW* window, int k);

}  // namespace ncurses_text
