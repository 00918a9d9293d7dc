/*
 * Converts pci.ids text into description-file lines in one pass. ConvertPciIds reads each line,
 * takes its level from the number of leading tabs and keeps the current vendor and device keys as
 * prefixes for the lines below. ParseEntry reads the hex IDs at the start of an entry, and
 * DescriptionValue turns the rest into a value that fits a description line. Every vendor-level
 * line clears both keys, so devices and subsystems under a vendor that does not parse, or under
 * the class section, are dropped.
 */
#include "diagnostics/tools/pci_ids_converter.h"

#include <istream>
#include <ostream>

#include "diagnostics/description_file.h"

namespace ardentis {
namespace {

constexpr size_t kIdDigits = 4;
constexpr char kComment = '#';
constexpr std::string_view kClassHeader = "C ";
constexpr std::string_view kVersionComment = "#\tVersion: ";
constexpr std::string_view kBlanks = " \t";
// Longest key ("vvvv:dddd:ssss:tttt=") and the line end around the value.
constexpr size_t kLineOverhead = 4 * kIdDigits + 4 + 1;
constexpr size_t kMaxValueBytes = kMaxDescriptionLineBytes - kLineOverhead;

bool IsHexId(std::string_view text) {
    // Only the first four characters are checked; ParseEntry itself demands the blank after them.
    if (text.size() < kIdDigits) return false;
    for (size_t i = 0; i < kIdDigits; ++i) {
        char c = text[i];
        bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return false;
    }
    return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Reads "iiii<blanks>Name" (ids.size() ids separated by single spaces) from the start of text.
bool ParseEntry(std::string_view text, std::string_view* ids, size_t idCount, std::string& value) {
    for (size_t i = 0; i < idCount; ++i) {
        if (!IsHexId(text)) return false;
        ids[i] = text.substr(0, kIdDigits);
        text.remove_prefix(kIdDigits);
        // An ID must be followed by a blank. Between IDs exactly one blank is consumed, and after
        // the last ID the blanks stay for DescriptionValue to trim: "1028 0a12  Name" gives 1028
        // and 0a12, and leaves "  Name".
        if (text.empty() || !IsBlank(text.front())) return false;
        if (i + 1 < idCount) text.remove_prefix(1);
    }
    value = DescriptionValue(text, kMaxValueBytes);
    // An entry whose name is empty or unusable is not written.
    return !value.empty();
}

bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string DescriptionValue(std::string_view name, size_t maxBytes) {
    size_t first = name.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    // Trims blanks and tabs at both ends: "  Intel \t" becomes "Intel".
    name = name.substr(first, name.find_last_not_of(kBlanks) - first + 1);
    if (name.find('\0') != std::string_view::npos) return {};

    std::string value;
    if (name.front() == '=') value.push_back(' ');
    value.append(name);
    if (value.size() > maxBytes) {
        size_t cut = maxBytes;
        while (cut > 0 && IsUtf8Continuation(value[cut])) --cut;
        value.resize(cut);
    }
    return value;
}

size_t ConvertPciIds(std::istream& in, std::ostream& out) {
    out << "; PCI vendor, device and subsystem names, converted from the PCI ID database\n";
    std::string line;
    std::string value;
    std::string vendor;  // empty: no usable vendor above
    std::string device;  // "vvvv:dddd", empty: no usable device above
    bool inClasses = false;
    size_t written = 0;

    while (std::getline(in, line)) {
        // Dropping the CR lets files with CRLF line ends parse the same.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string_view text = line;
        // Checked before comments are skipped, because the version line is itself a comment; it is
        // carried over as a ';' line.
        if (text.starts_with(kVersionComment)) {
            out << "; version " << text.substr(kVersionComment.size()) << '\n';
            continue;
        }
        if (text.empty() || text.front() == kComment) continue;

        size_t depth = 0;
        while (depth < text.size() && text[depth] == '\t') ++depth;
        text.remove_prefix(depth);
        std::string_view ids[2];

        if (depth == 0) {
            vendor.clear();
            device.clear();
            // A "C " header starts the class section, whose deeper lines are skipped until a
            // vendor-level line without "C " ends it.
            inClasses = text.starts_with(kClassHeader);
            if (inClasses || !ParseEntry(text, ids, 1, value)) continue;
            vendor = ids[0];
            out << vendor << '=' << value << '\n';
            ++written;
        } else if (depth == 1) {
            device.clear();
            // device is cleared first, so subsystems below a device line that fails to parse are
            // dropped too.
            if (inClasses || vendor.empty() || !ParseEntry(text, ids, 1, value)) continue;
            device = vendor + ':' + std::string(ids[0]);
            out << device << '=' << value << '\n';
            ++written;
        } else if (depth == 2) {
            if (inClasses || device.empty() || !ParseEntry(text, ids, 2, value)) continue;
            out << device << ':' << ids[0] << ':' << ids[1] << '=' << value << '\n';
            ++written;
        }
    }
    return written;
}

}  // namespace ardentis
