/*
 * Maps a processor key and a package type to where its TjMax, TDP and boost limits are found,
 * through a fixed table searched top to bottom. The first row whose key list holds the key and
 * whose package-type set admits the type is copied out. No match yields the all-zero descriptor.
 */
#include "amd/amd_limit_descriptor.h"

#include "amd/amd_package_types.h"

#include <algorithm>
#include <vector>

namespace {

// keys lists the signatures a row covers; the caller's package type must fall within packageTypes
// for the row to apply.
struct LimitRow {
    std::vector<uint32_t> keys;
    AmdPackageTypes packageTypes;
    AmdLimitDescriptor descriptor;
};

constexpr AmdLimitMessage Rsmu(uint32_t id) { return {id, kAmdMailboxRsmu}; }
constexpr AmdLimitMessage Mp1(uint32_t id) { return {id, kAmdMailboxMp1}; }
// Message id 0 in mailbox 0, the value of kAmdMailboxRsmu, and taken as no message.
constexpr AmdLimitMessage kNoMessage{};

// Rows are tried in order; the first whose key and package type match wins.
const LimitRow kLimitRows[] = {
    {{0xB40F40, 0xB40F00, 0xA60F10, 0xA60F00}, kAnyPackageType, {0x574, 0x578, 0x584, kNoMessage, kNoMessage}},
    {{0xB30F80, 0xB30F00, 0xB20F40, 0xB20F00}, kAnyPackageType, {0xA08, 0xA0C, 0xA78, Rsmu(0x85), Mp1(0x5F)}},
    {{0xAA0F00, 0xA10F80, 0xA10F10, 0xA10F00}, kAnyPackageType, {0x6CC, 0x6D0, 0x6DC, kNoMessage, kNoMessage}},
    {{0xA70FC0, 0xA70F80, 0xA70F50, 0xA70F40, 0xA70F00}, kAnyPackageType, {0, 0, 0x8F4, Rsmu(0xE5), Mp1(0x5F)}},
    {{0xA40F40, 0xA40F00}, kAnyPackageType, {0, 0, 0x744, Mp1(0x5F), Mp1(0x5F)}},
    {{0xA50F00}, kAnyPackageType, {0, 0, 0x630, kNoMessage, Rsmu(0x12)}},
    {{0xA20F10, 0xA20F00, 0x870F10, 0x870F00}, kAnyPackageType, {0x2B4, 0x2B8, 0x2C4, kNoMessage, kNoMessage}},
    {{0xA00F10, 0xA00F00, 0x830F10, 0x830F00}, kAnyPackageType, {0x314, 0x318, 0x324, kNoMessage, kNoMessage}},
    {{0x860F80, 0x860F00}, kAnyPackageType, {0, 0, 0x5D0, kNoMessage, kNoMessage}},
    // 810F80h answers the limits through other RSMU messages by package type, and not at
    // all while the package type is unknown.
    {{0x810F80}, PackageType(2), {0, 0, 0x494, Rsmu(0x85), Rsmu(0x82)}},
    {{0x810F80}, kKnownPackageTypes, {0, 0, 0x494, Rsmu(0x84), Rsmu(0x81)}},
    {{0x810F80}, kAnyPackageType, {0, 0, 0x494, kNoMessage, kNoMessage}},
    {{0x820F00, 0x810F10}, kAnyPackageType, {0, 0, 0x494, Mp1(0x43), Mp1(0x43)}},
};

}  // namespace

// Row order decides keys listed more than once: for 810F80h, the type 2 row must precede the
// known-types row, and that row must precede the catch-all; otherwise the wider set would shadow
// the narrower one.
AmdLimitDescriptor LookupAmdLimitDescriptor(uint32_t key, int64_t packageType) {
    for (const LimitRow& row : kLimitRows) {
        if (PackageTypeIn(row.packageTypes, packageType) && std::ranges::find(row.keys, key) != row.keys.end()) {
            return row.descriptor;
        }
    }
    return {};
}
