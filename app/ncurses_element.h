// Base of the display elements: boxes and lines stacked in the one full-screen window.
#pragma once

#include <ncurses.h>

#include <mutex>

class NcursesElement {
public:
    explicit NcursesElement(WINDOW* window) : window(window) {}
    virtual ~NcursesElement() = default;

    // Stores startRow, sets and returns the height (rows, frame included).
    virtual int Layout(int startRow) = 0;
    // Rewrites the values that change (once a second).
    virtual void Refresh() = 0;
    // Draws everything: frame, labels, values.
    virtual void Draw() = 0;
    // Moves the element by delta rows (negative: up).
    virtual void Scroll(int delta) { scrollOffset += delta; }
    // Fits the element to the window's width after a resize; returns how many rows its height
    // grew by (negative: shrank). Most elements keep their height.
    virtual int FitWidth() { return 0; }

    // The box around the element, spanning the whole window width.
    void DrawFrame();

    int GetStartRow() const { return startRow; }
    int GetScrollOffset() const { return scrollOffset; }
    int GetHeight() const { return height; }

protected:
    // Window row of the element's top line.
    int Top() const { return startRow + scrollOffset; }

    // Held by Refresh and Draw. Recursive: Draw calls Refresh while holding it.
    std::recursive_mutex mutex;
    WINDOW* window;
    int height = 0;
    int startRow = 0;
    int scrollOffset = 0;
};
