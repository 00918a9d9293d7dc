/*
 * Checks how the driver client sends an SMU message through PCI configuration reads and writes,
 * against a scripted SMN space. SetUp routes every device request into SmnSpace::Answer, which
 * logs each SMN write and each read per address. A test seeds the response register and an
 * onMessage reaction, calls Send, and then compares the write order, the read counts and the args
 * array, which Send passes in and gets back overwritten.
 */
#include "wire_fixture.h"

#include <map>
#include <utility>

namespace ardentis::test {
namespace {

constexpr uint32_t kBus = 0x20;
constexpr uint32_t kMessage = 0x3B10528;
constexpr uint32_t kResponse = 0x3B10564;
constexpr uint32_t kArguments = 0x3B10998;

// The SMN space behind index/data pair 0xC4/0xC8 of device 0, function 0 on kBus, with a
// log of every SMN write and of every read of each address.
struct SmnSpace {
    std::map<uint32_t, uint32_t> registers;
    uint32_t index = 0;
    std::vector<std::pair<uint32_t, uint32_t>> writes;
    std::map<uint32_t, int> reads;
    int readsOfResponseAfterPosting = 0;
    bool posted = false;
    bool failReads = false;
    // What the SMU does when a message is written.
    std::function<void(SmnSpace&, uint32_t message)> onMessage;

    // Each record starts with bus, device, function and register offset as four little-endian
    // words, and a write adds its value at byte 16. A write to 0xC4 only selects the SMN address,
    // so the register map and the write log see only data writes.
    DriverReply Answer(const DriverCall& call) {
        EXPECT_EQ(GetLe32(call.in, 0), kBus);
        EXPECT_EQ(GetLe32(call.in, 4), 0u);
        EXPECT_EQ(GetLe32(call.in, 8), 0u);
        const uint32_t offset = GetLe32(call.in, 12);
        if (call.code == PELMIX_IOCTL_WRITE_PCI) {
            const uint32_t value = GetLe32(call.in, 16);
            if (offset == 0xC4) {
                index = value;
            } else {
                EXPECT_EQ(offset, 0xC8u);
                registers[index] = value;
                writes.emplace_back(index, value);
                // Only a data write to the message register counts as posting. onMessage runs at
                // once, so the next response read already sees the SMU's answer.
                if (index == kMessage) {
                    posted = true;
                    if (onMessage) {
                        onMessage(*this, value);
                    }
                }
            }
            return {0, {}};
        }
        EXPECT_EQ(call.code, static_cast<uint32_t>(PELMIX_IOCTL_READ_PCI));
        EXPECT_EQ(offset, 0xC8u);
        if (failReads) {
            return {-1, {}};
        }
        // operator[] yields 0 for an address never written, so a response register nobody sets
        // reads 0 on every poll.
        ++reads[index];
        if (index == kResponse && posted) {
            ++readsOfResponseAfterPosting;
        }
        return {0, Le32s({registers[index]})};
    }
};

class SmuMessageTest : public WireTest {
protected:
    void SetUp() override {
        WireTest::SetUp();
        // The handler takes precedence over queued replies, so every request after SetUp reaches
        // smn.
        device().SetHandler([this](const DriverCall& call) { return smn.Answer(call); });
    }
    uint32_t Send(uint32_t message) {
        return kernel->SendSmuMessage(message, args, kBus, kMessage, kResponse, kArguments);
    }

    SmnSpace smn;
    uint32_t args[6] = {11, 12, 13, 14, 15, 16};
};

// The expected order is the response register cleared to 0, then the six arguments at 4-byte
// steps, then the message last.
std::vector<std::pair<uint32_t, uint32_t>> PostedWrites(uint32_t message, const uint32_t* args) {
    std::vector<std::pair<uint32_t, uint32_t>> writes = {{kResponse, 0}};
    for (uint32_t i = 0; i < 6; ++i) {
        writes.emplace_back(kArguments + 4 * i, args[i]);
    }
    writes.emplace_back(kMessage, message);
    return writes;
}

TEST_F(SmuMessageTest, AnsweredMessageReturnsOkAndTheSmuArguments) {
    smn.registers[kResponse] = 1;  // the previous exchange is done
    smn.onMessage = [](SmnSpace& space, uint32_t) {
        space.registers[kResponse] = 1;
        for (uint32_t i = 0; i < 6; ++i) {
            space.registers[kArguments + 4 * i] = 100 + i;
        }
    };
    const uint32_t sent[6] = {11, 12, 13, 14, 15, 16};
    EXPECT_EQ(Send(0x3), 0u);
    EXPECT_EQ(smn.writes, PostedWrites(0x3, sent));
    for (uint32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(args[i], 100 + i);
    }
    // One poll after posting finds the answer, because onMessage has already set it.
    EXPECT_EQ(smn.readsOfResponseAfterPosting, 1);
}

TEST_F(SmuMessageTest, SmuResponseCodeIsReturnedAsIs) {
    smn.onMessage = [](SmnSpace& space, uint32_t) {
        space.registers[kResponse] = 0xFE;
        space.registers[kArguments] = 200;
    };
    smn.registers[kResponse] = 0xFC;  // a previous refusal does not stop the next message
    EXPECT_EQ(Send(0x5), 0xFEu);
    EXPECT_EQ(args[0], 200u);  // arguments are read back also with a response code
}

TEST_F(SmuMessageTest, SilentMailboxTimesOutAfter8192ReadsLeavingArgumentsAlone) {
    const uint32_t sent[6] = {11, 12, 13, 14, 15, 16};
    // No register is ever set here, so the response reads 0 throughout.
    EXPECT_EQ(Send(0x7), 0x80000011u);
    // The first wait for the previous exchange times out too, and the message is posted.
    EXPECT_EQ(smn.writes, PostedWrites(0x7, sent));
    EXPECT_EQ(smn.readsOfResponseAfterPosting, 8192);
    // This is 8192 polls waiting for the previous exchange plus 8192 after posting.
    EXPECT_EQ(smn.reads[kResponse], 2 * 8192);
    for (uint32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(args[i], sent[i]);
        EXPECT_EQ(smn.reads[kArguments + 4 * i], 0);
    }
}

TEST_F(SmuMessageTest, FailedConfigurationAccessStopsBeforePosting) {
    smn.failReads = true;
    // The first response read fails, so Send returns before any write, including the response
    // clear.
    EXPECT_EQ(Send(0x7), 0x21000001u);
    EXPECT_TRUE(smn.writes.empty());
}

}  // namespace
}  // namespace ardentis::test
