// What the end-to-end tests share: the real binary on a simulated machine as a tmux command,
// and reading positions off the captured screen.
#pragma once

#include <string>

namespace e2e {

const std::string kSource = ARDENTIS_SOURCE_DIR;
const std::string kBuild = ARDENTIS_BUILD_DIR;

inline std::string Monitor(const std::string& machine) {
    return kSource + "/scripts/simrun " + machine + " -- " + kBuild + "/ardentis";
}

inline std::string Env(const std::string& lang, const std::string& term = "xterm-256color") {
    return "ARDENTIS_BUILD_DIR=" + kBuild + " LANG=" + lang + " LC_ALL=" + lang + " TERM=" + term;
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

// A bottom border, drawn with line-drawing characters or their ASCII stand-ins.
inline bool IsBottomBorder(const std::string& row) {
    return row.rfind("\u2514\u2500", 0) == 0 || row.rfind("mq", 0) == 0;
}

inline bool FirstRowHas(const std::string& screen, const std::string& text) {
    return screen.substr(0, screen.find('\n')).find(text) != std::string::npos;
}

}  // namespace e2e
