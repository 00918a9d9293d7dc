// What the end-to-end tests share: the monitor's command line on a simulated machine, the
// terminal environment, and readings of a captured screen.
#pragma once

#include <string>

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

// Screen columns of a row (UTF-8 characters).
inline size_t Width(const std::string& row) {
    return ColumnOf(row + '\n', "\n");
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
