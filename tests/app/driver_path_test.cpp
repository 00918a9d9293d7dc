// The choice of the way to the hardware, with a stand-in for the kernel-interface glue: asked
// and started, every request goes to the glue's dispatch and start-up says so (with the glue's
// notes); refused, start-up says why; not asked, nothing changes.
#include "app/driver_path.h"
#include "driver/pelmix_ioctl.h"
#include "platform/driver_request.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <string>

namespace {

// Holds the code of the last request the glue's dispatch was handed, so a test can check what
// SendDriverRequest passed on; nothing resets it between tests.
uint32_t lastCode = 0;

// Start-up hook that reports success with one note; ChooseDriverPath is expected to print that
// note on its own line after the "Driver:" line.
pelmix_host::StartReport Starts() {
    pelmix_host::StartReport report;
    report.started = true;
    report.notes = {"No MSR access: the msr driver is not loaded (load it as root: modprobe msr)"};
    return report;
}

// Start-up hook that leaves `started` unset and gives a refusal, which start-up is expected to
// show in parentheses after "Driver: none".
pelmix_host::StartReport Refuses() {
    pelmix_host::StartReport report;
    report.refusal = "the kernel's interfaces are root only: run ardentis as root";
    return report;
}

// Dispatch hook: it records the code and writes the driver version into the record as a uint32_t,
// so the record must point to at least four writable bytes; the test expects its 0 return to make
// the request succeed.
uint32_t Answers(uint32_t code, void* record) {
    lastCode = code;
    *static_cast<uint32_t*>(record) = PELMIX_DRIVER_VERSION;
    return 0;
}

class DriverPathChoice : public testing::Test {
protected:
    // With a device node present, the device-presence expectations below would not hold, so the
    // whole fixture is skipped.
    void SetUp() override {
        if (access(PELMIX_DEVICE_PATH, F_OK) == 0) GTEST_SKIP() << "a pelmix driver is loaded on this machine";
    }
    // Both the in-process request server and the glue are cleared, so no test inherits a chosen
    // path or hooks from the one before.
    void TearDown() override {
        ardentis::ServeRequestsInProcess(nullptr);
        ProvideKernelInterfaceGlue({});
    }
};

TEST_F(DriverPathChoice, AskedAndStartedEveryRequestGoesToTheGlue) {
    ProvideKernelInterfaceGlue({&Starts, &Answers});
    std::ostringstream said;
    EXPECT_EQ(ChooseDriverPath(true, said), DriverPath::KernelInterfaces);
    EXPECT_EQ(said.str(),
              "Driver: the kernel's interfaces, no pelmix module (msr driver, sysfs, /dev/mem, port I/O)\n"
              "No MSR access: the msr driver is not loaded (load it as root: modprobe msr)\n");
    // Choosing the kernel-interface path makes the device count as present although no pelmix
    // device node exists.
    EXPECT_TRUE(ardentis::IsDevicePresent());
    uint32_t version = 0;
    EXPECT_TRUE(ardentis::SendDriverRequest(PELMIX_IOCTL_DRIVER_VERSION, &version));
    EXPECT_EQ(lastCode, PELMIX_IOCTL_DRIVER_VERSION);
    EXPECT_EQ(version, PELMIX_DRIVER_VERSION);
    EXPECT_FALSE(ardentis::SendDriverRequest(0x12345678u, &version)) << "unknown codes never leave the program";
}

// All three ways end with no driver, and none may leave the device reported present.
TEST_F(DriverPathChoice, RefusedOrNotAskedTheProgramHasNoDriver) {
    const struct {
        const char* what;
        bool asked;
        KernelInterfaceGlue glue;
        std::string said;
    } cases[] = {
        {"not asked", false, {&Starts, &Answers}, ""},
        {"asked, glue refuses", true, {&Refuses, &Answers},
         "Driver: none (the kernel's interfaces are root only: run ardentis as root)\n"},
        {"asked, build without the glue", true, {}, "Driver: none (this build has no kernel-interface path)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case installs its own glue; an empty glue stands for a build without the
        // kernel-interface path.
        ProvideKernelInterfaceGlue(c.glue);
        std::ostringstream said;
        EXPECT_EQ(ChooseDriverPath(c.asked, said), DriverPath::None);
        EXPECT_EQ(said.str(), c.said);
        EXPECT_FALSE(ardentis::IsDevicePresent());
    }
}

// The flag alone asks; so does any variable value except "0" and the empty string, and a true flag
// wins even over "0".
TEST(KernelInterfacesAsked, ByTheFlagOrTheVariable) {
    const struct {
        bool flag;
        const char* variable;  // null: unset
        bool asked;
    } cases[] = {
        {false, nullptr, false}, {true, nullptr, true}, {false, "1", true},  {false, "yes", true},
        {false, "0", false},     {false, "", false},    {true, "0", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.flag ? "flag " : "") + (c.variable ? c.variable : "(unset)"));
        if (c.variable) {
            // The last argument 1 overwrites whatever value the previous case left.
            setenv(kKernelInterfacesVariable, c.variable, 1);
        } else {
            unsetenv(kKernelInterfacesVariable);
        }
        EXPECT_EQ(KernelInterfacesAsked(c.flag), c.asked);
    }
    // Unset again so later tests see the variable as it was before none of these cases ran.
    unsetenv(kKernelInterfacesVariable);
}

}  // namespace
