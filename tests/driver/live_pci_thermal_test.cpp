// The live AMD northbridge temperature registers of the simulated machine, read and written
// through the driver core's PCI configuration access.
#include <gtest/gtest.h>

#include "core_fixture.h"
#include "driver/pelmix_glue.h"
#include "sim/sim.h"

namespace {

using coretest::CoreTest;
using coretest::LoadMachine;

// Bus 0 devices 0x18, 0x19 and 0x1A hold the three functions 3 that kMachine describes, so the
// tests reach them as kNorthbridge plus 0, 1 or 2.
constexpr u32 kNorthbridge = 0x18;
constexpr u32 kThermtrip = 0xE4;
constexpr u32 kReported = 0xA4;
// Select bits written into the thermtrip register; the simulated register keeps them on readback.
constexpr u32 kCore0 = 1u << 2;
constexpr u32 kSensor1 = 1u << 6;

// A constant temperature (min = max) makes the readings exact.
const char* kMachine =
    "cpus 1\n"
    "acpi MCFG 0xE0000000/0/0-0xFF\n"
    "pci 00:18.3 1022:1103 class=060000\n"
    "pci-dword 00:18.3 0xE4 live k8-thermtrip min=40.25 max=40.25 sensor=1 base=0x00000001\n"
    "pci 00:19.3 1022:1103 class=060000\n"
    "pci-dword 00:19.3 0xE4 live k8-thermtrip min=40.25 max=40.25 quarters=0\n"
    "pci 00:1A.3 1022:1203 class=060000\n"
    "pci-dword 00:1A.3 0xA4 live reported-temperature min=52.5 max=52.5 base=0x1234\n";

class LivePciThermalTest : public CoreTest {
protected:
    void SetUp() override {
        LoadMachine(kMachine);
        GetPMTimerPort();
    }

    // A failed access fails the test but still hands back 0, so the checks that follow still run.
    static u32 Read(u32 device, u32 offset) {
        u32 value = 0;
        EXPECT_EQ(ReadPhysicalPCI(0, device, 3, offset, &value), PELMIX_SUCCESS);
        return value;
    }
    static void Write(u32 device, u32 offset, u32 value) {
        EXPECT_EQ(WritePhysicalPCI(0, device, 3, offset, value), PELMIX_SUCCESS);
    }
};

// With sensor 0 selected the temperature field is zero, so only the select bit and base bit 0 read
// back; with sensor 1 selected, 40.25 gives (40.25 + 49) x 4 = 357 in bits 23:14.
TEST_F(LivePciThermalTest, K8ThermtripAnswersTheSelectedSensorOnly) {
    Write(kNorthbridge, kThermtrip, kCore0);
    EXPECT_EQ(Read(kNorthbridge, kThermtrip), kCore0 | 0x1u) << "sensor 0 reads a zero temperature byte";
    Write(kNorthbridge, kThermtrip, kCore0 | kSensor1);
    const u32 value = Read(kNorthbridge, kThermtrip);
    EXPECT_EQ((value >> 14) & 0x3FF, (40 + 49) * 4 + 1u) << "(40.25 + 49) x 4 in bits 23:14";
    EXPECT_EQ(value & (kCore0 | kSensor1 | 1u), kCore0 | kSensor1 | 1u) << "select bits and base stay";
}

// 00:19.3 is described with quarters=0, so the quarter degree is dropped: 40.25 gives (40 + 49) x
// 4 = 356 rather than 357.
TEST_F(LivePciThermalTest, K8ThermtripBeforeRevisionFCountsWholeDegrees) {
    Write(kNorthbridge + 1, kThermtrip, 0);
    EXPECT_EQ((Read(kNorthbridge + 1, kThermtrip) >> 14) & 0x3FF, (40 + 49) * 4u);
}

// Bits 31:21 hold eighths, so 52.5 gives 52 x 8 + 4 = 420, and the low 21 bits keep base 0x1234
// even after an all-ones write.
TEST_F(LivePciThermalTest, ReportedTemperatureInEighthsAndIgnoresWrites) {
    Write(kNorthbridge + 2, kReported, 0xFFFFFFFF);
    const u32 value = Read(kNorthbridge + 2, kReported);
    EXPECT_EQ(value >> 21, 52 * 8 + 4u);
    EXPECT_EQ(value & 0x1FFFFF, 0x1234u);
}

}  // namespace
