// What the end-to-end tests share: the monitor's command line on a simulated machine, the
// terminal environment, and readings of a captured screen.
#pragma once

#include "support/tmux_session.h"

#include <cctype>
#include <cstddef>
#include <string>
#include <vector>

namespace e2e {

inline const std::string kSource = ARDENTIS_SOURCE_DIR;
inline const std::string kBuild = ARDENTIS_BUILD_DIR;

// The monitor (with arguments, if any) on a machine: a name of sim/machines or a file path.
inline std::string Monitor(const std::string& machine, const std::string& arguments = "") {
    return kSource + "/scripts/simrun " + machine + " -- " + kBuild + "/ardentis" +
           (arguments.empty() ? "" : " " + arguments);
}

inline std::string Env(const std::string& lang, const std::string& term = "xterm-256color") {
    return "ARDENTIS_BUILD_DIR=" + kBuild + " LANG=" + lang + " LC_ALL=" + lang + " TERM=" + term;
}

inline bool ShowsBoxes(const std::string& screen) {
    return screen.find("Processor Information") != std::string::npos &&
           screen.find("Core #0 Tem:") != std::string::npos;
}

// A package box with a temperature in it (AMD packages label their lines by die, CCD or core).
inline bool ShowsPackageBox(const std::string& screen) {
    return screen.find("Processor #0: Temperature Readings") != std::string::npos &&
           screen.find("\u00B0C") != std::string::npos;
}

// Column of the load cell at 80 columns, after the minimum, maximum and average.
inline constexpr size_t kLoadColumn80 = 68;

// Column of text in a row, or npos; counts characters, not bytes.
inline size_t ColumnOf(const std::string& row, const std::string& text) {
    const size_t byte = row.find(text);
    if (byte == std::string::npos) return byte;
    size_t column = 0;
    for (size_t i = 0; i < byte; ++i) {
        if ((static_cast<unsigned char>(row[i]) & 0xC0) != 0x80) ++column;
    }
    return column;
}

// The row that starts (after the frame) with label, or an empty text.
inline std::string RowWith(const std::vector<std::string>& rows, const std::string& label) {
    for (const auto& row : rows) {
        if (ColumnOf(row, label) == 1) return row;
    }
    return {};
}

// Screen columns of a row (UTF-8 characters).
inline size_t Width(const std::string& row) {
    return ColumnOf(row + '\n', "\n");
}

// A test name made of a machine name: every character but letters and digits becomes '_'.
inline std::string TestNameOf(std::string machine) {
    for (char& c : machine) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return machine;
}

// Standard output of a shell command.
inline std::string Output(const std::string& command) {
    return TmuxSession::Output(command);
}

// The length characters of a row from a column on (characters, not bytes).
inline std::string TextAt(const std::string& row, size_t column, size_t length) {
    size_t byte = 0;
    auto skip = [&](size_t characters) {
        for (size_t seen = 0; byte < row.size() && seen <= characters;) {
            if ((static_cast<unsigned char>(row[byte]) & 0xC0) != 0x80 && seen++ == characters) break;
            ++byte;
        }
    };
    skip(column);
    const size_t start = byte;
    skip(length);
    return row.substr(start, byte - start);
}

inline bool FirstRowHas(const std::string& screen, const std::string& text) {
    return screen.substr(0, screen.find('\n')).find(text) != std::string::npos;
}

// A bottom border, drawn with line-drawing characters or their ASCII stand-ins.
inline bool IsBottomBorder(const std::string& row) {
    return row.rfind("\u2514\u2500", 0) == 0 || row.rfind("mq", 0) == 0;
}

// Whether the text holds any character of the box frames.
inline bool HasFrameDrawing(const std::string& text) {
    for (const char* piece : {"\u250C", "\u2502", "\u2514", "\u2510", "\u2518", "\u2500", "lqq", "qqk", "mqq", "qqj"}) {
        if (text.find(piece) != std::string::npos) return true;
    }
    return false;
}

}  // namespace e2e
