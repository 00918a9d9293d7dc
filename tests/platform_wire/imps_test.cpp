/*
 * Tests how ReadImps fetches the MP configuration table in two requests. First it sends a size
 * query with 0 in the record, and the failing reply carries the size needed; then it sends a read
 * with that size. MpTable builds tables whose header length can disagree with their real size.
 * This lets the tests check that tables of four bytes or less, tables whose header overruns the
 * buffer, and failed reads all yield null.
 */
#include "wire_fixture.h"

namespace ardentis::test {
namespace {

// An MP configuration table of `size` bytes whose header claims `baseLength`.
std::vector<uint8_t> MpTable(uint32_t size, uint16_t baseLength) {
    // Four signature bytes come first, then the claimed length in little-endian order, and the
    // remaining bytes get a filler pattern.
    std::vector<uint8_t> table = {'P', 'C', 'M', 'P', static_cast<uint8_t>(baseLength),
                                  static_cast<uint8_t>(baseLength >> 8)};
    for (size_t i = table.size(); i < size; ++i) {
        table.push_back(static_cast<uint8_t>(0xA0 + i));
    }
    // resize cuts the header when size is under six; for example, size 4 keeps only the signature.
    table.resize(size);
    return table;
}

TEST_F(WireTest, MpTableIsSizedByTheDriverThenRead) {
    const std::vector<uint8_t> table = MpTable(64, 64);
    // The size query reports failure together with the size needed.
    device().Queue({-1, Le32s({64})});
    device().Queue({0, table});
    // The caller owns the returned buffer, which unique_ptr<uint8_t[]> releases with delete[].
    std::unique_ptr<uint8_t[]> read(kernel->ReadImps());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(read.get(), read.get() + 64), table);

    const auto calls = device().Calls();
    ASSERT_EQ(calls.size(), 2u);
    for (const DriverCall& call : calls) {
        EXPECT_EQ(call.code, 0xC0084B19u);
        EXPECT_EQ(call.openFlags, kReadWrite);
    }
    // The size query sends 0, and the read sends back the size the driver reported.
    EXPECT_EQ(calls[0].in, Le32s({0}));
    EXPECT_EQ(calls[1].in, Le32s({64}));
}

TEST_F(WireTest, MpTableOfFourBytesOrLessIsNotRead) {
    for (uint32_t size : {0u, 1u, 4u}) {
        SCOPED_TRACE(size);
        device().Reset();
        device().Queue({-1, Le32s({size})});
        EXPECT_EQ(kernel->ReadImps(), nullptr);
        // Only the size query goes out; for these sizes the read is never sent.
        EXPECT_EQ(device().Calls().size(), 1u);
    }
}

TEST_F(WireTest, MpTableReachingBeyondItsBufferIsRefused) {
    struct Case {
        const char* behaviour;
        uint32_t size;
        uint16_t baseLength;
    };
    const Case cases[] = {
        {"header claims more than the driver sized", 64, 65},
        {"shorter than its own header", 40, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        device().Reset();
        device().Queue({-1, Le32s({c.size})});
        device().Queue({0, MpTable(c.size, c.baseLength)});
        EXPECT_EQ(kernel->ReadImps(), nullptr);
    }
}

TEST_F(WireTest, FailedMpTableReadReturnsNull) {
    device().Queue({-1, Le32s({48})});
    device().Queue({-1, {}});
    EXPECT_EQ(kernel->ReadImps(), nullptr);
    EXPECT_EQ(device().Calls().size(), 2u);
}

}  // namespace
}  // namespace ardentis::test
