// The SMU messages of a node: the list of its generation sent through the mailboxes of its
// codename, grouped by mailbox type, and the replies looked up by message and input.
#include "amd/amd_cpu_node_factory.h"
#include "amd_node_fixture.h"
#include "scripted_amd_kernel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The SMN addresses of a mailbox's command, response and argument registers, matched against what
// the scripted kernel records for each send.
struct Mailbox {
    uint32_t cmd;
    uint32_t rsp;
    uint32_t args;
};

// Mailbox addresses of the generations below.
constexpr Mailbox kMatisseRsmu{0x3B10524, 0x3B10570, 0x3B10A40};
// Rembrandt's MP1 differs from Raven's only in the response register.
constexpr Mailbox kMatisseMp1{0x3B10530, 0x3B1057C, 0x3B109C4};
constexpr Mailbox kRavenRsmu{0x3B10A20, 0x3B10A80, 0x3B10A88};
constexpr Mailbox kRavenHsmp{0x3B10A08, 0x3B10A68, 0x3B10A48};
constexpr Mailbox kRavenMp1{0x3B10528, 0x3B10564, 0x3B10998};
constexpr Mailbox kRembrandtMp1{0x3B10528, 0x3B10578, 0x3B10998};

struct Expected {
    Mailbox mailbox;
    uint32_t message;
    uint32_t firstArgument;
};

// Checks the sends in order. The count is asserted first so the loop never indexes past either
// list. Each send must carry its first argument, five zero words and the node's root bus.
void ExpectSent(const ScriptedAmdKernel& kernel, uint32_t bus, const std::vector<Expected>& expected) {
    ASSERT_EQ(expected.size(), kernel.sent.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "message " << i << std::hex << " (" << expected[i].message << ")");
        const auto& sent = kernel.sent[i];
        EXPECT_EQ(expected[i].message, sent.message);
        EXPECT_EQ(expected[i].mailbox.cmd, sent.cmd);
        EXPECT_EQ(expected[i].mailbox.rsp, sent.rsp);
        EXPECT_EQ(expected[i].mailbox.args, sent.args);
        EXPECT_EQ((std::array<uint32_t, 6>{expected[i].firstArgument, 0, 0, 0, 0, 0}), sent.input);
        EXPECT_EQ(bus, sent.bus);
    }
}

// Pairs each message id, in order, with the given mailbox and a zero first argument; the MP1 lists
// use it too.
std::vector<Expected> Rsmu(const Mailbox& mailbox, std::vector<uint32_t> messages) {
    std::vector<Expected> list;
    for (uint32_t m : messages) list.push_back({mailbox, m, 0});
    return list;
}

