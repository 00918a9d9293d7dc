// The Zen identification tables: code name, revision, platform and process node by signature
// and package type, on the rows that depend on the package type and on unknown parts.
#include "amd/amd_zen_identification.h"

#include <gtest/gtest.h>

namespace {

TEST(ZenIdentification, NamesBySignatureAndPackageType) {
    const struct {
        uint32_t signature;
        int64_t packageType;
        const char* codename;
        const char* revision;
        const char* platform;
        int64_t lithography;
    } rows[] = {
        {0x830F10, 7, "Castle Peak", "CPK-B0", "Socket SP3r2 (LGA 4094)", 7000},
        {0x830F10, 4, "Rome", "SSP-B0", "Socket SP3 (LGA 4094)", 7000},
        {0x830F10, 1, "Rome", "SSP-B0", "", 7000},  // no socket of that type in the group
        {0x830F10, -1, "Zen 2", "SSP-B0", "", 7000},  // package type unknown: the generation
        {0x800F10, 1, "Zen", "ZP-B0", "", 14000},
        {0x800F11, 2, "Summit Ridge", "ZP-B1", "Socket AM4 (1331 pin)", 14000},
        {0x800F82, 7, "Colfax", "PiR-B2", "Socket SP3r2 (LGA 4094)", 12000},
        {0xA70F52, 0, "Phoenix", "PHX-A2", "Socket AM5 (LGA 1718)", 4000},
        {0xA70F52, 1, "Hawk Point", "HPT-A2", "Socket FP8 (BGA)", 4000},
        {0xA60F12, 0, "Raphael", "RPL-B2", "Socket AM5 (LGA 1718)", 5000},
        {0xA50F00, 0, "Cezanne", "CZN-A0", "Socket FP6 (BGA 1140)", 7000},
        {0xB20F40, 1, "Strix Point", "STX1-B0", "Socket FP8 (BGA)", 4000},
        {0xB10F00, 4, "Turin-Dense", "", "", 3000},
        // Keys no row names: the generation where the family's model ranges tell it.
        {0x880F40, 2, "Zen 2", "", "", 0},
        {0x850F00, 2, "Zen", "", "", 12000},
        {0xA70FF0, 1, "Zen 4", "", "", 0},
        {0xA80F00, 0, "", "", "", 0},
        {0xB70F40, 0, "Zen 5", "", "", 0},
        {0xB50F00, 0, "", "", "", 0},
    };
    for (const auto& row : rows) {
        const uint32_t key = row.signature & ~0xFu;
        SCOPED_TRACE(testing::Message() << std::hex << row.signature << " package type " << row.packageType);
        EXPECT_EQ(row.codename, ZenCodename(key, row.packageType));
        EXPECT_EQ(row.revision, ZenRevision(row.signature, row.packageType));
        EXPECT_EQ(row.platform, ZenPlatform(key, row.packageType));
        EXPECT_EQ(row.lithography, ZenLithography(key));
    }
}

}  // namespace
