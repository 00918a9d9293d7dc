// A curses screen on a pseudo-terminal of a chosen size, for tests of what the display draws.
#pragma once

#include <ncurses.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

class PtyScreen {
public:
    PtyScreen(int rows, int cols, const char* term = "xterm-256color") {
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(cols);
        openpty(&master_, &slave_, nullptr, nullptr, &size);
        in_ = fdopen(dup(slave_), "r");
        out_ = fdopen(dup(slave_), "w");
        screen_ = newterm(term, out_, in_);
        if (has_colors()) {
            use_default_colors();
            start_color();
        }
        window = newwin(LINES, COLS, 0, 0);
    }
    ~PtyScreen() {
        delwin(window);
        endwin();
        delscreen(screen_);
        fclose(in_);
        fclose(out_);
        close(slave_);
        close(master_);
    }
    PtyScreen(const PtyScreen&) = delete;
    PtyScreen& operator=(const PtyScreen&) = delete;

    // The characters of one window row (attributes dropped, line-drawing characters as
    // their ASCII fallbacks).
    std::string Row(int row) const {
        std::string text;
        for (int col = 0; col < getmaxx(window); ++col) {
            const chtype ch = mvwinch(window, row, col);
            text += static_cast<char>(ch & A_CHARTEXT);
        }
        return text;
    }
    // The colour pair at a cell.
    short PairAt(int row, int col) const { return static_cast<short>(PAIR_NUMBER(mvwinch(window, row, col))); }

    WINDOW* window = nullptr;

private:
    int master_ = -1, slave_ = -1;
    FILE* in_ = nullptr;
    FILE* out_ = nullptr;
    SCREEN* screen_ = nullptr;
};
