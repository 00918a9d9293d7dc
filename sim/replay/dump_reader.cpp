#include "sim/replay/dump_reader.h"

#include "sim/replay/dump_cursor.h"
#include "sim/replay/dump_sections.h"

namespace replay {

namespace {

struct Section {
    const char* title;
    void (*read)(DumpCursor& lines, RegisterDump& dump);
};

// Every dump has these sections, in this order.
constexpr Section kSections[] = {
    {"Timer information", ReadTimerSection},
    {"Processor information", ReadProcessorSection},
    {"Register information", ReadRegisterSection},
    {"PCI Register dump", ReadPciSection},
    {"SMN Register dump", ReadSmnSection},
};

int CountAfter(DumpCursor& lines, const std::string& label) {
    const std::string line = lines.Take();
    std::string found, value;
    if (!SplitLabel(line, found, value) || found != label) lines.Fail("expected \"" + label + ": N\"");
    return static_cast<int>(ParseDecimal(value, lines.Line()) & 0x7FFFFFFF);
}

void ReadHeader(DumpCursor& lines, RegisterDump& dump) {
    if (lines.AtEnd()) throw DumpError(1, "an empty file is not a register dump");
    dump.title = lines.Take();
    if (lines.AtEnd() || lines.Take() != kDumpRule)
        throw DumpError(lines.LineCount() >= 2 ? 2 : 1, "not a register dump (no rule of dashes under the title)");
    lines.SkipBlankLines();
    dump.processors = CountAfter(lines, "Number of processors");
    dump.cores = CountAfter(lines, "Number of cores");
    dump.threads = CountAfter(lines, "Number of threads");
}

}  // namespace

RegisterDump ReadRegisterDump(const std::string& text) {
    DumpCursor lines(text);
    RegisterDump dump;
    ReadHeader(lines, dump);
    for (const Section& section : kSections) {
        lines.SkipBlankLines();
        if (lines.AtEnd())
            throw DumpError(lines.LineCount() + 1,
                            std::string("the dump ends before its \"") + section.title + "\" section (cut off?)");
        lines.TakeSectionTitle(section.title);
        section.read(lines, dump);
    }
    lines.SkipBlankLines();
    if (!lines.AtEnd()) {
        lines.Take();
        lines.Fail("unexpected text after the last section");
    }
    return dump;
}

}  // namespace replay
