#include "wire_fixture.h"

#include "platform/cpuid_mutex.h"

#include "../platform/forked_child.h"

#include <deque>

namespace ardentis::test {
namespace {

constexpr uint32_t kWindowUs = 5000;
constexpr uint32_t kRate = 200;  // windows per second

// Answers request 0x11 with the given counts in order (0 = the request fails).
class BaseClockScript {
public:
    explicit BaseClockScript(std::initializer_list<uint32_t> counts) : counts_(counts) {}
    DriverReply operator()(const DriverCall& call) {
        EXPECT_EQ(call.code, 0xC0044B11u);
        EXPECT_EQ(GetLe32(call.in, 0), kRate);
        if (counts_.empty()) {
            ADD_FAILURE() << "more base-clock requests than scripted";
            return {-1, {}};
        }
        const uint32_t count = counts_.front();
        counts_.pop_front();
        return count == 0 ? DriverReply{-1, {}} : DriverReply{0, Le32s({count})};
    }

private:
    std::deque<uint32_t> counts_;
};

void Script(std::initializer_list<uint32_t> counts) {
    auto script = std::make_shared<BaseClockScript>(counts);
    ScriptedDevice::Get().SetHandler([script](const DriverCall& call) { return (*script)(call); });
}

TEST_F(WireTest, FirstMeasurementTakesAReferenceCountThenLaterOnesOneRequest) {
    Script({500000, 500100});
    EXPECT_FLOAT_EQ(kernel->GetBaseClock(kWindowUs), 0.005f + 500100.0f / 5000.0f);
    EXPECT_EQ(device().Calls().size(), 2u);

    device().ClearLog();
    Script({500200});
    EXPECT_FLOAT_EQ(kernel->GetBaseClock(kWindowUs), 0.005f + 500200.0f / 5000.0f);
    EXPECT_EQ(device().Calls().size(), 1u);
}

TEST_F(WireTest, WithoutAReferenceCountEveryAttemptTakesOneFirst) {
    Script({0, 0, 0, 0, 0, 0});
    EXPECT_EQ(kernel->GetBaseClock(kWindowUs), 0.0f);
    EXPECT_EQ(device().Calls().size(), 6u);
}

TEST_F(WireTest, ThreeRejectedAttemptsReturnZeroAndKeepTheStoredCount) {
    Script({500000, 500000});
    ASSERT_GT(kernel->GetBaseClock(kWindowUs), 0.0f);

    // Off by more than 1000 per millisecond of the window, or failed.
    device().ClearLog();
    Script({600000, 0, 400000});
    EXPECT_EQ(kernel->GetBaseClock(kWindowUs), 0.0f);
    EXPECT_EQ(device().Calls().size(), 3u);

    // Still compared with 500000: 504000 is within 1000 per millisecond of it, and would not
    // be within reach of 400000 or 600000.
    Script({504000});
    EXPECT_FLOAT_EQ(kernel->GetBaseClock(kWindowUs), 0.005f + 504000.0f / 5000.0f);
}

TEST_F(WireTest, RejectedAttemptIsFollowedByAnotherAgainstTheSameReference) {
    Script({500000, 520000, 500400});
    EXPECT_FLOAT_EQ(kernel->GetBaseClock(kWindowUs), 0.005f + 500400.0f / 5000.0f);
    EXPECT_EQ(device().Calls().size(), 3u);
}

// The first count of all is only a reference: when no sample of its call agrees with it, it
// is dropped, so an outlier there cannot turn down every later measurement.
TEST_F(WireTest, UnconfirmedFirstReferenceIsDroppedAfterThreeRejections) {
    Script({490000, 500000, 500100, 500200});
    EXPECT_EQ(kernel->GetBaseClock(kWindowUs), 0.0f);
    EXPECT_EQ(device().Calls().size(), 4u);

    device().ClearLog();
    Script({500000, 500050});
    EXPECT_FLOAT_EQ(kernel->GetBaseClock(kWindowUs), 0.005f + 500050.0f / 5000.0f);
    EXPECT_EQ(device().Calls().size(), 2u);
}

TEST_F(WireTest, WindowShorterThanAMillisecondIsRefused) {
    EXPECT_EQ(kernel->GetBaseClock(999), 0.0f);
    EXPECT_EQ(kernel->GetBaseClock(0), 0.0f);
    EXPECT_TRUE(device().Calls().empty());
}

TEST_F(WireTest, BaseClockWhileAnotherProcessMeasuresSendsNothing) {
    ForkedChild child([](const ChildChannel& parent) {
        CPUIDMutex apicTimer("Access_APIC_Clk_Measure", false);
        parent.Send(apicTimer.Lock(-1) ? 'L' : 'F');
        parent.Receive();
    });
    ASSERT_EQ(child.Receive(), 'L');
    Script({500000, 500000});
    EXPECT_EQ(kernel->GetBaseClock(kWindowUs), 0.0f);
    EXPECT_TRUE(device().Calls().empty());
    child.Send('q');
    child.Wait();

    EXPECT_GT(kernel->GetBaseClock(kWindowUs), 0.0f);
}

}  // namespace
}  // namespace ardentis::test