// Takes the left list by value and appends the right one, so expected sends chain in order.
std::vector<Expected> operator+(std::vector<Expected> a, const std::vector<Expected>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The tail shared by every APU list here, which ApuRsmu appends after each part's own head.
const std::vector<uint32_t> kApuList = {0x06, 0x0D, 0x0E, 0x0F, 0x11, 0x12, 0x15, 0x16, 0x13, 0x14, 0x1E, 0x66, 0x82};

std::vector<uint32_t> ApuRsmu(std::vector<uint32_t> head) {
    head.insert(head.end(), kApuList.begin(), kApuList.end());
    return head;
}

TEST(NodeMailboxTest, MatisseSendsItsListThroughItsMailboxes) {
    ScriptedAmdKernel kernel;
    // Package type 2 on root bus 0x20, so every send must name bus 0x20.
    const auto node = CreateAmdCpuNode(AmdIdentification(0x870F10, 2), AmdNode(0x20), &kernel);
    ASSERT_TRUE(node->Initialize());
    // The seven RSMU messages go out before the two MP1 ones.
    ExpectSent(kernel, 0x20,
               Rsmu(kMatisseRsmu, {0x02, 0x06, 0x08, 0x59, 0x6C, 0x6E, 0x6F}) + Rsmu(kMatisseMp1, {0x23, 0x2C}));
    const auto records = node->GetMailboxData();
    ASSERT_EQ(9u, records.size());
    // There is one record per message, in send order. The expected values in these tests put
    // 0x1000 plus the message id in the first output word, here 0x102C.
    EXPECT_EQ(0x2Cu, records.back()->messageId);
    EXPECT_TRUE(records.back()->valid);
    EXPECT_EQ(0x102Cu, records.back()->GetFirstOutput());
    // Each record keeps the argument register address of the mailbox it went through.
    EXPECT_EQ(kMatisseMp1.args, records.back()->args);
}

TEST(NodeMailboxTest, RavenRidgeSendsArgumentsAndUsesAllThreeMailboxes) {
    ScriptedAmdKernel kernel;
    const auto node = CreateAmdCpuNode(AmdIdentification(0x810F10, 0), AmdNode(0), &kernel);
    ASSERT_TRUE(node->Initialize());
    // 0x0A and 0x0B each go out twice, once with input 3 and once with input 5. The three HSMP
    // messages carry input 1.
    ExpectSent(kernel, 0,
               std::vector<Expected>{{kRavenRsmu, 0x02, 0},
                                     {kRavenRsmu, 0x0A, 3},
                                     {kRavenRsmu, 0x0B, 3},
                                     {kRavenRsmu, 0x0A, 5},
                                     {kRavenRsmu, 0x0B, 5},
                                     {kRavenHsmp, 0x2A, 1},
                                     {kRavenHsmp, 0x2C, 1},
                                     {kRavenHsmp, 0x2D, 1},
                                     {kRavenMp1, 0x43, 0},
                                     {kRavenMp1, 0x46, 0}});

    uint32_t args[6] = {5, 0, 0, 0, 0, 0};
    // The lookup matches mailbox type, message id and input words, then writes the reply's output
    // into args: 0x100A, then 5.
    EXPECT_TRUE(node->LookupMailboxReply(kAmdMailboxRsmu, 0x0A, args)) << "the input tells the two 0Ah apart";
    EXPECT_EQ(0x100Au, args[0]);
    EXPECT_EQ(5u, args[1]);

    uint32_t unknown[6] = {4, 0, 0, 0, 0, 0};
    // Input 4 was never sent, so nothing matches and args keep their values.
    EXPECT_FALSE(node->LookupMailboxReply(kAmdMailboxRsmu, 0x0A, unknown));
    EXPECT_EQ(4u, unknown[0]) << "no record: args stay";
    uint32_t wrongMailbox[6] = {1, 0, 0, 0, 0, 0};
    // The same id under another mailbox type does not match; 0x2A exists only under HSMP.
    EXPECT_FALSE(node->LookupMailboxReply(kAmdMailboxMp1, 0x2A, wrongMailbox));
    EXPECT_TRUE(node->LookupMailboxReply(kAmdMailboxHsmp, 0x2A, wrongMailbox));
}

// The list puts MP1 5Fh first; the records and the sending follow the mailbox types.
TEST(NodeMailboxTest, RecordsAreGroupedByMailboxType) {
    ScriptedAmdKernel kernel;
    const auto node = CreateAmdCpuNode(AmdIdentification(0xA40F41, 1), AmdNode(0), &kernel);
    ASSERT_TRUE(node->Initialize());
    // Rembrandt sends through Raven's RSMU addresses but its own MP1 response register.
    ExpectSent(kernel, 0, Rsmu(kRavenRsmu, ApuRsmu({0x02})) + Rsmu(kRembrandtMp1, {0x5F}));
}

// The RSMU and MP1 message ids expected from a part under one package type.
struct PackageTypeCase {
    const char* part;
    uint32_t signature;
    int64_t packageType;
    std::vector<uint32_t> rsmu;
    std::vector<uint32_t> mp1;
};

// The package type picks the list. Phoenix adds 0xC4 for type 0. Pinnacle Ridge and Picasso send
// different RSMU ids per package type but the same MP1 ones. Van Gogh falls back on Matisse's
// list, and Cezanne sends no MP1 message.
const PackageTypeCase kPackageTypeCases[] = {
    {"Phoenix, FP7", 0xA70F52, 0, ApuRsmu({0x02, 0xE5, 0xC4}), {0x5F}},
    {"Hawk Point", 0xA70F52, 1, ApuRsmu({0x02, 0xE5}), {0x5F}},
    {"Strix Point, FP8", 0xB20F40, 0, ApuRsmu({0x02, 0x85, 0xE5, 0xC4}), {0x5F}},
    {"Pinnacle Ridge, AM4", 0x800F82, 2, {0x02, 0x0B, 0x0C, 0x69, 0x6F}, {0x36, 0x3A}},
    {"Colfax", 0x800F82, 7, {0x02, 0x0B, 0x0C, 0x66, 0x70}, {0x36, 0x3A}},
    {"Picasso, FP5", 0x810F81, 0,
     {0x02, 0x0A, 0x0B, 0x0A, 0x0B, 0x62, 0x72, 0x73, 0x74, 0x77, 0x7F, 0x83, 0x84, 0x81, 0x82}, {0x43, 0x46}},
    {"Picasso, AM4", 0x810F81, 2,
     {0x02, 0x0A, 0x0B, 0x0A, 0x0B, 0x68, 0x78, 0x79, 0x7A, 0x7B, 0x80, 0x84, 0x85, 0x82, 0x83}, {0x43, 0x46}},
    {"Raphael", 0xA60F12, 0, {0x02, 0xD8, 0xDD, 0xCE, 0xCF, 0x04, 0x05, 0x35, 0x5C, 0x6D, 0x6E}, {0x23, 0x2C}},
    {"Genoa", 0xA10F11, 4, {0x02, 0x04, 0x05, 0x35, 0x5C, 0x6D, 0x6E}, {0x23, 0x2C}},
    {"Cezanne", 0xA50F00, 0, ApuRsmu({0x02}), {}},
    {"Van Gogh: no list of its own", 0x890F02, 0, {0x02, 0x06, 0x08, 0x59, 0x6C, 0x6E, 0x6F}, {0x23, 0x2C}},
};

TEST(NodeMailboxTest, ListsByPackageType) {
    for (const PackageTypeCase& c : kPackageTypeCases) {
        SCOPED_TRACE(c.part);
        ScriptedAmdKernel kernel;
        const auto node = CreateAmdCpuNode(AmdIdentification(c.signature, c.packageType), AmdNode(0), &kernel);
        ASSERT_TRUE(node->Initialize());
        std::vector<uint32_t> rsmu;
        std::vector<uint32_t> mp1;
        // Records are sorted by command register. Both known MP1 command addresses count as MP1;
        // every other mailbox counts as RSMU.
        for (const auto* record : node->GetMailboxData()) {
            (record->cmd == kRavenMp1.cmd || record->cmd == kMatisseMp1.cmd ? mp1 : rsmu).push_back(record->messageId);
        }
        EXPECT_EQ(c.rsmu, rsmu);
        EXPECT_EQ(c.mp1, mp1);
    }
}

TEST(NodeMailboxTest, NoMessagesWithoutAKnownMailbox) {
    ScriptedAmdKernel unknownPackage;
    // Package type -1 leaves Matisse without a mailbox, so nothing is recorded or sent.
    const auto a = CreateAmdCpuNode(AmdIdentification(0x870F10, -1), AmdNode(0), &unknownPackage);
    ASSERT_TRUE(a->Initialize());
    EXPECT_TRUE(a->GetMailboxData().empty());
    EXPECT_TRUE(unknownPackage.sent.empty());

    ScriptedAmdKernel oddPackageType;  // 800F80h with a package type that names no generation
    const auto b = CreateAmdCpuNode(AmdIdentification(0x800F82, 1), AmdNode(0), &oddPackageType);
    ASSERT_TRUE(b->Initialize());
    EXPECT_TRUE(b->GetMailboxData().empty());
}

TEST(NodeMailboxTest, AFailingMailboxLeavesAZeroReply) {
    ScriptedAmdKernel kernel;
    // The scripted replies are keyed by command address and message id. They carry a response of
    // 0xFE or 0x80000011 with outputs of 9s and 7s.
    kernel.replies[{kMatisseRsmu.cmd, 0x59}] = {0xFE, {9, 9, 9, 9, 9, 9}};
    kernel.replies[{kMatisseMp1.cmd, 0x23}] = {0x80000011, {7, 7, 7, 7, 7, 7}};
    const auto node = CreateAmdCpuNode(AmdIdentification(0x870F10, 2), AmdNode(0), &kernel);
    ASSERT_TRUE(node->Initialize());
    int invalid = 0;
    for (const auto* record : node->GetMailboxData()) {
        if (!record->valid) {
            ++invalid;
            // A failed reply is kept as an invalid record with zeroed outputs, not the kernel's 9s
            // and 7s.
            for (uint32_t word : record->output) EXPECT_EQ(0u, word);
        }
    }
    EXPECT_EQ(2, invalid);

    uint32_t args[6] = {};
    // An invalid record does not answer a lookup. args start at zero, so they read zero either
    // way.
    EXPECT_FALSE(node->LookupMailboxReply(kAmdMailboxRsmu, 0x59, args));
    for (uint32_t word : args) EXPECT_EQ(0u, word);
    uint32_t next[6] = {};
    EXPECT_TRUE(node->LookupMailboxReply(kAmdMailboxRsmu, 0x6C, next)) << "the other messages are unaffected";
    EXPECT_EQ(0x106Cu, next[0]);
}

TEST(NodeMailboxTest, RepliesAreNotResentByUpdate) {
    ScriptedAmdKernel kernel;
    const auto node = CreateAmdCpuNode(AmdIdentification(0x870F10, 2), AmdNode(0), &kernel);
    ASSERT_TRUE(node->Initialize());
    const size_t sent = kernel.sent.size();
    // Update on the same kernel must not send any message again.
    node->Update(&kernel);
    EXPECT_EQ(sent, kernel.sent.size());
}

TEST(NodeMailboxTest, RecordText) {
    AmdCpuNode::MailboxData record;
    record.messageId = 0x59;
    const uint32_t output[6] = {0xFFFFFFFE, 1, 2, 3, 4, 0xABCDEF01};
    const uint32_t input[6] = {6, 0, 0, 0, 0, 0x10};
    std::copy(output, output + 6, record.output);
    std::copy(input, input + 6, record.input);
    record.cmd = 0x3B10524;
    record.rsp = 0x3B10570;
    record.args = 0x3B10A40;
    // Each word prints as 0x and eight hex digits. The first output also prints as a signed
    // ten-digit decimal in brackets, so 0xFFFFFFFE shows as -000000002. Words are separated by two
    // spaces, followed by the input words and then the three mailbox addresses.
    EXPECT_EQ(
        "MId: 0x00000059 - Output: 0xFFFFFFFE (-000000002) 0x00000001  0x00000002  0x00000003  0x00000004  "
        "0xABCDEF01 - Input: 0x00000006  0x00000000  0x00000000  0x00000000  0x00000000  0x00000010 - "
        "RId: 0x03B10524  RRsp: 0x03B10570  RArgs: 0x03B10A40",
        record.ToString());
    // 1234 is 0x4D2, so it shows as 0x000004D2 (0000001234).
    record.output[0] = 1234;
    EXPECT_NE(std::string::npos, record.ToString().find("0x000004D2 (0000001234)"));
}

}  // namespace
