// The simulated AMD machines as the program reaches them: run under "scripts/simrun <machine>
// --", the driver client finds each node's data fabric at 00:18.x, the root complex that its
// F0x84 names, reads SMN registers through the root complex's index/data pair and exchanges
// messages with the node's SMU. The expectations are worked out by hand from the descriptions
// in sim/machines/. Without a simulated machine these tests are skipped.
#include "platform/kernel_access.h"
#include "platform/kernel_mode.h"
#include "support/smu_mailbox_addresses.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using ardentis::test::kApuRsmu;
using ardentis::test::kNoMailbox;
using ardentis::test::kServerRsmu;
using ardentis::test::kZenRsmu;
using Mailbox = ardentis::test::SmuMailboxAt;

// SMN address of the Tctl register. Carrizo uses its own address and reads it through index/data
// offsets B8h/BCh instead of 60h/64h.
constexpr uint32_t kTctl = 0x59800;
constexpr uint32_t kCarrizoTemperature = 0xD8200CA4;

// One row per simulated machine, matched by name against PELMIX_SIM_MACHINE.
struct MachineExpectation {
    const char* machine;
    std::vector<uint32_t> buses;  // of the nodes' root complexes, in node order
    uint32_t rootComplexId;       // vendor 1022h in the low half
    uint32_t temperatureRegister, indexRegister, dataRegister;
    // A mailbox with cmd 0 (kNoMailbox) makes the SMU test skip.
    Mailbox rsmu;
    // The version is expected back in args[0] of the version message.
    uint32_t versionMessage, version;  // 0: no table version message
};

const MachineExpectation kMachines[] = {
    {"ryzen7-1800x", {0x00}, 0x14501022, kTctl, 0x60, 0x64, kZenRsmu, 0, 0},
    {"threadripper-1950x", {0x00, 0x40}, 0x14501022, kTctl, 0x60, 0x64, kZenRsmu, 0, 0},
    {"ryzen9-3950x", {0x00}, 0x14801022, kTctl, 0x60, 0x64, kServerRsmu, 0x08, 0x240803},
    {"ryzen9-5900x", {0x00}, 0x14801022, kTctl, 0x60, 0x64, kServerRsmu, 0x08, 0x380805},
    {"ryzen9-7950x", {0x00}, 0x14D81022, kTctl, 0x60, 0x64, kServerRsmu, 0x05, 0x540208},
    {"ryzen9-9950x", {0x00}, 0x14D81022, kTctl, 0x60, 0x64, kServerRsmu, 0x05, 0x620205},
    {"renoir-laptop", {0x00}, 0x16301022, kTctl, 0x60, 0x64, kApuRsmu, 0x06, 0x370005},
    {"phoenix-laptop", {0x00}, 0x14E81022, kTctl, 0x60, 0x64, kApuRsmu, 0x06, 0x4C0006},
    {"raven-ridge-apu", {0x00}, 0x15D01022, kTctl, 0x60, 0x64, kApuRsmu, 0x0C, 0x1E0004},
    {"cezanne-unsupported-table", {0x00}, 0x16301022, kTctl, 0x60, 0x64, kApuRsmu, 0x06, 0x400002},
    {"epyc-genoa-2s", {0x00, 0x80}, 0x14A41022, kTctl, 0x60, 0x64, kServerRsmu, 0x05, 0x470304},
    {"carrizo-laptop", {0x00}, 0x15761022, kCarrizoTemperature, 0xB8, 0xBC, kNoMailbox, 0, 0},
    {"strix-point-laptop", {0x00}, 0x15071022, kTctl, 0x60, 0x64, kApuRsmu, 0x06, 0x5D0008},
    {"strix-point-a0-laptop", {0x00}, 0x15071022, kTctl, 0x60, 0x64, kApuRsmu, 0x06, 0x5D0008},
};

