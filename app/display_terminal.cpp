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
    // The display places every field: a terminal that cannot move the cursor (TERM=dumb)
    // would show nothing.
    const char* cursorAddress = tigetstr(const_cast<char*>("cup"));
    const bool addressable = cursorAddress != nullptr && cursorAddress != reinterpret_cast<char*>(-1);
    // Only a check: the terminal set-up loads its own description later.
    del_curterm(cur_term);
    if (!addressable) {
        return std::string("ardentis: the terminal (TERM '") + term +
               "') cannot move the cursor; the display needs one that can (ardentis --dump works without)";
    }
    return {};
}

void DefineScrollingKeys() {
    // Home and End as xterm (application and normal cursor mode), the VT220-style terminals
    // (screen, tmux, the Linux console) and rxvt send them; Page Up/Down are the same everywhere.
    struct Sequence {
        const char* text;
        int key;
    };
    static const Sequence kSequences[] = {
        {"\033[H", KEY_HOME},  {"\033OH", KEY_HOME}, {"\033[1~", KEY_HOME}, {"\033[7~", KEY_HOME},
        {"\033[F", KEY_END},   {"\033OF", KEY_END},  {"\033[4~", KEY_END},  {"\033[8~", KEY_END},
        {"\033[5~", KEY_PPAGE}, {"\033[6~", KEY_NPAGE},
    };
    for (const auto& sequence : kSequences) {
        if (key_defined(sequence.text) == 0) {
            define_key(sequence.text, sequence.key);
        }
    }
}
