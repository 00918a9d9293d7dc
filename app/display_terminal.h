// What the full-screen display needs of its environment, checked before it starts so that a
// run without a usable terminal ends with one clear line instead of a hang or ncurses' exit.
#pragma once

#include <string>

// Empty when standard input and output are terminals and TERM names a terminal description
// that can be loaded and that can move the cursor; otherwise the one-line reason.
std::string DisplayTerminalProblem();

// Makes the scrolling keys (Home, End, Page Up, Page Down) known also in the sequences that
// terminals other than the described one send (a tmux session under TERM=xterm sends
// VT220-style Home and End). After the terminal set-up, with the keypad on.
void DefineScrollingKeys();
