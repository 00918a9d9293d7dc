// A driver client on a scripted device end: the node exists and reports the driver's version
// unless a test says otherwise; the log starts empty after construction.
#pragma once

#include "platform/ckernel_mode.h"
#include "scripted_device.h"

#include "driver/pelmix_ioctl.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <memory>

namespace ardentis::test {

constexpr int kReadWrite = O_RDWR | O_NONBLOCK;
constexpr int kWriteOnly = O_WRONLY | O_NONBLOCK;
constexpr int kReadOnly = O_RDONLY | O_NONBLOCK;

class WireTest : public ::testing::Test {
protected:
    void SetUp() override {
        device().Reset();
        device().Queue({0, Le32s({PELMIX_DRIVER_VERSION})});
        kernel = std::make_unique<CKernelMode>();
        device().Reset();
    }

    void TearDown() override { EXPECT_EQ(device().OpenDescriptors(), 0) << "a request kept its descriptor"; }

    static ScriptedDevice& device() { return ScriptedDevice::Get(); }

    std::unique_ptr<CKernelMode> kernel;
};

}  // namespace ardentis::test
