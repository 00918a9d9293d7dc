// The process-wide display state shared by the refresh tick and the key loop.
#pragma once

#include "app/ncurses_element.h"

#include <csignal>
#include <memory>
#include <vector>

struct DisplayState {
    // Non-zero while the display is live; the timer does nothing once it is 0.
    volatile sig_atomic_t running = 1;
    // Display elements, stacked from the top of the screen.
    std::vector<std::shared_ptr<NcursesElement>> elements;
    // The one window covering the terminal; every element draws into it.
    WINDOW* window = nullptr;
    // Vertical shift of the whole content; -n = moved up by n rows. Never positive.
    int scrollOffset = 0;
};

DisplayState& Display();
