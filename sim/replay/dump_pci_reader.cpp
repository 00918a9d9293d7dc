// "PCI Register dump" and "SMN Register dump" with what follows it on AMD machines.
#include <algorithm>

#include "sim/replay/dump_sections.h"

namespace replay {

namespace {

constexpr uint32_t kRowBytes = 16;
constexpr uint32_t kLegacyConfigSize = 256;    // rows 00 to F0 are always shown
constexpr uint32_t kExtendedConfigSize = 4096;
constexpr uint32_t kMaxBus = 255, kMaxDevice = 31, kMaxFunction = 7;
constexpr char kCollapsedRows[] = "...";

// Description texts from the program's "pcidevs.txt": the machine does not need them.
const char* const kNameLabels[] = {"Vendor", "Device", "Description", "SubSytem Vendor"};
// Decoded from the configuration image, which the grid shows whole.
const char* const kIdentificationLabels[] = {"Vendor ID",   "Device ID",           "Class Code ID", "Sub Class Code ID",
                                             "Revision ID", "Sub System Device ID", "Sub System Vendor ID"};

bool IsNameLabel(const std::string& label) {
    return std::find_if(std::begin(kNameLabels), std::end(kNameLabels),
                        [&](const char* name) { return label == name; }) != std::end(kNameLabels);
}

// Splits one comma-separated part into label and value, checks the label, and parses up to 8 hex
// digits against limit. For example, "Device #: 0x20" fails because 0x20 exceeds 31.
uint32_t Field(const std::string& part, const char* label, uint32_t limit, int line) {
    std::string found, value;
    if (!SplitLabel(part, found, value) || found != label)
        throw DumpError(line, "expected \"Bus #: B, Device #: D, Function #: F\"");
    const uint64_t number = ParseHex(value, line, 8);
    if (number > limit) throw DumpError(line, std::string(label) + " " + value + " is out of range");
    return static_cast<uint32_t>(number);
}

// "Bus #: 0x00, Device #: 0x1F, Function #: 0x03"
void ReadAddress(DumpPciFunction& f, const std::string& line, int at) {
    // With no first comma, the second search starts at npos and also returns npos, so one check
    // covers both.
    const size_t first = line.find(','), second = line.find(',', first == std::string::npos ? first : first + 1);
    if (first == std::string::npos || second == std::string::npos)
        throw DumpError(at, "expected \"Bus #: B, Device #: D, Function #: F\"");
    f.bus = Field(line.substr(0, first), "Bus #", kMaxBus, at);
    f.device = Field(line.substr(first + 1, second - first - 1), "Device #", kMaxDevice, at);
    f.function = Field(line.substr(second + 1), "Function #", kMaxFunction, at);
}

void ReadIdentification(DumpCursor& lines, DumpPciFunction& f) {
    // The seven labels must come in exactly this order, one line each. Only Vendor ID and Device
    // ID are kept; the others are parsed only to check that they are hex.
    for (const char* expected : kIdentificationLabels) {
        const std::string line = lines.Take();
        std::string label, value;
        if (!SplitLabel(line, label, value) || label != expected) lines.Fail(std::string("expected \"") + expected + ": 0x....\"");
        const uint32_t id = static_cast<uint32_t>(ParseHex(value, lines.Line(), 8));
        if (label == std::string("Vendor ID")) f.vendorId = id;
        if (label == std::string("Device ID")) f.deviceId = id;
    }
}

// Sixteen "%02X" bytes (fewer in the last row of an SMN block) after the row's label.
// A masked copy shows a row that moves as "LABEL <measured>": read as zeros.
std::vector<uint8_t> RowBytes(DumpCursor& lines, const std::vector<std::string>& words, size_t most) {
    // A masked row reads as most zero bytes, so the caller's 16-byte check still passes.
    if (words.size() == 2 && words[1] == kMaskedValue) return std::vector<uint8_t>(most);
    // Accepts from 1 to most bytes; only callers that need full rows check for 16.
    if (words.size() < 2 || words.size() - 1 > most) lines.Fail("a grid row holds 1 to 16 bytes after its offset");
    std::vector<uint8_t> bytes;
    for (size_t i = 1; i < words.size(); ++i) bytes.push_back(static_cast<uint8_t>(ParseHex(words[i], lines.Line(), 2)));
    return bytes;
}

void TakeGridHeader(DumpCursor& lines) {
    lines.SkipBlankLines();
    // Takes the line before failing so the message names the non-header line.
    if (!IsGridHeader(lines.Take())) lines.Fail("expected the column header \"0 1 2 ... F\" of a hex grid");
}

// The hex grid of a configuration image: rows 00 to F0 always; rows beyond them, where each run
// of zero rows is one "..." line, only for a 4096-byte image.
void ReadConfigGrid(DumpCursor& lines, DumpPciFunction& f) {
    TakeGridHeader(lines);
    // Starts from 4096 zero bytes so that rows collapsed into "..." stay zero; a legacy image is
    // cut back to 256 bytes at the end.
    f.config.assign(kExtendedConfigSize, 0);
    uint32_t next = 0;  // offset of the next row shown
    bool collapsed = false, extended = false;
    while (!lines.AtEnd() && !lines.Peek().empty()) {
        const std::string line = lines.Take();
        const std::vector<std::string> words = Words(line);
        if (words.size() == 1 && words[0] == kCollapsedRows) {
            // "..." is allowed only once row F0 has been read (next >= 256), and never twice in a
            // row.
            if (next < kLegacyConfigSize || collapsed) lines.Fail("\"...\" stands only for zero rows after row F0");
            collapsed = extended = true;
            continue;
        }
        const uint64_t offset = ParseHex(words[0], lines.Line(), 3);
        // Without a "..." before it, a row must follow the last one directly; after a "...", any
        // later aligned offset is accepted. After row 0F0, for example, "..." then row 200 is
        // accepted, but row 0F0 again is not.
        if (offset % kRowBytes != 0 || offset < next || (!collapsed && offset != next))
            lines.Fail("row " + words[0] + " where row " + (collapsed ? "after " : "") +
                       std::to_string(next / kRowBytes) + "0 (hex) was expected");
        const std::vector<uint8_t> bytes = RowBytes(lines, words, kRowBytes);
        // RowBytes accepts short rows, but a configuration row must be full.
        if (bytes.size() != kRowBytes) lines.Fail("a configuration row holds 16 bytes");
        std::copy(bytes.begin(), bytes.end(), f.config.begin() + static_cast<long>(offset));
        next = static_cast<uint32_t>(offset) + kRowBytes;
        // Any row at 0x100 or beyond makes the image a 4096-byte one.
        extended |= offset >= kLegacyConfigSize;
        collapsed = false;
    }
    // A legacy image must end right after row F0 (next == 256). An extended one must reach row FF0
    // or end on a "..." that covers zero rows up to the end. Rows 000 to 100 followed by "..." are
    // complete.
    const bool complete = extended ? (collapsed || next == kExtendedConfigSize) : next == kLegacyConfigSize;
    if (!complete) lines.Fail("the configuration grid of the function at line " + std::to_string(f.line) + " ends early");
    f.config.resize(extended ? kExtendedConfigSize : kLegacyConfigSize);
}

// "SMN on PCI 0xVVVV:0xDDDD", then rows "0xADDRESS" + bytes from the block's base on.
void ReadSmnBlock(DumpCursor& lines, RegisterDump& dump, const std::string& title) {
    DumpSmnBlock block;
    // The caller has already taken the title, so this is the title's line.
    block.line = lines.Line();
    const std::vector<std::string> w = Words(title);
    // The title must have exactly four words, the last holding a colon; otherwise colon stays npos
    // and the read fails.
    const size_t colon = w.size() == 4 ? w[3].find(':') : std::string::npos;
    if (colon == std::string::npos) lines.Fail("expected \"SMN on PCI 0xVVVV:0xDDDD\"");
    block.vendorId = static_cast<uint32_t>(ParseHex(w[3].substr(0, colon), lines.Line(), 4));
    block.deviceId = static_cast<uint32_t>(ParseHex(w[3].substr(colon + 1), lines.Line(), 4));
    TakeGridHeader(lines);
    // The last block's rows run on to the title of the mailbox section.
    while (!lines.AtSectionEnd() && !lines.Peek().empty()) {
        const std::string line = lines.Take();
        const std::vector<std::string> words = Words(line);
        const uint64_t address = ParseHex(words[0], lines.Line(), 8);
        if (block.bytes.empty()) block.base = static_cast<uint32_t>(address);
        // Only the last row may be short: after a short row the byte count is no longer a multiple
        // of 16, so any further row fails. With base 0x1000 and 32 bytes read, the next row must
        // be 0x1020.
        if (block.bytes.size() % kRowBytes != 0 || address != block.base + block.bytes.size())
            lines.Fail("SMN rows follow each other 16 bytes apart");
        const std::vector<uint8_t> bytes = RowBytes(lines, words, kRowBytes);
        block.bytes.insert(block.bytes.end(), bytes.begin(), bytes.end());
    }
    dump.smn.push_back(std::move(block));
}

constexpr char kMailboxTitle[] = "Mailbox dump";
constexpr char kPmTableStart[] = "AMD PM Table on Bus";

}  // namespace

bool IsGridHeader(const std::string& line) {
    const std::vector<std::string> w = Words(line);
    static const char kDigits[] = "0123456789ABCDEF";
    // The header must be exactly sixteen single characters, 0 to F in order.
    if (w.size() != 16) return false;
    for (size_t i = 0; i < 16; ++i) {
        if (w[i].size() != 1 || w[i][0] != kDigits[i]) return false;
    }
    return true;
}

void ReadPciSection(DumpCursor& lines, RegisterDump& dump) {
    // Name lines are skipped wherever they stand. Each "Bus #" line starts a function, followed by
    // its identification lines and then its grid.
    while (!lines.AtSectionEnd()) {
        const std::string line = lines.Take();
        if (line.empty()) continue;
        std::string label, value;
        const bool labelled = SplitLabel(line, label, value);
        if (labelled && IsNameLabel(label)) continue;
        if (!labelled || label != "Bus #") lines.FailUnknown(line, "the PCI register dump");
        DumpPciFunction f;
        // The function remembers its "Bus #" line, for the "ends early" message of its grid.
        f.line = lines.Line();
        ReadAddress(f, line, lines.Line());
        ReadIdentification(lines, f);
        ReadConfigGrid(lines, f);
        dump.pci.push_back(std::move(f));
    }
}

void ReadSmnSection(DumpCursor& lines, RegisterDump& dump) {
    for (;;) {
        // This is the last section, so the loop returns only at the end of the text. Mailbox
        // sections and PM tables are read here as they come.
        lines.SkipBlankLines();
        std::string title;
        if (lines.AtEnd()) return;
        if (lines.AtSectionTitle(&title)) {
            if (title != kMailboxTitle) {
                // Takes the title so that Fail names it.
                lines.Take();
                lines.Fail("the section \"" + title + "\" does not belong after the SMN register dump");
            }
            // Takes the title and its rule; continue lets more blocks follow the mailboxes.
            lines.Take();
            lines.Take();
            ReadMailboxes(lines, dump);
            continue;
        }
        const std::string line = lines.Take();
        if (StartsWith(line, "SMN on PCI")) {
            ReadSmnBlock(lines, dump, line);
        } else if (StartsWith(line, kPmTableStart)) {
            ReadPmTable(lines, dump, line);
        } else {
            lines.FailUnknown(line, "the SMN register dump");
        }
    }
}

}  // namespace replay
