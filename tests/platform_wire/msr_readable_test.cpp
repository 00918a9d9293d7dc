/*
 * Checks that IsMsrReadable asks the driver once per MSR index and remembers each answer for the
 * rest of the process, counting read-MSR requests in the shared ScriptedDevice log.
 */
#include "platform/msr_readable.h"

#include "scripted_device.h"

#include "driver/pelmix_ioctl.h"

#include <gtest/gtest.h>

namespace ardentis::test {
namespace {

// Counts only read-MSR requests, so other requests, such as the version queries the handler also
// answers, leave the totals unchanged.
size_t MsrReads() {
    size_t reads = 0;
    for (const DriverCall& call : ScriptedDevice::Get().Calls()) {
        reads += call.code == PELMIX_IOCTL_READ_MSR ? 1 : 0;
    }
    return reads;
}

TEST(MsrReadableTest, FirstAnswerPerMsrIsKeptForTheProcess) {
    ScriptedDevice& device = ScriptedDevice::Get();
    device.Reset();
    device.SetHandler([](const DriverCall& call) {
        if (call.code == PELMIX_IOCTL_READ_MSR) {
            return GetLe32(call.in, 0) == 0x150 ? DriverReply{0, Le32s({1, 2})} : DriverReply{-1, {}};
        }
        return DriverReply{0, Le32s({PELMIX_DRIVER_VERSION})};
    });
    EXPECT_TRUE(IsMsrReadable(0x150));
    EXPECT_FALSE(IsMsrReadable(0x64F));
    // One request per index: 0x150 is readable and 0x64F is refused.
    EXPECT_EQ(MsrReads(), 2u);

    // Later answers come from memory even when the driver would now answer differently.
    device.SetHandler([](const DriverCall& call) {
        return call.code == PELMIX_IOCTL_READ_MSR ? DriverReply{0, Le32s({1, 2})} : DriverReply{-1, {}};
    });
    EXPECT_TRUE(IsMsrReadable(0x150));
    EXPECT_FALSE(IsMsrReadable(0x64F));
    EXPECT_EQ(MsrReads(), 2u);
    // Reset runs last so that the next test does not inherit this handler.
    device.Reset();
}

}  // namespace
}  // namespace ardentis::test
