/*
 * Checks what a CKernelMode client learns about the driver when it is constructed, and how it
 * behaves when the device node is absent, with ScriptedDevice answering its requests. The
 * standalone tests reset the shared ScriptedDevice singleton before building their own
 * CKernelMode, because the client reads presence and version during construction. The fixture
 * tests use the fixture's kernel and device() instead. Together they check which request codes and
 * open modes are sent, how many stat and open attempts happen, and that the client keeps a named
 * lock object open for its whole life without ever holding it.
 */
#include "wire_fixture.h"

#include "diagnostics/pci_device.h"
#include "platform/cpuid_mutex.h"

namespace ardentis::test {
namespace {

// One scripted reply to the single version request a fresh client sends, and the supported flag it
// must lead to; behaviour labels the case in failure traces.
struct VersionCase {
    const char* behaviour;
    DriverReply reply;
    bool supported;
};

TEST(DriverPresenceTest, VersionIsSupportedOnlyAboveTheOldestRefusedOne) {
    const VersionCase cases[] = {
        {"the driver's own version", {0, Le32s({0x20301})}, true},
        {"one release too old", {0, Le32s({0x20300})}, false},
        {"version request fails", {-1, {}}, false},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.behaviour);
        ScriptedDevice& device = ScriptedDevice::Get();
        // Reset comes before Queue and before the client is built, because construction consumes
        // the queued reply.
        device.Reset();
        device.Queue(c.reply);
        CKernelMode kernel;
        // The client counts as loaded even when the version request fails, since Reset leaves the
        // node present.
        EXPECT_TRUE(kernel.IsDriverLoaded());
        EXPECT_EQ(kernel.IsDriverVersionSupported(), c.supported);
        EXPECT_FALSE(kernel.IsEmulated());
        const auto calls = device.Calls();
        // Exactly one request is sent, so the flag queries read stored state instead of asking the
        // driver again.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].code, 0x80044B0Fu);
        EXPECT_EQ(calls[0].openFlags, kReadOnly);
        EXPECT_GE(device.StatCalls(), 1);
    }
}

TEST(DriverPresenceTest, FlagsStayAsFoundAtConstruction) {
    ScriptedDevice& device = ScriptedDevice::Get();
    device.Reset();
    // The node is absent during construction and present afterwards, so the flags still describe
    // the absent node while GetDriverVersion asks afresh and gets the queued reply.
    device.SetNodePresent(false);
    CKernelMode kernel;
    device.SetNodePresent(true);
    device.Queue({0, Le32s({0x20301})});
    EXPECT_FALSE(kernel.IsDriverLoaded());
    EXPECT_FALSE(kernel.IsDriverVersionSupported());
    EXPECT_EQ(kernel.GetDriverVersion(), 0x20301u);
}

TEST(DriverPresenceTest, WithoutTheNodeEveryRequestFailsAndCpuidStillWorks) {
    ScriptedDevice& device = ScriptedDevice::Get();
    device.Reset();
    device.SetNodePresent(false);
    CKernelMode kernel;
    EXPECT_FALSE(kernel.IsDriverLoaded());
    EXPECT_FALSE(kernel.IsDriverVersionSupported());

    CpuRegisters regs;
    regs.ecx = 0x10;
    EXPECT_FALSE(kernel.ReadMsr(0, &regs));
    EXPECT_FALSE(kernel.WriteMsr(0, &regs));
    PciConfigRequest pci;
    // valid is set beforehand so that the failed read can be seen clearing it.
    pci.valid = true;
    EXPECT_FALSE(kernel.ReadPciConfig(&pci));
    EXPECT_FALSE(pci.valid);
    EXPECT_FALSE(kernel.WritePciConfig(&pci));
    PciAddress address;
    EXPECT_FALSE(kernel.PciDeviceExists(&address));
    EXPECT_FALSE(kernel.PciDeviceExistsStrict(&address));
    auto image = std::make_unique<PCIDevices>();
    EXPECT_FALSE(kernel.ReadPciDeviceRegisters(image.get()));
    EXPECT_FALSE(kernel.ReadPmTimer().valid);
    EXPECT_FALSE(kernel.ReadHpetTimer().valid);
    EXPECT_EQ(kernel.GetBaseClock(5000), 0.0f);
    EXPECT_EQ(kernel.GetDriverVersion(), 0u);
    EXPECT_EQ(kernel.ReadImps(), nullptr);
    EXPECT_FALSE(kernel.IntelInitAltFrequencyCounter());
    EXPECT_FALSE(kernel.IntelSetLimitMaxCpuid(true));
    uint64_t reply = 0;
    EXPECT_FALSE(kernel.IntelReadOcMailbox(1, 0, 0, &reply));
    uint8_t bytes[32] = {};
    EXPECT_FALSE(kernel.IntelReadMchbar(0, bytes, 4));
    SmnRequest smn;
    EXPECT_FALSE(kernel.AmdReadSmn(&smn, 0xB8, 0xBC));
    EXPECT_FALSE(kernel.AmdReadSmnRange(&smn, 4, 0xB8, 0xBC, bytes));
    PmTableBuffer table;
    EXPECT_FALSE(kernel.AmdReadPmTable(0, 0, &table));
    EXPECT_EQ(table.data, nullptr);
    uint32_t args[6] = {};
    // SendSmuMessage reports failure as a status value rather than a bool, and with no node it
    // returns this one.
    EXPECT_EQ(kernel.SendSmuMessage(1, args, 0, 0x3B10528, 0x3B10564, 0x3B10998), 0x21000001u);
    // Every request above failed without reaching the driver.
    EXPECT_TRUE(device.Calls().empty());

    // Cpuid works without the driver, so leaf 0 still returns a nonzero eax.
    EXPECT_TRUE(kernel.IsCpuidSupported());
    CpuRegisters leaf0;
    EXPECT_TRUE(kernel.Cpuid(0, &leaf0, 0, 0));
    EXPECT_NE(leaf0.eax, 0u);
}

TEST_F(WireTest, ClientKeepsTheDriverLockObjectOpenForItsLife) {
    CPUIDMutex probe("ArdentisDriver", false);
    // The probe opens the same named lock object, and its reference count rises by one while
    // another client exists.
    const int before = probe.ReferenceCount();
    {
        CKernelMode another;
        EXPECT_EQ(probe.ReferenceCount(), before + 1);
        // Lock(0) succeeding shows that the client keeps the object open without holding it.
        EXPECT_TRUE(probe.Lock(0)) << "the client never holds it";
        probe.Unlock();
    }
    EXPECT_EQ(probe.ReferenceCount(), before);
}

TEST_F(WireTest, RegisterAndPciOperationsCheckTheNodeBeforeOpeningIt) {
    device().SetNodePresent(false);
    CpuRegisters regs;
    EXPECT_FALSE(kernel->ReadMsr(0, &regs));
    // ReadMsr and ReadPciConfig stat the node and return before opening it, so StatCalls rises by
    // one each while OpenAttempts stays at 0.
    EXPECT_EQ(device().StatCalls(), 1);
    EXPECT_EQ(device().OpenAttempts(), 0);
    PciConfigRequest pci;
    EXPECT_FALSE(kernel->ReadPciConfig(&pci));
    EXPECT_EQ(device().StatCalls(), 2);
    EXPECT_EQ(device().OpenAttempts(), 0);
    // The other requests simply fail to open the node.
    EXPECT_FALSE(kernel->ReadPmTimer().valid);
    // ReadPmTimer skips the stat; its only sign is one failed open attempt.
    EXPECT_EQ(device().StatCalls(), 2);
    EXPECT_EQ(device().OpenAttempts(), 1);
}

}  // namespace
}  // namespace ardentis::test
