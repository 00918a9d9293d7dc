// What the full-screen display needs of its environment, checked before it starts so that a
// run without a usable terminal ends with one clear line instead of a hang or ncurses' exit.
#pragma once

#include <string>

// Empty when standard input and output are terminals and TERM names a terminal description
// that can be loaded; otherwise the one-line reason.
std::string DisplayTerminalProblem();
