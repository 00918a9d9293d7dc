// Request 0x1E with a power-management table service standing in for the SMU library: the
// 8-byte header answer for a request too small for the table, and the whole table.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sim/sim.h"

extern "C" {
#include "driver/ioctl_handler.h"
#include "driver/pelmix_core.h"
#include "driver/pelmix_ioctl.h"
#include "driver/pelmix_status.h"
}

namespace {

constexpr uint32_t kTableSize = 0x10;
constexpr uint32_t kTableVersion = 0x380805;
// Set on each call so the tests can check that dispatch passes the record's bus and index through.
uint32_t requestedBus = 0, requestedIndex = 0;
uint32_t serviceStatus = PELMIX_SUCCESS;

}  // namespace

// The SMU library's behaviour: size and version always, the table when it fits.
extern "C" u32 __wrap_AmdReadPmTable(u32 pciBus, u32 tableIndex, void* table, u32 tableBytes,
                                         u32* tableSize, u32* tableVersion)
{
    requestedBus = pciBus;
    requestedIndex = tableIndex;
    if (serviceStatus != PELMIX_SUCCESS)
        return serviceStatus;
    *tableSize = kTableSize;
    *tableVersion = kTableVersion;
    // Size and version are already written, so a short buffer still receives a header answer.
    if (tableBytes < kTableSize)
        return PELMIX_BUFFER_TOO_SMALL;
    for (uint32_t i = 0; i < kTableSize; i++)
        static_cast<uint8_t*>(table)[i] = static_cast<uint8_t>(0xA0 + i);
    return PELMIX_SUCCESS;
}

namespace {

class PmTableRequestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim::LoadMachine("intel-desktop"));
        init_blob();
        serviceStatus = PELMIX_SUCCESS;
    }
    void TearDown() override { deinit_blob(); }

    static std::vector<uint8_t> Record(uint32_t bus, uint32_t index, uint32_t size)
    {
        // Bus, index and size go in as three u32 at offsets 0, 4 and 8, and every later byte is
        // 0xEE; a record shorter than 12 bytes is grown to 12.
        std::vector<uint8_t> record(std::max<uint32_t>(size, 12), 0xEE);
        const uint32_t fields[3] = {bus, index, size};
        std::memcpy(record.data(), fields, sizeof(fields));
        return record;
    }

    static uint32_t U32At(const std::vector<uint8_t>& bytes, size_t offset)
    {
        uint32_t value;
        std::memcpy(&value, bytes.data() + offset, 4);
        return value;
    }
};

TEST_F(PmTableRequestTest, HeaderOnlyRequestSucceedsWithSizeAndVersion)
{
    auto record = Record(0x40, 2, 8);
    EXPECT_EQ(pelmix_dispatch(PELMIX_IOCTL_AMD_READ_PM_TABLE, record.data()), PELMIX_SUCCESS);
    EXPECT_EQ(requestedBus, 0x40u);
    EXPECT_EQ(requestedIndex, 2u);
    EXPECT_EQ(U32At(record, 0), kTableSize);
    EXPECT_EQ(U32At(record, 4), kTableVersion);
    EXPECT_EQ(U32At(record, 8), 8u) << "only the header is written";
}

TEST_F(PmTableRequestTest, OneByteShortAnswersTheHeaderOnly)
{
    // 8 + 16 - 1 = 23 bytes is one byte short of the table, so only offsets 0 to 7 change and
    // record[22] keeps its 0xEE.
    auto record = Record(0, 0, 8 + kTableSize - 1);
    EXPECT_EQ(pelmix_dispatch(PELMIX_IOCTL_AMD_READ_PM_TABLE, record.data()), PELMIX_SUCCESS);
    EXPECT_EQ(U32At(record, 0), kTableSize);
    EXPECT_EQ(record[8 + kTableSize - 2], 0xEE);
}

TEST_F(PmTableRequestTest, FullRequestAnswersHeaderAndTable)
{
    auto record = Record(0, 0, 8 + kTableSize);
    ASSERT_EQ(pelmix_dispatch(PELMIX_IOCTL_AMD_READ_PM_TABLE, record.data()), PELMIX_SUCCESS);
    EXPECT_EQ(U32At(record, 0), kTableSize);
    EXPECT_EQ(U32At(record, 4), kTableVersion);
    for (uint32_t i = 0; i < kTableSize; i++)
        EXPECT_EQ(record[8 + i], 0xA0 + i) << i;
}

TEST_F(PmTableRequestTest, ServiceFailureCopiesNothing)
{
    serviceStatus = PELMIX_OUT_OF_RANGE;
    auto record = Record(7, 0, 8 + kTableSize);
    const auto sent = record;
    EXPECT_EQ(pelmix_dispatch(PELMIX_IOCTL_AMD_READ_PM_TABLE, record.data()), PELMIX_OUT_OF_RANGE);
    EXPECT_EQ(record, sent);
}

}  // namespace
