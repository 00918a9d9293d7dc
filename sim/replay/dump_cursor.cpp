/*
 * Splits a dump's text into lines once, then hands them out to the section readers, which share
 * the index next_ as they peek, take and test for section titles. Every failure goes through Fail,
 * which throws a DumpError naming the line taken last. A reader must therefore Take the offending
 * line before failing, or the message names the line before it.
 */
#include "sim/replay/dump_cursor.h"

namespace replay {

const char kDumpRule[] = "---------------------------------------------------";
static_assert(sizeof(kDumpRule) == 51 + 1);

DumpCursor::DumpCursor(const std::string& text) {
    size_t start = 0;
    // A text ending in '\n' gives no empty last line, because start then equals text.size(). An
    // empty text gives no lines at all.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines_.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

std::string DumpCursor::Peek() const { return AtEnd() ? std::string() : Trim(lines_[next_]); }

std::string DumpCursor::Take() {
    if (AtEnd()) throw DumpError(LineCount() + 1, "the dump ends early (cut off?)");
    return Trim(lines_[next_++]);
}

void DumpCursor::SkipBlankLines() {
    while (!AtEnd() && Peek().empty()) ++next_;
}

bool DumpCursor::AtSectionTitle(std::string* title) const {
    // A title needs a rule line after it, so the last line of the text is never a title.
    if (next_ + 1 >= lines_.size()) return false;
    const std::string line = Trim(lines_[next_]);
    // The size check rejects a bare ":", so a title keeps at least one character.
    if (line.size() < 2 || line.back() != ':' || Trim(lines_[next_ + 1]) != kDumpRule) return false;
    if (title != nullptr) *title = line.substr(0, line.size() - 1);
    return true;
}

void DumpCursor::TakeSectionTitle(const std::string& title) {
    std::string found;
    if (!AtSectionTitle(&found)) {
        // Takes the line first so that Fail names it.
        Take();
        Fail("expected the section \"" + title + ":\" and its rule of dashes");
    }
    Take();
    if (found != title) Fail("the section \"" + found + "\" where \"" + title + "\" was expected");
    // Takes the rule of dashes under the title.
    Take();
}

void DumpCursor::Fail(const std::string& reason) const {
    const bool last = next_ >= lines_.size();
    throw DumpError(Line() == 0 ? 1 : Line(), reason + (last ? " (the dump ends here: cut off?)" : ""));
}

void DumpCursor::FailUnknown(const std::string& line, const std::string& section) const {
    // Cuts long lines to 40 characters and adds "..." to keep the message short.
    const std::string shown = line.size() > 40 ? line.substr(0, 40) + "..." : line;
    Fail("'" + shown + "' is not a line of " + section);
}

}  // namespace replay
