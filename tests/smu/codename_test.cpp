// Processor generations and their mailboxes: the codename of a signature and package type, its
// name, and the RSMU / MP1 / HSMP addresses a record gets.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "smu/amd-mailbox.h"
#include "support/smu_mailbox_addresses.h"
#include "tests/smu/fake_amd_machine.h"

namespace {

// A signature and package type as passed to getCodename, the codename number it must return, and
// the name getCodenameString must give for that number.
struct CodenameCase {
    uint32_t signature;
    uint32_t pkgType;
    uint32_t codename;
    const char* name;
};

// Signatures are listed more than once where the package type decides. For example, 0x800F82 gives
// 7 with type 2, 6 with types 4 and 7, and 0 with type 0, so a type the row does not name reads as
// Unknown. Codename 38 is non-zero yet named "Unknown", which the mailbox tests below rely on.
const CodenameCase kCodenames[] = {
    {0x800F11, 2, 3, "Summit Ridge"},   // stepping ignored
    {0x800F10, 4, 1, "Naples"},
    {0x800F00, 7, 2, "Whitehaven"},
    {0x800F00, 1, 0, "Unknown"},        // a package type the row does not name
    {0x800F82, 2, 7, "Pinnacle Ridge"},
    {0x800F82, 4, 6, "Colfax"},
    {0x800F82, 7, 6, "Colfax"},
    {0x800F82, 0, 0, "Unknown"},
    {0x810F10, 5, 8, "Raven Ridge"},
    {0x810F81, 2, 8, "Raven Ridge"},
    {0x810F81, 0, 9, "Picasso"},
    {0x820F01, 0, 4, "Dali"},
    {0x830F10, 7, 11, "Castle Peak"},
    {0x830F10, 4, 10, "Rome"},
    {0x850F00, 0, 5, "FireFlish (Subor Z+)"},
    {0x860F01, 0, 13, "Renoir"},
    {0x860F81, 0, 14, "Lucienne"},
    {0x870F10, 0, 12, "Matisse"},
    {0x890F02, 0, 17, "Van Gogh"},
    {0xA00F11, 4, 20, "Milan"},
    {0xA20F10, 0, 23, "Vermeer"},
    {0xA50F00, 0, 24, "Cezanne"},
    {0xA60F12, 0, 29, "Raphael"},
    {0xA70F52, 0, 30, "Phoenix"},
    {0xA70F52, 1, 31, "Hawk Point (Phoenix?)"},
    {0xA70F41, 1, 30, "Phoenix"},
    {0xA70FC0, 0, 33, "Hawk Point 2"},
    {0xB40F40, 0, 37, "Granite Ridge"},
    {0xB50F00, 0, 38, "Unknown"},
    {0xB70F00, 0, 40, "Strix Halo"},
    {0x600F20, 0, 0, "Unknown"},        // family 15h
    {0xC00F00, 0, 0, "Unknown"},        // a future one
};

// Each lookup must trace exactly one line, with the signature printed as eight upper-case hex
// digits; 0x800F82, for example, is traced as "getCodename - 0x00800F82".
TEST(SmuCodename, SignatureAndPackageTypeNameTheGeneration) {
    for (const CodenameCase& c : kCodenames) {
        SCOPED_TRACE(testing::Message() << std::hex << c.signature << " pkgType " << c.pkgType);
        uint32_t codename = 0;
        const auto lines = StderrLinesOf([&] { codename = getCodename(c.signature, c.pkgType); });
        EXPECT_EQ(codename, c.codename);
        EXPECT_STREQ(getCodenameString(codename), c.name);
        char expected[64];
        std::snprintf(expected, sizeof(expected), "getCodename - 0x%08X", c.signature);
        EXPECT_EQ(lines, std::vector<std::string>{expected});
    }
}

// 41 is just above the largest codename in kCodenames, which is 40, and 0xFFFFFFFF is the largest
// uint32_t; both must read as "Unknown".
TEST(SmuCodename, ValuesOutsideTheTableAreUnknown) {
    EXPECT_STREQ(getCodenameString(41), "Unknown");
    EXPECT_STREQ(getCodenameString(0xFFFFFFFF), "Unknown");
}

using Mailbox = ardentis::test::SmuMailboxAt;
using namespace ardentis::test;

// The three mailbox offsets and the MP1 interface number InitializeAmdSmuMailbox should store for
// a signature. An HSMP trace line is expected exactly when hsmp.cmd is non-zero, so kNoMailbox
// must carry a zero cmd.
struct MailboxCase {
    uint32_t signature;
    uint32_t pkgType;
    Mailbox rsmu;
    Mailbox mp1;
    uint32_t mp1Interface;
    Mailbox hsmp;
};

const MailboxCase kMailboxes[] = {
    {0x800F82, 2, kZenRsmu, kZenMp1, 0, kNoMailbox},  // Zen and Zen+ desktops and servers
    {0x810F10, 0, kApuRsmu, kApuMp1, 1, kRavenHsmp},  // Raven Ridge: the only early APU with HSMP
    {0x810F81, 0, kApuRsmu, kApuMp1, 1, kNoMailbox},  // Picasso
    {0x860F01, 0, kApuRsmu, kApuMp1, 3, kNoMailbox},  // Renoir
    {0xA70F41, 0, kApuRsmu, kApuMp1V13, 4, kNoMailbox},  // Phoenix
    {0x870F10, 0, kServerRsmu, kServerMp1, 2, kServerHsmp},  // Matisse
    {0xB40F40, 0, kServerRsmu, kServerMp1, 2, kServerHsmp},  // Granite Ridge
};

// SmuMailbox and SmuMailboxAt are distinct types, so only the three offsets they share are
// compared.
bool SameMailbox(const SmuMailbox& a, const Mailbox& b) {
    return a.cmd == b.cmd && a.rsp == b.rsp && a.args == b.args;
}

TEST(SmuMailboxAddresses, EachGenerationGetsItsMailboxes) {
    for (const MailboxCase& c : kMailboxes) {
        SCOPED_TRACE(testing::Message() << std::hex << c.signature);
        // The status starts at 1 so a call that never writes it cannot pass the zero check; bus
        // 0x40 must come back unchanged in pciBus.
        AmdSmu smu{};
        uint32_t status = 1;
        const auto lines = StderrLinesOf([&] { status = InitializeAmdSmuMailbox(c.signature, c.pkgType, 0x40, &smu); });
        EXPECT_EQ(status, 0u);
        EXPECT_EQ(smu.isValid, 1u);
        EXPECT_EQ(smu.pciBus, 0x40u);
        EXPECT_TRUE(SameMailbox(smu.rsmu, c.rsmu));
        EXPECT_TRUE(SameMailbox(smu.mp1, c.mp1));
        EXPECT_EQ(smu.mp1Interface, c.mp1Interface);
        EXPECT_TRUE(SameMailbox(smu.hsmp, c.hsmp));
        char mp1[160];
        // The interface is traced as c.mp1Interface + 9: Matisse's 2 prints "interface v11" and
        // Zen's 0 prints "v9".
        std::snprintf(mp1, sizeof(mp1),
                      "MP1 Mailbox offsets: cmd - 0x%08X, rsp - 0x%08X, args - 0x%08X, interface v%u", c.mp1.cmd,
                      c.mp1.rsp, c.mp1.args, c.mp1Interface + 9);
        EXPECT_NE(std::find(lines.begin(), lines.end(), mp1), lines.end());
        const bool hsmpLine = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
            return l.rfind("HSMP Mailbox offsets: ", 0) == 0;
        });
        EXPECT_EQ(hsmpLine, c.hsmp.cmd != 0);
    }
}

