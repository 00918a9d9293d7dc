/*
 * Scrolls and redraws the shared display's element stack. The scroll offset in DisplayState stays
 * between the content's bottom (zero or negative) and 0, and every element is moved by the same
 * delta, so element positions and the offset stay in step. Run reads keys, reacts to the flags the
 * stop, suspend and tick signals leave, and does all drawing through HandleKey.
 */
#include "app/key_loop.h"

#include "app/refresh_timer.h"
#include "app/stop_signals.h"

#include <algorithm>

namespace {

constexpr int kQuitKey = 'q';

}  // namespace

// Starting at the current height means the first redraw sees no growth.
KeyLoop::KeyLoop(DisplayState& display, int contentHeight)
    : display_(display), contentHeight_(contentHeight), previousLines_(LINES) {}

void KeyLoop::ScrollElements(int delta) {
    display_.scrollOffset += delta;
    for (const auto& element : display_.elements) {
        element->Scroll(delta);
    }
}

int KeyLoop::ScrollTarget(int key) const {
    const int offset = display_.scrollOffset;
    // The content's last row on the window's last line; 0 when it all fits.
    const int bottom = std::min(0, LINES - contentHeight_);
    switch (key) {
        case KEY_UP: return std::min(0, offset + 1);
        case KEY_DOWN: return std::max(bottom, offset - 1);
        // At offset -16 on 24 lines, Page Up gives min(0, 8), so 0.
        case KEY_PPAGE: return std::min(0, offset + LINES);
        case KEY_NPAGE: return std::max(bottom, offset - LINES);
        case KEY_HOME: return 0;
        case KEY_END: return bottom;
        default: return offset;
    }
}

bool KeyLoop::HandleKey(int key) {
    const int target = ScrollTarget(key);
    // Only a changed offset or a resize redraws; any other key, or one that hits a limit, returns
    // false.
    if (target != display_.scrollOffset) {
        ScrollElements(target - display_.scrollOffset);
    } else if (key != KEY_RESIZE) {
        return false;
    }
    FullRedraw();
    return true;
}

void KeyLoop::FullRedraw() {
    const int offset = display_.scrollOffset;
    // Content scrolled up with blank rows below it: growing from 24 to 30 lines gives grown -6, so
    // offset -16 moves down 6; offset -4 moves down 4 and stops at 0.
    if (offset < 0 && contentHeight_ < LINES - offset) {
        const int grown = previousLines_ - LINES;
        ScrollElements(-std::max(grown, offset));
    }
    previousLines_ = LINES;
    werase(display_.window);
    wresize(display_.window, LINES, COLS);
    // The window is resized first so the elements fit to the new width.
    FitElementsToWidth();
    refresh();
    for (const auto& element : display_.elements) {
        element->Draw();
    }
    wrefresh(display_.window);
}

void KeyLoop::FitElementsToWidth() {
    // An element that grew or shrank moves every element below it.
    int shift = 0;
    for (const auto& element : display_.elements) {
        // Each element moves by the sum of the height changes of the elements above it.
        if (shift != 0) {
            element->Scroll(shift);
        }
        shift += element->FitWidth();
    }
    contentHeight_ += shift;
    const int bottom = std::min(0, LINES - contentHeight_);
    // Content that shrank could leave the offset past the new bottom; pulled back to it.
    if (display_.scrollOffset < bottom) {
        ScrollElements(bottom - display_.scrollOffset);
    }
}

void KeyLoop::Run(const std::function<int()>& readKey, const std::function<void()>& onTick) {
    previousLines_ = LINES;
    // The first pass treats a resize as pending, which draws everything.
    int lastKey = KEY_RESIZE;
    for (;;) {
        HandleKey(lastKey);
        if (display_.running == 0) {
            break;
        }
        lastKey = readKey();
        // Checked right after the read, which an ending signal interrupts.
        if (StopSignal() != 0) {
            break;  // ended from outside: shut down as after 'q'
        }
        if (TakeSuspendRequest()) {
            SuspendDisplay();
            lastKey = KEY_RESIZE;
        }
        if (TakeContinued()) {
            // Continued after a stop: whatever is on the screen now is not ours.
            clearok(curscr, TRUE);
            lastKey = KEY_RESIZE;
        }
        // A pending tick runs even on the pass that reads 'q', before the loop ends.
        if (TakeTick()) {
            onTick();
        }
        if (lastKey == kQuitKey) {
            break;
        }
    }
}
