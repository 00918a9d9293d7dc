/*
 * Builds the ordered list of mailbox messages for a processor key. kFirst is appended first, then
 * each segment of the first row whose key list holds the key, in the row's order. Every message is
 * kept only if its package-type set admits the caller's type. Rows share segments such as kApuList
 * and kGenoa, so editing a segment changes every row that uses it. A key found in no row gets only
 * kFirst's entries.
 */
#include "amd/amd_mailbox_messages.h"

#include "amd/amd_limit_descriptor.h"
#include "amd/amd_package_types.h"

#include <algorithm>
#include <span>

namespace {

struct ListedMessage {
    AmdMailboxMessage message;
    AmdPackageTypes packageTypes;
};

// An Rsmu message with argument 0; the type set defaults to any package type. Fields are mailbox,
// id, argument, unlike AmdLimitMessage, which puts the id first.
constexpr ListedMessage R(uint32_t id, AmdPackageTypes types = kAnyPackageType) {
    return {{kAmdMailboxRsmu, id, 0}, types};
}
constexpr ListedMessage RArg(uint32_t id, uint32_t argument) {
    return {{kAmdMailboxRsmu, id, argument}, kAnyPackageType};
}
constexpr ListedMessage HArg(uint32_t id, uint32_t argument) {
    return {{kAmdMailboxHsmp, id, argument}, kAnyPackageType};
}
constexpr ListedMessage M(uint32_t id) { return {{kAmdMailboxMp1, id, 0}, kAnyPackageType}; }

constexpr AmdPackageTypes kType2 = PackageType(2);
// All known types except 2, so kType2 and kTypeNot2 never both admit one type. The ids 0x82 to
// 0x85 appear in kPicasso under each set, yet each one is appended at most once per call.
constexpr AmdPackageTypes kTypeNot2 = kKnownPackageTypes & ~PackageType(2);
constexpr AmdPackageTypes kType4Or7 = PackageType(4) | PackageType(7);
constexpr AmdPackageTypes kType0 = PackageType(0);

using Segment = std::span<const ListedMessage>;

const ListedMessage kFirst[] = {R(0x02)};

const ListedMessage kSummitRidge[] = {M(0x36), M(0x3A)};

const ListedMessage kPinnacleRidge[] = {R(0x0B),         R(0x0C),         R(0x69, kType2), R(0x6F, kType2),
                                        R(0x66, kType4Or7), R(0x70, kType4Or7), M(0x36),       M(0x3A)};

// Ids 0x0A and 0x0B with arguments 3 and 5; the two rows that begin with this segment differ only
// in the segment that follows.
const ListedMessage kRavenTableBases[] = {RArg(0x0A, 3), RArg(0x0B, 3), RArg(0x0A, 5), RArg(0x0B, 5)};

const ListedMessage kRavenHsmp[] = {HArg(0x2A, 1), HArg(0x2C, 1), HArg(0x2D, 1), M(0x43), M(0x46)};

const ListedMessage kPicasso[] = {
    M(0x43),          M(0x46),
    R(0x68, kType2),  R(0x78, kType2),  R(0x79, kType2),  R(0x7A, kType2),  R(0x7B, kType2),
    R(0x80, kType2),  R(0x84, kType2),  R(0x85, kType2),  R(0x82, kType2),  R(0x83, kType2),
    R(0x62, kTypeNot2), R(0x72, kTypeNot2), R(0x73, kTypeNot2), R(0x74, kTypeNot2), R(0x77, kTypeNot2),
    R(0x7F, kTypeNot2), R(0x83, kTypeNot2), R(0x84, kTypeNot2), R(0x81, kTypeNot2), R(0x82, kTypeNot2),
};

const ListedMessage kMatisse[] = {R(0x06), R(0x08), R(0x59), R(0x6C), R(0x6E), R(0x6F), M(0x23), M(0x2C)};

// The APU list from Renoir on.
const ListedMessage kApuList[] = {R(0x06), R(0x0D), R(0x0E), R(0x0F), R(0x11), R(0x12), R(0x15),
                                  R(0x16), R(0x13), R(0x14), R(0x1E), R(0x66), R(0x82)};

const ListedMessage kMp1Limit[] = {M(0x5F)};

const ListedMessage kPhoenix[] = {R(0xE5), R(0xC4, kType0), M(0x5F)};

const ListedMessage kStrixPoint[] = {R(0x85), R(0xE5), R(0xC4, kType0), M(0x5F)};

const ListedMessage kRaphaelPrefix[] = {R(0xD8), R(0xDD), R(0xCE), R(0xCF)};

const ListedMessage kGenoa[] = {R(0x04), R(0x05), R(0x35), R(0x5C), R(0x6D), R(0x6E), M(0x23), M(0x2C)};

struct MessageRow {
    std::vector<uint32_t> keys;
    // Spans over the static arrays above, so they stay valid for the program's lifetime; they are
    // appended in this order.
    std::vector<Segment> segments;  // after kFirst
};

const MessageRow kMessageRows[] = {
    {{0x800F00, 0x800F10}, {kSummitRidge}},
    {{0x800F80}, {kPinnacleRidge}},
    {{0x810F10, 0x820F00}, {kRavenTableBases, kRavenHsmp}},
    {{0x810F80}, {kRavenTableBases, kPicasso}},
    {{0x830F00, 0x830F10, 0x870F00, 0x870F10, 0x890F00, 0x890F10, 0x890F80, 0x8A0F00, 0xA00F00, 0xA00F10,
      0xA20F00, 0xA20F10},
     {kMatisse}},
    {{0x860F00, 0x860F80, 0xA50F00}, {kApuList}},
    {{0xA40F00, 0xA40F40}, {kMp1Limit, kApuList}},
    {{0xA70F00, 0xA70F40, 0xA70F50, 0xA70F80, 0xA70FC0}, {kPhoenix, kApuList}},
    {{0xB20F00, 0xB20F40, 0xB30F00, 0xB30F80}, {kStrixPoint, kApuList}},
    {{0xA10F00, 0xA10F10, 0xA10F80}, {kGenoa}},
    {{0xA60F00, 0xA60F10, 0xB40F00, 0xB40F40}, {kRaphaelPrefix, kGenoa}},
};

// Keeps the segment's order and any repeats as listed; only the package-type filter drops entries.
void Append(std::vector<AmdMailboxMessage>& out, Segment segment, int64_t packageType) {
    for (const ListedMessage& listed : segment) {
        if (PackageTypeIn(listed.packageTypes, packageType)) {
            out.push_back(listed.message);
        }
    }
}

// A linear search that returns the first row whose keys hold the key, or null.
const MessageRow* FindRow(uint32_t key) {
    for (const MessageRow& row : kMessageRows) {
        if (std::ranges::find(row.keys, key) != row.keys.end()) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace

// Returns the list by value. For an unknown key FindRow is null, so only kFirst's filtered entries
// are returned.
std::vector<AmdMailboxMessage> AmdMailboxMessagesFor(uint32_t key, int64_t packageType) {
    std::vector<AmdMailboxMessage> messages;
    Append(messages, kFirst, packageType);
    if (const MessageRow* row = FindRow(key)) {
        for (Segment segment : row->segments) {
            Append(messages, segment, packageType);
        }
    }
    return messages;
}