// Codename 38 is stored but the record stays invalid, and MP1, HSMP and RSMU are each refused in
// that order after the two codename lines.
TEST(SmuMailboxAddresses, AGenerationWithoutMailboxesLeavesTheRecordInvalid) {
    AmdSmu smu{};
    uint32_t status = 0;
    const auto lines = StderrLinesOf([&] { status = InitializeAmdSmuMailbox(0xB50F00, 0, 0, &smu); });
    EXPECT_EQ(status, 0xC00000BBu);
    EXPECT_EQ(smu.isValid, 0u);
    EXPECT_EQ(smu.codename, 38u);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "getCodename - 0x00B50F00",
                         "InitializeAmdSmuMailbox - codename = 38 - Unknown",
                         "MP1 Mailbox not supported on 'Unknown'",
                         "HSMP Mailbox not supported on 'Unknown'",
                         "RSMU Mailbox not supported on 'Unknown'",
                     }));
}

// For codename 0 only two lines are traced, and nothing is written: pciBus keeps the preset 0x77
// instead of the passed 0x20.
TEST(SmuMailboxAddresses, AnUnknownGenerationLeavesTheRecordUntouched) {
    AmdSmu smu{};
    smu.pciBus = 0x77;
    EXPECT_EQ(StderrLinesOf([&] { EXPECT_EQ(InitializeAmdSmuMailbox(0x600F20, 0, 0x20, &smu), 0xC00000BBu); }).size(),
              2u);
    EXPECT_EQ(smu.pciBus, 0x77u);
    EXPECT_EQ(smu.codename, 0u);
}

// Every argument is first filled with a marker so that any slot initMailboxData leaves unwritten
// would show; slots 1 to 5 must be zeroed.
TEST(SmuMailboxData, FirstArgumentOnly) {
    MailboxData data;
    std::fill(std::begin(data.args), std::end(data.args), 0xEEEEEEEE);
    initMailboxData(&data, 0x65, 3);
    EXPECT_EQ(data.msg, 0x65u);
    EXPECT_EQ(data.args[0], 3u);
    for (int i = 1; i < 6; ++i) EXPECT_EQ(data.args[i], 0u);
}

}  // namespace
