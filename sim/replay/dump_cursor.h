// Walks the lines of a register dump for the section readers: the current line, its number,
// where a section ends (at the next "Title:" line with its rule of dashes) and failures that
// name the line.
#pragma once

#include <string>
#include <vector>

#include "sim/replay/dump_text.h"

namespace replay {

class DumpCursor {
public:
    explicit DumpCursor(const std::string& text);

    bool AtEnd() const { return next_ >= lines_.size(); }
    // The next line, trimmed, without taking it; empty at the end.
    std::string Peek() const;
    // Takes the next line and returns it trimmed; at the end, fails with "ends early".
    std::string Take();
    // The number of the line taken last (1 for the first line).
    int Line() const { return static_cast<int>(next_); }
    int LineCount() const { return static_cast<int>(lines_.size()); }
    void SkipBlankLines();

    // True when the next line is a section title: "Title:" followed by a rule of dashes.
    bool AtSectionTitle(std::string* title = nullptr) const;
    // True at the end of the text or of the current section.
    bool AtSectionEnd() const { return AtEnd() || AtSectionTitle(); }
    // Takes a title line and its rule; fails unless it is the section named.
    void TakeSectionTitle(const std::string& title);

    // A DumpError on the line taken last; a failure on the last line says the dump may be cut.
    [[noreturn]] void Fail(const std::string& reason) const;
    // "'line' is not a line of SECTION".
    [[noreturn]] void FailUnknown(const std::string& line, const std::string& section) const;

private:
    std::vector<std::string> lines_;
    size_t next_ = 0;  // index of the line Take() returns next
};

// The rule under the title and under every section title.
extern const char kDumpRule[];

}  // namespace replay
