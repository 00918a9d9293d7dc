// What follows the SMN blocks on AMD machines: "Mailbox dump" with the SMU mailbox replies of
// every package, and the SMU power-management tables.
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "sim/replay/dump_sections.h"

namespace replay {

namespace {

// A line starting with this sets the package for every reply record after it, until the next such
// line.
constexpr char kPackageLine[] = "Mailbox on Package";
constexpr char kRecordStart[] = "MId:";
constexpr size_t kArguments = 6;
// ReadPmTable checks the title's Length against this before it takes any entry line.
constexpr uint32_t kMostPmEntries = 1 << 16;  // the largest tables hold about 2000

// "MId: 0xM - Output: 0xO (D) 0xO ... - Input: 0xI ... - RId: 0xC  RRsp: 0xR  RArgs: 0xA"
constexpr size_t kRecordWords = 26;
// Word indexes in a record: the first output at 4 and its decimal copy at 5. Outputs 1 to 5 are
// words 6 to 10, and the six inputs are words 13 to 18.
constexpr size_t kOutputAt = 4, kDecimalAt = 5, kMoreOutputAt = 6, kInputAt = 13;

// The single message for any record whose words do not fit the layout, whichever word failed.
constexpr char kRecordShape[] =
    "expected \"MId: 0x... - Output: 0x... (decimal) 0x... x5 - Input: 0x... x6 - RId: 0x...  RRsp: 0x...  RArgs: 0x...\"";

// Eight uppercase digits after "0x" take ten characters, and the buffer leaves room for the
// terminator.
std::string Hex(uint32_t value) {
    char text[12];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// Indexes w without a bounds check, so ReadRecord must have checked the word count first.
void Expect(const DumpCursor& lines, const std::vector<std::string>& w, size_t at, const char* word) {
    if (w[at] != word) lines.Fail(kRecordShape);
}

// Requires the "0x" prefix, which ParseHex alone would let go. At most eight digits are allowed,
// so the value fits 32 bits.
uint32_t Hex32(const DumpCursor& lines, const std::string& word) {
    if (!StartsWith(word, "0x")) lines.Fail(kRecordShape);
    return static_cast<uint32_t>(ParseHex(word, lines.Line(), 8));
}

// The "(%010d)" copy of the first output word must agree with it.
void CheckDecimal(const DumpCursor& lines, const std::string& word, uint32_t output) {
    // At least three characters leave one inside the brackets, so digits[0] exists. A lone "-"
    // becomes empty, and ParseDecimal rejects it.
    if (word.size() < 3 || word.front() != '(' || word.back() != ')') lines.Fail(kRecordShape);
    std::string digits = word.substr(1, word.size() - 2);
    const bool negative = digits[0] == '-';
    if (negative) digits.erase(0, 1);
    const uint64_t magnitude = ParseDecimal(digits, lines.Line());
    // Compares as signed 32-bit. For example, output 0xFFFFFFFF printed as "(-000000001)" gives
    // magnitude 1 and value -1, which equals int32_t(0xFFFFFFFF).
    const int64_t value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    if (value != static_cast<int32_t>(output))
        lines.Fail("the decimal " + word + " is not the output " + Hex(output) + " it repeats");
}

void ReadRecord(DumpCursor& lines, RegisterDump& dump, int package, const std::string& line) {
    const std::vector<std::string> w = Words(line);
    if (w.size() != kRecordWords) lines.Fail(kRecordShape);
    // The label and separator words at their fixed indexes, written as text and read back with
    // atoi.
    const char* const fixed[][2] = {{"0", "MId:"},    {"2", "-"},       {"3", "Output:"}, {"11", "-"},
                                    {"12", "Input:"}, {"19", "-"},      {"20", "RId:"},   {"22", "RRsp:"},
                                    {"24", "RArgs:"}};
    for (const auto& [at, word] : fixed) Expect(lines, w, static_cast<size_t>(std::atoi(at)), word);
    DumpMailboxRecord record;
    record.line = lines.Line();
    record.package = package;
    record.message = Hex32(lines, w[1]);
    record.output[0] = Hex32(lines, w[kOutputAt]);
    CheckDecimal(lines, w[kDecimalAt], record.output[0]);
    for (size_t i = 1; i < kArguments; ++i) record.output[i] = Hex32(lines, w[kMoreOutputAt + i - 1]);
    for (size_t i = 0; i < kArguments; ++i) record.input[i] = Hex32(lines, w[kInputAt + i]);
    // The values after the RId:, RRsp: and RArgs: labels.
    record.cmd = Hex32(lines, w[21]);
    record.rsp = Hex32(lines, w[23]);
    record.args = Hex32(lines, w[25]);
    dump.mailboxes.push_back(record);
}

// An entry as std::fixed printed it ("1.500000", "-0.000000", "nan", "-inf"); a masked copy's
// "<measured>" reads as 0.
float Entry(const DumpCursor& lines, const std::string& text) {
    if (text == kMaskedValue) return 0;
    const char* begin = text.c_str();
    char* end = nullptr;
    // Requiring a digit, '-', 'n' or 'i' first keeps strtof from skipping leading blanks or taking
    // a '+' or '.' start.
    const bool plausible = !text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-' ||
                                             text[0] == 'n' || text[0] == 'i');
    // When the text is not plausible, end stays null, so the check below fails it.
    const float value = plausible ? std::strtof(begin, &end) : 0;
    // The whole word must be consumed, so "1.5x" or "1.5 " is rejected.
    if (!plausible || end != begin + text.size()) lines.Fail("'" + text + "' is not a table entry");
    return value;
}

// The title's word count is checked before this is called, so w[at] is in range.
void ReadHeaderField(const DumpCursor& lines, const std::vector<std::string>& w, size_t at, const char* label) {
    if (w[at] != label) lines.Fail("expected \"AMD PM Table on Bus B Index I Version 0xV Length L\"");
}

}  // namespace

void ReadMailboxes(DumpCursor& lines, RegisterDump& dump) {
    // Stays -1 until the first package line, so a record before it is rejected below.
    int package = -1;
    for (;;) {
        lines.SkipBlankLines();
        const std::string next = lines.Peek();
        // Peeks before taking, so the first line that is neither a package line nor a record is
        // left for the next section's reader.
        if (lines.AtEnd() || !(StartsWith(next, kPackageLine) || StartsWith(next, kRecordStart))) return;
        const std::string line = lines.Take();
        if (StartsWith(line, kPackageLine)) {
            const std::vector<std::string> w = Words(line);
            if (w.size() != 4) lines.Fail("expected \"Mailbox on Package N\"");
            package = static_cast<int>(ParseDecimal(w[3], lines.Line()) & 0xFFFF);
            continue;
        }
        if (package < 0) lines.Fail("a mailbox reply before the first \"Mailbox on Package N\" line");
        ReadRecord(lines, dump, package, line);
    }
}

// "Offset 0301 (0x04B4): 1.500000", one line per entry.
void ReadPmTable(DumpCursor& lines, RegisterDump& dump, const std::string& title) {
    const std::vector<std::string> w = Words(title);
    // "AMD PM Table on Bus B Index I Version 0xV Length L" is twelve words, with B, I, 0xV and L
    // at indexes 5, 7, 9 and 11.
    if (w.size() != 12) lines.Fail("expected \"AMD PM Table on Bus B Index I Version 0xV Length L\"");
    ReadHeaderField(lines, w, 4, "Bus");
    ReadHeaderField(lines, w, 6, "Index");
    ReadHeaderField(lines, w, 8, "Version");
    ReadHeaderField(lines, w, 10, "Length");
    DumpPmTable table;
    // Kept so that each entry's error message can point back at the table's title.
    table.line = lines.Line();
    table.bus = static_cast<uint32_t>(ParseDecimal(w[5], lines.Line()) & 0xFFFFFFFF);
    table.index = static_cast<uint32_t>(ParseDecimal(w[7], lines.Line()) & 0xFFFFFFFF);
    table.version = static_cast<uint32_t>(ParseHex(w[9], lines.Line(), 8));
    const uint64_t length = ParseDecimal(w[11], lines.Line());
    // A zero length, or one above 65536, fails before any entry is read.
    if (length == 0 || length > kMostPmEntries) lines.Fail("a table of " + w[11] + " entries");
    for (uint32_t i = 0; i < length; ++i) {
        const std::string line = lines.Take();
        const std::vector<std::string> e = Words(line);
        char label[24], number[16];
        // Each entry must name its own number and byte offset. Entry 301, for example, must read
        // "Offset 0301 (0x04B4):", because 301 × 4 = 1204 = 0x4B4.
        std::snprintf(label, sizeof label, "(0x%04X):", i * 4);
        std::snprintf(number, sizeof number, "%04u", i);
        if (e.size() != 4 || e[0] != "Offset" || ParseDecimal(e[1], lines.Line()) != i || e[2] != label)
            lines.Fail("expected entry " + std::to_string(i) + " of the table at line " + std::to_string(table.line) +
                       ": \"Offset " + number + " " + label + " VALUE\"");
        // Entries are pushed in order, so entries[i] is entry i.
        table.entries.push_back(Entry(lines, e[3]));
    }
    dump.pmTables.push_back(std::move(table));
}

}  // namespace replay
