#include "app/display_terminal.h"

#include <ncurses.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>

std::string DisplayTerminalProblem() {
    if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
        return "ardentis: the display needs a terminal on standard input and output "
               "(ardentis --dump writes the register dump without one)";
    }
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') {
        return "ardentis: TERM is not set; the display cannot describe the terminal";
    }
    int error = 0;
    if (setupterm(term, STDOUT_FILENO, &error) != OK) {
        return error == -1 ? std::string("ardentis: no terminfo database found for TERM '") + term + "'"
                           : std::string("ardentis: no terminfo entry for TERM '") + term + "'";
    }
    // Only a check: the terminal set-up loads its own description later.
    del_curterm(cur_term);
    return {};
}