class SimulatedAmdMachine : public testing::Test {
protected:
    // Without the variable the test skips. Names in kMachines are unique, so at most one row
    // matches; an unknown name fails the test.
    void SetUp() override {
        const char* machine = std::getenv("PELMIX_SIM_MACHINE");
        if (machine == nullptr) {
            GTEST_SKIP() << "not running on a simulated machine (scripts/simrun)";
        }
        for (const MachineExpectation& m : kMachines) {
            if (std::strcmp(m.machine, machine) == 0) expected = &m;
        }
        ASSERT_NE(expected, nullptr) << "no expectations for machine " << machine;
        kernel = ardentis::ProcessKernelMode();
        ASSERT_TRUE(kernel->IsDriverLoaded());
    }

    // A failed read returns all ones, the same as an absent device, so callers test only that
    // value.
    uint32_t Config(uint32_t bus, uint32_t device, uint32_t function, uint32_t offset) {
        PciConfigRequest request;
        request.bus = bus;
        request.device = device;
        request.function = function;
        request.offset = offset;
        return kernel->ReadPciConfig(&request) ? request.value : 0xFFFFFFFF;
    }

    const MachineExpectation* expected = nullptr;
    IKernelMode* kernel = nullptr;
};

// Devices 18h–1Fh on bus 0 are node data fabrics, and F0x84 of each present node gives its root
// complex bus; absent nodes read all ones and are skipped. Threadripper, for instance, expects
// buses 00h and 40h, each with ID 14501022h at 00.0.
TEST_F(SimulatedAmdMachine, EachNodeNamesItsRootComplex) {
    std::vector<uint32_t> buses;
    for (uint32_t device = 0x18; device < 0x20; device++) {
        uint32_t bus = Config(0, device, 0, 0x84);
        if (bus != 0xFFFFFFFF) buses.push_back(bus);
    }
    EXPECT_EQ(buses, expected->buses);
    for (uint32_t bus : buses) EXPECT_EQ(Config(bus, 0, 0, 0), expected->rootComplexId) << "bus " << bus;
}

TEST_F(SimulatedAmdMachine, TemperatureRegisterThroughTheRootComplex) {
    for (uint32_t bus : expected->buses) {
        SmnRequest request;
        request.bus = bus;
        request.value = expected->temperatureRegister;
        // The SMN address goes in request.value, and the read register comes back in the same
        // field.
        ASSERT_TRUE(kernel->AmdReadSmn(&request, expected->indexRegister, expected->dataRegister)) << bus;
        // Bits 31:21 hold eighths of a degree, so 25–150 degrees means 200–1200 eighths.
        const uint32_t eighths = request.value >> 21;
        EXPECT_GT(eighths, 25u * 8) << "bus " << bus;
        EXPECT_LT(eighths, 150u * 8) << "bus " << bus;
    }
}

TEST_F(SimulatedAmdMachine, SmuAnswersTheClientsMessages) {
    if (expected->rsmu.cmd == 0) GTEST_SKIP() << "no SMU mailboxes";
    for (uint32_t bus : expected->buses) {
        // Message 1 with 41 must answer status 0 and 42 in args[0]. Unknown message FBh must
        // answer FEh.
        uint32_t args[6] = {41, 0, 0, 0, 0, 0};
        const Mailbox& m = expected->rsmu;
        EXPECT_EQ(kernel->SendSmuMessage(0x01, args, bus, m.cmd, m.rsp, m.args), 0u) << "bus " << bus;
        EXPECT_EQ(args[0], 42u);
        uint32_t unknown[6] = {};
        EXPECT_EQ(kernel->SendSmuMessage(0xFB, unknown, bus, m.cmd, m.rsp, m.args), 0xFEu);
        if (expected->versionMessage == 0) continue;
        uint32_t version[6] = {};
        EXPECT_EQ(kernel->SendSmuMessage(expected->versionMessage, version, bus, m.cmd, m.rsp, m.args), 0u);
        EXPECT_EQ(version[0], expected->version) << "bus " << bus;
    }
}

}  // namespace
