// Writing labels and values into the display window. Every text is cut at the window's last
// column, which belongs to the box frames: nothing wraps into the next row, whatever the
// terminal's width.
#pragma once

#include <ncurses.h>

#include <string>

namespace ncurses_text {

// The text written literally at (row, column), cut before the last column; false when
// (row, column) lies outside the window (nothing is written then).
bool Put(WINDOW* window, int row, int column, const std::string& text);
// "%-11s:" with the label at (row, column); false when the row is outside the window.
bool Label(WINDOW* window, int row, int column, const char* label);
// The text written literally at (row, column).
void At(WINDOW* window, int row, int column, const std::string& text);
// The text written literally at the cursor.
void Append(WINDOW* window, const std::string& text);
// Text left-aligned in a field of width screen columns at (row, column).
void Padded(WINDOW* window, int row, int column, int width, const std::string& text);

// Column k (0..3) of the statistics columns: first = cols * 40 / 100, step = (cols - first) / 4.
int StatisticsColumn(WINDOW* window, int k);

}  // namespace ncurses_text
