/*
 * Classifies one line of the description file by its shape and, where the shape fits, parses its
 * hexadecimal key fields into a DescriptionLine. ParseDescriptionLine drops ignored lines and
 * lines without '=', then hands a key without ':' to VendorLine and a key with ':' to DeviceLine.
 * Both start from their rejected kind and switch to Vendor or Device only after every check has
 * passed, so each early return reports a rejection. The text in the result is a view into the
 * caller's line and is valid only while that line lives.
 */
#include "diagnostics/description_line.h"

#include <array>
#include <cstddef>
#include <optional>

namespace ardentis {
namespace {

constexpr char kValueSeparator = '=';
constexpr char kFieldSeparator = ':';
constexpr char kCommentStart = ';';
constexpr uint32_t kMaxId = 0xFFFF;            // PCI vendor, device and subsystem ids are 16 bits
constexpr size_t kRevisionDigits = 2;
constexpr size_t kMaxKeyFields = 5;           // vendor, device, subsystem vendor, subsystem device, revision
// Puts the subsystem device in the upper 16 bits; subsystem vendor 0x1043 with subsystem device
// 0x8694 gives 0x86941043.
constexpr uint32_t kSubsystemDeviceShift = 16;

// A leading '=' would leave an empty key and end up as a rejected vendor; testing it here makes
// the line Ignored instead.
bool IsIgnoredFirstCharacter(char c) {
    return c == kValueSeparator || c == kCommentStart || c == '\r' || c == '\n' || c == '\t';
}

// Accepts both letter cases; -1 marks any other character.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A non-empty run of hexadecimal digits whose value fits in 16 bits (leading zeros allowed).
std::optional<uint32_t> ParseId(std::string_view field) {
    if (field.empty()) return std::nullopt;
    uint32_t value = 0;
    for (char c : field) {
        int digit = HexDigit(c);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<uint32_t>(digit);
        // Checking after every digit keeps the value at most 0xFFFF * 16 + 15, so it never
        // overflows; "10000" fails at its fifth digit, while "0000FFFF" passes.
        if (value > kMaxId) return std::nullopt;
    }
    return value;
}

std::optional<uint32_t> ParseRevision(std::string_view field) {
    // Exactly two digits: "0A" gives 10, while "A" and "00A" are rejected.
    if (field.size() != kRevisionDigits) return std::nullopt;
    return ParseId(field);
}

// Splits the key of a device line; false when it has more fields than the format knows.
bool SplitKey(std::string_view key, std::array<std::string_view, kMaxKeyFields>& fields, size_t& count) {
    count = 0;
    while (true) {
        size_t end = key.find(kFieldSeparator);
        // The capacity test comes before the store, so a sixth field returns false. A trailing ':'
        // leaves an empty last field, which ParseId later rejects.
        if (count == fields.size()) return false;
        fields[count++] = key.substr(0, end);
        if (end == std::string_view::npos) return true;
        key.remove_prefix(end + 1);
    }
}

DescriptionLine VendorLine(std::string_view key, std::string_view value) {
    DescriptionLine line;
    line.kind = DescriptionLineKind::RejectedVendor;
    std::optional<uint32_t> id = ParseId(key);
    // A vendor needs a non-zero id and a non-empty name.
    if (!id || *id == 0 || value.empty()) return line;
    line.kind = DescriptionLineKind::Vendor;
    line.id = *id;
    line.text = value;
    return line;
}

DescriptionLine DeviceLine(std::string_view key, std::string_view value) {
    DescriptionLine line;
    line.kind = DescriptionLineKind::RejectedDevice;
    std::array<std::string_view, kMaxKeyFields> fields;
    size_t count = 0;
    // Keys with more than five fields are rejected.
    if (!SplitKey(key, fields, count)) return line;

    // fields[0], the vendor ID, is not read: a device belongs to the vendor line above it.
    std::optional<uint32_t> device = ParseId(fields[1]);
    // SplitKey gives at least two fields here, because the caller only sends keys containing ':'.
    if (!device) return line;
    line.id = *device;

    size_t next = 2;
    // A third field is told apart by its length: two characters make a revision, as in
    // "1002:67DF:E7"; any other length begins a subsystem pair. A two-digit subsystem vendor is
    // therefore read as a revision, and its line then fails the field count.
    if (count > next && fields[next].size() == kRevisionDigits) {
        std::optional<uint32_t> revision = ParseRevision(fields[next]);
        if (!revision) return line;
        line.revision = *revision;
        ++next;
    } else if (count > next) {
        if (count < next + 2) return line;  // a subsystem vendor without its subsystem device
        std::optional<uint32_t> subVendor = ParseId(fields[next]);
        std::optional<uint32_t> subDevice = ParseId(fields[next + 1]);
        if (!subVendor || !subDevice) return line;
        // "1002:67DF:1043:04FB" gives subsystem 0x04FB1043.
        line.subsystem = *subDevice << kSubsystemDeviceShift | *subVendor;
        next += 2;
        // After a subsystem pair, only a revision may follow.
        if (count > next) {
            std::optional<uint32_t> revision = ParseRevision(fields[next]);
            if (!revision) return line;
            line.revision = *revision;
            ++next;
        }
    }
    if (count != next) return line;  // fields after the revision

    // Only the first '=' was taken as the separator, so "1002:67DF==X2" arrives here as "=X2" and
    // yields a continuation with text "X2".
    if (!value.empty() && value.front() == kValueSeparator) {
        line.continuation = true;
        value.remove_prefix(1);
    }
    line.kind = DescriptionLineKind::Device;
    line.text = value;
    return line;
}

}  // namespace

DescriptionLine ParseDescriptionLine(std::string_view text) {
    if (text.empty() || IsIgnoredFirstCharacter(text.front())) return {};
    // Every later '=' stays in the value, which is how a continuation reaches DeviceLine.
    size_t separator = text.find(kValueSeparator);
    if (separator == std::string_view::npos) return {};
    std::string_view key = text.substr(0, separator);
    std::string_view value = text.substr(separator + 1);
    // An empty value is not filtered out before VendorLine, so "1002=" becomes RejectedVendor.
    if (key.find(kFieldSeparator) == std::string_view::npos) return VendorLine(key, value);
    // A device-shaped key with nothing after '=' is Ignored and never reaches DeviceLine.
    if (value.empty()) return {};
    return DeviceLine(key, value);
}

}  // namespace ardentis
