// The MP configuration table through the real path: the driver core finds the floating
// pointer in the simulated BIOS F segment and hands over the table; Imps splits it.
#include "diagnostics/imps.h"
#include "platform/kernel_access.h"
#include "simulated_machine_name.h"

#include <gtest/gtest.h>

namespace {

TEST(RealPathMpTable, FindsTheProcessorsOfTheTableInTheFSegment) {
    REQUIRE_SIMULATED_MACHINE("core2-duo");
    Imps imps(ardentis::ProcessKernelMode());
    ImpsProcessor first{};
    ASSERT_TRUE(imps.GetProcessor(0, &first));
    EXPECT_EQ(first.localApicId, 0);
    EXPECT_EQ(first.localApicVersion, 0x14);
    EXPECT_EQ(first.cpuFlags, ImpsProcessor::kCpuFlagEnabled | ImpsProcessor::kCpuFlagBootstrap);
    EXPECT_EQ(first.cpuSignature, 0x1067Au);
    EXPECT_EQ(first.featureFlags, 0xBFEBFBFFu);
    ImpsProcessor second{};
    ASSERT_TRUE(imps.GetProcessor(1, &second));
    EXPECT_EQ(second.localApicId, 1);
    EXPECT_EQ(second.cpuFlags, ImpsProcessor::kCpuFlagEnabled);
    EXPECT_FALSE(imps.GetProcessor(2, &second));
}

TEST(RealPathMpTable, TheProcessWideReaderSeesTheSameTable) {
    REQUIRE_SIMULATED_MACHINE("core2-duo");
    ImpsProcessor first{};
    ASSERT_TRUE(Imps::Instance().GetProcessor(0, &first));
    EXPECT_EQ(first.localApicId, 0);
}

}  // namespace
