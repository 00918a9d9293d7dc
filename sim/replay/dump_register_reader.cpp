// "Register information": per logical processor its APIC ID, place, CPUID and MSR tables.
#include "sim/replay/dump_sections.h"

#include <map>

namespace replay {

namespace {

constexpr const char* kCpuidRangeTitles[] = {"Standard functions", "Virtualization functions", "Extended functions"};
constexpr char kMsrTitle[] = "MSR address";
constexpr char kSection[] = "the register information";
// Caps the number of APIC ID blocks read.
constexpr size_t kMostProcessors = 4096;  // as many as a simulated machine has

// Which table the next rows belong to; a blank line resets it to None.
enum class Table { None, Cpuid, Msr };

// The text after the first count words.
std::string AfterWords(const std::string& text, size_t count) {
    // Skips count words of spaces or tabs. For example, AfterWords("0x1 a b c d [SL 01]", 5) gives
    // "[SL 01]".
    size_t at = 0;
    for (size_t word = 0; word < count; ++word) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
        while (at < text.size() && text[at] != ' ' && text[at] != '\t') ++at;
    }
    return Trim(text.substr(at));
}

uint32_t Hex32(const std::string& word, int line) { return static_cast<uint32_t>(ParseHex(word, line, 8)); }

// "Package ID: 0, Core ID: 1, Thread ID: 0"
void ReadTopology(DumpThread& thread, const std::string& value, int line) {
    int* const fields[] = {&thread.package, &thread.core, &thread.thread};
    const char* const labels[] = {"Package ID", "Core ID", "Thread ID"};
    size_t start = 0;
    // The three parts must come in order, separated by commas. The (i < 2) test demands a comma
    // after the first two parts and none after the third.
    for (int i = 0; i < 3; ++i) {
        const size_t comma = value.find(',', start);
        std::string label, number;
        if (!SplitLabel(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start), label,
                        number) ||
            label != labels[i] || (i < 2) == (comma == std::string::npos))
            throw DumpError(line, "'" + value + "' is not \"Package ID: P, Core ID: C, Thread ID: T\"");
        *fields[i] = static_cast<int>(ParseDecimal(number, line) & 0xFFFF);
        // On the last part comma is npos, so start wraps to 0, but the loop ends there.
        start = comma + 1;
    }
}

// "0xLEAF 0xEAX 0xEBX 0xECX 0xEDX [SL nn] [text]": the text is derived from the registers.
void ReadCpuidRow(DumpCursor& lines, DumpThread& thread, const std::string& line) {
    const std::vector<std::string> w = Words(line);
    if (w.size() < 5) lines.FailUnknown(line, "a CPUID table");
    const int at = lines.Line();
    const uint32_t leaf = Hex32(w[0], at);
    const DumpCpuidRecord record{Hex32(w[1], at), Hex32(w[2], at), Hex32(w[3], at), Hex32(w[4], at)};
    const std::string rest = AfterWords(line, 5);
    // -1 stands for a row with no sub-leaf marker.
    int subLeaf = -1;
    if (StartsWith(rest, "[SL ")) {
        const size_t close = rest.find(']');
        if (close == std::string::npos) lines.FailUnknown(line, "a CPUID table");
        // The number between "[SL " and "]" is read as decimal, so "[SL 01]" gives 1.
        subLeaf = static_cast<int>(ParseDecimal(Trim(rest.substr(4, close - 4)), at) & 0xFFFF);
    }
    // Consecutive rows of one leaf are its sub-leaves, and each must carry the marker for its
    // position: the second row [SL 01], the third [SL 02].
    if (!thread.cpuid.empty() && thread.cpuid.back().leaf == leaf) {
        DumpCpuidLeaf& entry = thread.cpuid.back();
        if (subLeaf != static_cast<int>(entry.records.size()))
            lines.Fail("a repeated leaf needs the next sub-leaf marker [SL " + std::to_string(entry.records.size()) + "]");
        entry.records.push_back(record);
        return;
    }
    // A new leaf must be higher than the last; equal leaves are merged above.
    if (!thread.cpuid.empty() && leaf < thread.cpuid.back().leaf) lines.Fail("CPUID leaves must ascend");
    if (subLeaf > 0) lines.Fail("a leaf's first row has sub-leaf marker [SL 00] or none");
    thread.cpuid.push_back(DumpCpuidLeaf{leaf, {record}});
}

