/*
 * Reads a whole register dump: first the header with its title, rule and three counts, then the
 * five sections in fixed order. Each section is taken by its title and handed to its reader, and
 * all readers share one DumpCursor and fill one RegisterDump in turn. Once the sections are read,
 * the dump is checked for trailing text and for header counts that disagree with the register
 * information. The first failure throws a DumpError and ends the read.
 */
#include "sim/replay/dump_reader.h"

#include "sim/replay/dump_cursor.h"
#include "sim/replay/dump_sections.h"

#include <set>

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

// Lines of the header's counts.
struct CountLines {
    // The lines of the processor and thread counts, kept so that a later count mismatch can be
    // blamed on them.
    int processors = 0, threads = 0;
};

int CountAfter(DumpCursor& lines, const std::string& label, int* at = nullptr) {
    const std::string line = lines.Take();
    std::string found, value;
    if (!SplitLabel(line, found, value) || found != label) lines.Fail("expected \"" + label + ": N\"");
    // Records the count's line for CheckCounts.
    if (at != nullptr) *at = lines.Line();
    return static_cast<int>(ParseDecimal(value, lines.Line()) & 0x7FFFFFFF);
}

CountLines ReadHeader(DumpCursor& lines, RegisterDump& dump) {
    if (lines.AtEnd()) throw DumpError(1, "an empty file is not a register dump");
    dump.title = lines.Take();
    if (lines.AtEnd() || lines.Take() != kDumpRule)
        throw DumpError(lines.LineCount() >= 2 ? 2 : 1, "not a register dump (no rule of dashes under the title)");
    lines.SkipBlankLines();
    CountLines at;
    dump.processors = CountAfter(lines, "Number of processors", &at.processors);
    dump.cores = CountAfter(lines, "Number of cores");
    dump.threads = CountAfter(lines, "Number of threads", &at.threads);
    return at;
}

// The header counts what the register information lists: its logical processors and the
// packages they lie in.
void CheckCounts(const RegisterDump& dump, const CountLines& at) {
    // A header of 8 threads with four APIC IDs listed fails on the header's threads line.
    if (static_cast<size_t>(dump.threads) != dump.cpus.size())
        throw DumpError(at.threads, "the header counts " + std::to_string(dump.threads) +
                                        " threads, the register information lists " + std::to_string(dump.cpus.size()));
    std::set<int> packages;
    // Processors are counted as distinct package IDs among the listed threads.
    for (const DumpThread& cpu : dump.cpus) packages.insert(cpu.package);
    if (static_cast<size_t>(dump.processors) != packages.size())
        throw DumpError(at.processors, "the header counts " + std::to_string(dump.processors) +
                                           " processors, the register information places its threads in " +
                                           std::to_string(packages.size()));
}

}  // namespace

RegisterDump ReadRegisterDump(const std::string& text) {
    DumpCursor lines(text);
    RegisterDump dump;
    const CountLines counts = ReadHeader(lines, dump);
    for (const Section& section : kSections) {
        // Blank lines may stand between sections.
        lines.SkipBlankLines();
        if (lines.AtEnd())
            throw DumpError(lines.LineCount() + 1,
                            std::string("the dump ends before its \"") + section.title + "\" section (cut off?)");
        lines.TakeSectionTitle(section.title);
        section.read(lines, dump);
    }
    lines.SkipBlankLines();
    if (!lines.AtEnd()) {
        // Takes the line so that Fail names the first trailing one.
        lines.Take();
        lines.Fail("unexpected text after the last section");
    }
    // Counts are checked only after every section has parsed, so any parse error is reported
    // first.
    CheckCounts(dump, counts);
    return dump;
}

}  // namespace replay
