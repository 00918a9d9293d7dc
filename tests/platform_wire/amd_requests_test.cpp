/*
 * Checks the requests that AmdReadPmTable and the SMN reads send through the wire fixture's queued
 * device replies. The PM table takes two calls: the first reply gives the table size, and the
 * second reads the table together with its 8-byte header into a buffer that belongs to the caller.
 * Sizes that cannot hold the header, failures of either call and failed SMN reads are covered too.
 */
#include "wire_fixture.h"

#include <cstring>
#include <limits>

namespace ardentis::test {
namespace {

// A reply of exactly bytes bytes: tableSize and version from Le32s, then filler bytes equal to
// their own index. For example, PmReply(2, 7, 8) holds just the two words.
std::vector<uint8_t> PmReply(uint32_t tableSize, uint32_t version, size_t bytes) {
    std::vector<uint8_t> reply = Le32s({tableSize, version});
    for (size_t i = reply.size(); i < bytes; ++i) {
        reply.push_back(static_cast<uint8_t>(i));
    }
    reply.resize(bytes);
    return reply;
}

TEST_F(WireTest, PmTableIsSizedByTheDriverThenReadWithItsHeader) {
    // The first reply, 8 bytes, carries table size 16; the second call then reads 24 bytes, which
    // is the 16 plus the 8-byte header.
    device().Queue({0, PmReply(16, 0x380905, 8)});
    device().Queue({0, PmReply(16, 0x380905, 24)});
    PmTableBuffer table;
    ASSERT_TRUE(kernel->AmdReadPmTable(0x20, 1, &table));
    // AmdReadPmTable allocates the buffer and hands it to the caller; unique_ptr frees it with
    // array delete at the end of the test.
    std::unique_ptr<uint8_t[]> owned(table.data);
    ASSERT_EQ(table.size, 24u);
    const std::vector<uint8_t> data(table.data, table.data + table.size);
    EXPECT_EQ(data, PmReply(16, 0x380905, 24));

    const auto calls = device().Calls();
    ASSERT_EQ(calls.size(), 2u);
    for (const DriverCall& call : calls) {
        EXPECT_EQ(call.code, 0x80084B1Eu);
        EXPECT_EQ(call.openFlags, kReadWrite);
    }
    // Each request is the two arguments followed by the length asked for: 8 for the header, then
    // 24 for the whole table.
    EXPECT_EQ(calls[0].in, Le32s({0x20, 1, 8}));
    EXPECT_EQ(calls[1].in, Le32s({0x20, 1, 24}));
}

TEST_F(WireTest, PmTableSmallerThanTheRequestRecordIsStillReadExactly) {
    // Size 2 is below the 8-byte first request, yet the second call still asks for exactly 2 plus
    // 8, that is 10 bytes.
    device().Queue({0, PmReply(2, 7, 8)});
    device().Queue({0, PmReply(2, 7, 10)});
    PmTableBuffer table;
    ASSERT_TRUE(kernel->AmdReadPmTable(0, 0, &table));
    std::unique_ptr<uint8_t[]> owned(table.data);
    EXPECT_EQ(table.size, 10u);
    EXPECT_EQ(std::vector<uint8_t>(table.data, table.data + 10), PmReply(2, 7, 10));
    EXPECT_EQ(device().Calls().at(1).in, Le32s({0, 0, 10}));
}

TEST_F(WireTest, PmTableSizeThatCannotHoldItsHeaderIsRefused) {
    // UINT32_MAX-7 plus the 8-byte header would not fit in 32 bits, so the size is refused before
    // any second call and the table stays empty.
    device().Queue({0, PmReply(std::numeric_limits<uint32_t>::max() - 7, 1, 8)});
    PmTableBuffer table;
    EXPECT_FALSE(kernel->AmdReadPmTable(0, 0, &table));
    EXPECT_EQ(table.data, nullptr);
    EXPECT_EQ(table.size, 0u);
    EXPECT_EQ(device().Calls().size(), 1u);
}

TEST_F(WireTest, PmTableFailuresOfEitherStep) {
    PmTableBuffer table;
    // When the first call fails, no buffer is allocated.
    device().Queue({-1, {}});
    EXPECT_FALSE(kernel->AmdReadPmTable(0, 3, &table));
    EXPECT_EQ(table.data, nullptr);

    // The buffer is the caller's once allocated, also when the table read fails.
    device().Queue({0, PmReply(8, 1, 8)});
    device().Queue({-1, {}});
    EXPECT_FALSE(kernel->AmdReadPmTable(0, 3, &table));
    ASSERT_NE(table.data, nullptr);
    EXPECT_EQ(table.size, 16u);
    delete[] table.data;
}

TEST_F(WireTest, FailedSmnReadsClearValid) {
    // A failed single read clears valid but leaves value as it was.
    SmnRequest single{0, 0, 0, 0x59800, true};
    EXPECT_FALSE(kernel->AmdReadSmn(&single, 0xB8, 0xBC));
    EXPECT_FALSE(single.valid);
    EXPECT_EQ(single.value, 0x59800u);

    SmnRequest range{0, 0, 0, 0x59800, true};
    uint8_t buffer[4] = {};
    EXPECT_FALSE(kernel->AmdReadSmnRange(&range, 4, 0xB8, 0xBC, buffer));
    EXPECT_FALSE(range.valid);
}

}  // namespace
}  // namespace ardentis::test