// "0xINDEX 0xEDX 0xEAX"; a masked copy shows "0xINDEX <measured>", read as 0.
void ReadMsrRow(DumpCursor& lines, DumpThread& thread, const std::string& line) {
    const std::vector<std::string> w = Words(line);
    const bool masked = w.size() == 2 && w[1] == kMaskedValue;
    if (w.size() != 3 && !masked) lines.FailUnknown(line, "an MSR table");
    const int at = lines.Line();
    // EDX becomes the high half and EAX the low: "0x10 0x00000001 0x00000002" gives
    // 0x0000000100000002.
    const DumpMsr msr{Hex32(w[0], at), masked ? 0 : uint64_t{Hex32(w[1], at)} << 32 | Hex32(w[2], at)};
    // Indexes must strictly ascend, so a repeated index fails.
    if (!thread.msrs.empty() && msr.index <= thread.msrs.back().index) lines.Fail("MSR indexes must ascend");
    thread.msrs.push_back(msr);
}

bool IsCpuidTitle(const std::string& line) {
    for (const char* title : kCpuidRangeTitles) {
        // Matches by prefix, so text after a range title is allowed.
        if (StartsWith(line, title)) return true;
    }
    return false;
}

}  // namespace

void ReadRegisterSection(DumpCursor& lines, RegisterDump& dump) {
    Table table = Table::None;
    // Maps each APIC ID to the line where it first appears.
    std::map<uint64_t, int> apicIds;  // the line of each
    while (!lines.AtSectionEnd()) {
        const std::string line = lines.Take();
        if (line.empty()) {
            table = Table::None;
            continue;
        }
        std::string label, value;
        const bool labelled = SplitLabel(line, label, value);
        if (labelled && label == "APIC ID") {
            if (dump.cpus.size() == kMostProcessors)
                lines.Fail("more than " + std::to_string(kMostProcessors) + " logical processors");
            const uint64_t apicId = ParseDecimal(value, lines.Line());
            // emplace keeps an existing entry, so a line other than the current one means the ID
            // was listed before.
            if (const int first = apicIds.emplace(apicId, lines.Line()).first->second; first != lines.Line())
                lines.Fail("APIC ID " + std::to_string(apicId) + " is listed twice (first on line " +
                           std::to_string(first) + ")");
            dump.cpus.emplace_back();
            dump.cpus.back().line = lines.Line();
            dump.cpus.back().apicId = apicId;
            continue;
        }
        // Every other line belongs to the most recent APIC ID block.
        if (dump.cpus.empty()) lines.Fail("a register line before the first \"APIC ID\" line");
        DumpThread& thread = dump.cpus.back();
        if (labelled && label == "Processor topology") {
            ReadTopology(thread, value, lines.Line());
        } else if (IsCpuidTitle(line)) {
            table = Table::Cpuid;
        } else if (StartsWith(line, kMsrTitle)) {
            table = Table::Msr;
        } else if (table == Table::Cpuid) {
            ReadCpuidRow(lines, thread, line);
        } else if (table == Table::Msr) {
            ReadMsrRow(lines, thread, line);
        } else {
            lines.FailUnknown(line, kSection);
        }
    }
    if (dump.cpus.empty()) {
        lines.SkipBlankLines();
        // After skipping blanks, Line() + 1 names the next non-blank line, usually the following
        // section title.
        throw DumpError(lines.Line() + 1, "the register information lists no logical processor");
    }
}

}  // namespace replay
