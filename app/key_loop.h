// Scrolling, resize handling and full redraws of the element stack, driven by key codes.
#pragma once

#include "app/display_state.h"

#include <functional>

class KeyLoop {
public:
    // contentHeight: the sum of the element heights laid out at start-up (it changes only when
    // an element fits itself to a new width).
    KeyLoop(DisplayState& display, int contentHeight);

    // Adds delta to the scroll offset and scrolls every element by it.
    void ScrollElements(int delta);

    // Scrolls for a scrolling key when there is room (Up/Down a row, Page Up/Page Down a
    // screenful, Home/End to the top/bottom), and redraws everything for a key that scrolled
    // or a resize. Returns whether it redrew; other keys (and ERR) change nothing.
    bool HandleKey(int key);

    // Erases, resizes and redraws every element. After a terminal grew while the content was
    // scrolled up, first moves the content down by the growth (never past offset 0); then the
    // elements fit themselves to the width.
    void FullRedraw();

    // The loop: handles the last key (KEY_RESIZE first, which draws everything), then reads
    // the next one until 'q', an ending signal or until the display stops running. onTick runs
    // whenever a refresh tick is pending after a read returned (the tick's signal interrupts
    // the read). Ctrl-Z suspends the display; on resuming everything is drawn again.
    void Run(const std::function<int()>& readKey, const std::function<void()>& onTick);

private:
    // Lets every element fit its height to the window's width (the elements below one that
    // changed move with it) and keeps the scroll offset within the content.
    void FitElementsToWidth();
    // The scroll offset the key leads to, within 0 and the content's bottom on the last line.
    int ScrollTarget(int key) const;

    DisplayState& display_;
    int contentHeight_;
    int previousLines_;
};
