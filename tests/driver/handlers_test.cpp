// The request handlers through the real request codes and record layouts.
#include "driver_fixture.h"

#include <array>

namespace {

// Port given to the simulated PM timer; only the machine description uses it.
constexpr uint32_t kPmTimerPort = 0x1808;

// An Intel processor with a PM timer, an HPET, PCI behind MCFG with an SMN register pair on
// 0:0.0, a local APIC and an MP table; extra lines are appended.
std::string Machine(const std::string& extra = "", bool pmTimer = true, bool apic = true)
{
    // The later tests depend on these facts: MCFG covers buses 0-63 only, 00:1d.0 is the only
    // extended device, and the SMN pair is index 0x60 and data 0x64 on 0:0.0, with four dwords at
    // 0x59800.
    std::string text =
        "cpus 2\n"
        "cpuid 0 = 0x16 0 0 0\n"
        "vendor \"GenuineIntel\"\n"
        "cpuid 1 = 0x000906EA 0x00100800 0x7FFAFBBF 0xBFEBFBFF\n"
        "acpi MCFG 0xE0000000/0/0-63\n"
        "pci 00:00.0 8086:3E30 class=060000\n"
        "pci 00:1f.0 8086:A305 class=060100\n"
        "pci 00:1d.0 8086:A330 class=060400 header=1 extended\n"
        "pci-dword 00:1d.0 0x100 0x00010001\n"
        "pci-smn 00:00.0 index=0x60 data=0x64\n"
        "smn 0x00059800 0x11111111 0x22222222 0x33333333 0x44444444\n"
        "hpet base=0xFED00000\n"
        "acpi HPET\n"
        "mp-table fps=f-segment\n"
        "mp-cpu apic-id=0 flags=bsp,enabled\n"
        "mp-cpu apic-id=1\n"
        "mp-bus id=0 type=PCI\n";
    // Without a PM timer, FACP is still described, so only the timer port is missing.
    if (pmTimer)
        text += "pm-timer port=" + std::to_string(kPmTimerPort) + "\nacpi FACP\n";
    else
        text += "acpi FACP\n";
    // Leaving out this line removes the local APIC that the base clock measurement counts with.
    if (apic)
        text += "apic bus-mhz=100\n";
    return text + extra;
}

class HandlersTest : public DriverTest {};

TEST_F(HandlersTest, DriverVersion)
{
    Load(Machine());
    uint32_t version = 0;
    // Only the exact version value is checked; the record is a single u32 written in place.
    EXPECT_EQ(Request(PELMIX_IOCTL_DRIVER_VERSION, &version), PELMIX_SUCCESS);
    EXPECT_EQ(version, 0x20301u);
}

TEST_F(HandlersTest, UnknownCodeIsNotSupported)
{
    Load(Machine());
    uint8_t record[64] = {};
    // These cover zero, two codes near the real ones, a real code with one bit flipped and all
    // ones; none of them may reach a handler.
    for (uint32_t code : {0u, 0xC0084B03u, 0xC0084B1Cu, 0xC0084B01u ^ 0x00010000u, 0xFFFFFFFFu})
        EXPECT_EQ(Request(code, record), PELMIX_NOT_SUPPORTED) << std::hex << code;
}

TEST_F(HandlersTest, BaseClockRateZeroIsInvalidAndCopiesNothing)
{
    Load(Machine());
    uint32_t rate = 0;
    // A rate of 0 is rejected with EINVAL before measuring, so nothing is logged and the record
    // keeps its 0.
    EXPECT_EQ(Request(PELMIX_IOCTL_BASE_CLOCK, &rate), PELMIX_EINVAL);
    EXPECT_EQ(rate, 0u);
    EXPECT_TRUE(sim::LogLines().empty() || LogCount("CalcBaseClk") == 0);
}

TEST_F(HandlersTest, BaseClockRateBeyondOneBillionAnswersZero)
{
    Load(Machine());
    // A rate of one billion or more passes the status check, but the driver answers a count of 0.
    uint32_t rate = 1000000000;
    EXPECT_EQ(Request(PELMIX_IOCTL_BASE_CLOCK, &rate), PELMIX_SUCCESS);
    EXPECT_EQ(rate, 0u);
}

TEST_F(HandlersTest, BaseClockMeasuresTheBusClock)
{
    Load(Machine());
    // The rate is windows per second: 200 gives 1/200 s, which is 5 ms.
    uint32_t rate = 200;  // 5 ms windows
    ASSERT_EQ(Request(PELMIX_IOCTL_BASE_CLOCK, &rate), PELMIX_SUCCESS);
    // 100 MHz over 5 ms.
    EXPECT_NEAR(rate, 500000.0, 5000.0);
}

// Load clears the log and Unload resets the module state. An exact count of 1 per load therefore
// shows that the failure is reported once per load, not once per request or once per process.
TEST_F(HandlersTest, EachBaseClockFailureIsLoggedOncePerLoad)
{
    struct Case {
        std::string machine;
        const char* message;
    };
    const Case cases[] = {
        {Machine("", false, true), "pelmix: CalcBaseClk - PM Timer was not detected."},
        {Machine("", true, false), "pelmix: CalcBaseClk - APIC could not be located."},
    };
    for (const Case& c : cases) {
        for (int load = 0; load < 2; load++) {
            Load(c.machine);
            for (int request = 0; request < 3; request++) {
                uint32_t rate = 200;
                EXPECT_EQ(Request(PELMIX_IOCTL_BASE_CLOCK, &rate), PELMIX_SUCCESS) << c.message;
                // A missing timer or APIC is not an error status; the caller sees success with a
                // count of 0.
                EXPECT_EQ(rate, 0u) << c.message;
            }
            EXPECT_EQ(LogCount(c.message), 1) << c.message << ", load " << load;
            // Only the one failure line mentions CalcBaseClk, so the failure adds no other log
            // lines.
            EXPECT_EQ(LogCount("CalcBaseClk"), 1) << c.message << ", load " << load;
        }
    }
}

// Each case loads its own machine, so "no PM timer" sees the FACP table but no timer port.
TEST_F(HandlersTest, TimerReadings)
{
    struct Case {
        bool pmTimer;
        uint32_t code;
        uint32_t status;
        uint32_t frequency;
        const char* what;
    };
    const Case cases[] = {
        {true, PELMIX_IOCTL_READ_PM_TIMER, PELMIX_SUCCESS, 3579545, "PM timer"},
        {false, PELMIX_IOCTL_READ_PM_TIMER, PELMIX_UNSUCCESSFUL, 0, "no PM timer"},
        {true, PELMIX_IOCTL_READ_HPET, PELMIX_SUCCESS, 14318179, "HPET"},
    };
    for (const Case& c : cases) {
        Load(Machine("", c.pmTimer));
        std::array<uint8_t, 16> record;
        // A 0xAA fill shows which bytes the handler wrote. On failure, all 16 bytes must still be
        // 0xAA.
        record.fill(0xAA);
        EXPECT_EQ(Request(c.code, record.data()), c.status) << c.what;
        std::vector<uint8_t> bytes(record.begin(), record.end());
        if (c.status != PELMIX_SUCCESS) {
            EXPECT_EQ(bytes, std::vector<uint8_t>(16, 0xAA)) << c.what << ": nothing copied";
            continue;
        }
        // The reply carries the counter frequency at offset 8 and a zero u32 at offset 12. The
        // counter value itself is not checked.
        EXPECT_NEAR(U32At(bytes, 8), c.frequency, 1.0) << c.what;
        EXPECT_EQ(U32At(bytes, 12), 0u) << c.what;
    }
}

TEST_F(HandlersTest, PciReadWriteAndPresence)
{
    Load(Machine());
    // PCI records are {bus, device, function, offset}, and the read value replaces field 0.
    auto read = Record({0, 0x1f, 0, 0});
    ASSERT_EQ(Request(PELMIX_IOCTL_READ_PCI, read.data()), PELMIX_SUCCESS);
    // Device ID in the high half and vendor in the low half, as described by "pci 00:1f.0
    // 8086:A305".
    EXPECT_EQ(U32At(read, 0), 0xA3058086u);

    auto write = Record({0, 0x1f, 0, 0x40, 0x12345678});
    ASSERT_EQ(Request(PELMIX_IOCTL_WRITE_PCI, write.data()), PELMIX_SUCCESS);
    // Offset 0x42 returns the dword written at 0x40, so reads are aligned down to a whole dword.
    read = Record({0, 0x1f, 0, 0x42});  // the dword containing offset 0x42
    ASSERT_EQ(Request(PELMIX_IOCTL_READ_PCI, read.data()), PELMIX_SUCCESS);
    EXPECT_EQ(U32At(read, 0), 0x12345678u);

    read = Record({64, 0, 0, 0});  // bus outside MCFG
    // The MCFG entry covers buses 0-63, so bus 64 has no configuration space and is OUT_OF_RANGE,
    // not a read of all ones.
    EXPECT_EQ(Request(PELMIX_IOCTL_READ_PCI, read.data()), PELMIX_OUT_OF_RANGE);

    auto present = Record({0, 0x1f, 0, 0});
    ASSERT_EQ(Request(PELMIX_IOCTL_PCI_EXISTS, present.data()), PELMIX_SUCCESS);
    EXPECT_NE(U32At(present, 0), 0u);
    auto absent = Record({0, 0x1e, 0, 0});
    // A missing device is still SUCCESS; its absence shows only as a zero answer.
    ASSERT_EQ(Request(PELMIX_IOCTL_PCI_EXISTS, absent.data()), PELMIX_SUCCESS);
    EXPECT_EQ(U32At(absent, 0), 0u);
}

TEST_F(HandlersTest, PciDeviceRegistersAnswer4096BytesWithoutStaleData)
{
    Load(Machine());
    struct Case {
        uint32_t device;
        bool extended;
    };
    for (const Case& c : {Case{0x1f, false}, Case{0x1d, true}}) {
        // The 0xCC fill shows any byte the handler left unwritten. The request fields go in the
        // first 12 bytes, and the whole 4096 bytes are the reply.
        std::vector<uint8_t> image(4096, 0xCC);
        std::memcpy(image.data(), Record({0, c.device, 0}).data(), 12);
        ASSERT_EQ(Request(PELMIX_IOCTL_PCI_DEVICE_REGISTERS, image.data()), PELMIX_SUCCESS);
        EXPECT_EQ(U32At(image, 0) & 0xFFFF, 0x8086u);
        // Only 00:1d.0 is extended, so 0x100 holds its pci-dword value. The plain device reads all
        // ones there.
        EXPECT_EQ(U32At(image, 0x100), c.extended ? 0x00010001u : 0xFFFFFFFFu);
        // Past what was read the reply is zero, never leftover memory.
        EXPECT_EQ(U32At(image, 0x104), 0u);
        EXPECT_EQ(U32At(image, 4092), 0u);
    }
}

TEST_F(HandlersTest, SmnReadAndRange)
{
    Load(Machine());
    // SMN records are {bus, device, function, index register, data register, address, size}.
    // Address 0x59804 is the second dword loaded at 0x59800.
    auto one = Record({0, 0, 0, 0x60, 0x64, 0x59804, 0});
    ASSERT_EQ(Request(PELMIX_IOCTL_AMD_READ_SMN, one.data()), PELMIX_SUCCESS);
    EXPECT_EQ(U32At(one, 0), 0x22222222u);

    // Size 12 asks for three dwords. The record is 28 bytes long, so the reply overlays the
    // request fields.
    auto range = Record({0, 0, 0, 0x60, 0x64, 0x59800, 12}, 28);
    ASSERT_EQ(Request(PELMIX_IOCTL_AMD_READ_SMN_RANGE, range.data()), PELMIX_SUCCESS);
    EXPECT_EQ(U32At(range, 0), 0x11111111u);
    EXPECT_EQ(U32At(range, 4), 0x22222222u);
    EXPECT_EQ(U32At(range, 8), 0x33333333u);
    // Offset 12 still holds the index register field 0x60, so only the 12 requested bytes were
    // written.
    EXPECT_EQ(U32At(range, 12), 0x60u) << "bytes past size untouched";

    auto largest = Record({0, 0, 0, 0x60, 0x64, 0x59800, PELMIX_MAX_SMN_RANGE_BYTES}, PELMIX_MAX_SMN_RANGE_BYTES);
    ASSERT_EQ(Request(PELMIX_IOCTL_AMD_READ_SMN_RANGE, largest.data()), PELMIX_SUCCESS);
    // The largest allowed size passes the size checks; only the four loaded dwords are checked.
    EXPECT_EQ(U32At(largest, 12), 0x44444444u);
}

TEST_F(HandlersTest, RepliesStayWithinTheirRecords)
{
    struct Case {
        uint32_t code;
        std::vector<uint32_t> record;
        size_t replyBytes;
    };
    const Case cases[] = {
        {PELMIX_IOCTL_READ_MSR, {0x1B, 0}, 8},
        {PELMIX_IOCTL_READ_PCI, {0, 0x1f, 0, 0}, 4},
        {PELMIX_IOCTL_PCI_EXISTS, {0, 0x1f, 0, 0}, 4},
        {PELMIX_IOCTL_DRIVER_VERSION, {}, 4},
        {PELMIX_IOCTL_BASE_CLOCK, {200}, 4},
        {PELMIX_IOCTL_READ_PM_TIMER, {}, 16},
        {PELMIX_IOCTL_READ_HPET, {}, 16},
        {PELMIX_IOCTL_READ_IMPS, {0}, 4},
        {PELMIX_IOCTL_PCI_DEVICE_REGISTERS, {0, 0x1f, 0}, 4096},
        {PELMIX_IOCTL_AMD_READ_SMN, {0, 0, 0, 0x60, 0x64, 0x59800, 0}, 4},
        {PELMIX_IOCTL_AMD_READ_SMN_RANGE, {0, 0, 0, 0x60, 0x64, 0x59800, 8}, 28},
    };
    Load(Machine());
    for (const Case& c : cases) {
        // The record is prefilled with 0xCC and the last byte that is not 0xCC is found. That end
        // must lie within the larger of the reply size and the request fields sent. A real 0xCC at
        // the end can only lower the bound, so the check never fails wrongly.
        std::vector<uint8_t> record(8192, 0xCC);
        if (!c.record.empty())
            std::memcpy(record.data(), c.record.data(), c.record.size() * 4);
        Request(c.code, record.data());
        size_t last = record.size();
        while (last > 0 && record[last - 1] == 0xCC)
            last--;
        EXPECT_LE(last, std::max(c.replyBytes, c.record.size() * 4)) << std::hex << c.code;
    }
}

TEST_F(HandlersTest, UserSizesOutsideTheirLimitsAreRefused)
{
    struct Case {
        uint32_t code;
        std::vector<uint32_t> record;
        const char* why;
    };
    // Sizes that are 32-bit values near the top test that the limit check does not wrap. 0x10004
    // is 64 KiB plus 4, 0x100001 is 1 MiB plus 1, and 0x20001 is one byte past the 0x20000 MCHBAR
    // window. PM table size 7 is refused while size 8 gets past the size check in the next test,
    // so the header is taken as 8 bytes.
    const Case cases[] = {
        {PELMIX_IOCTL_AMD_READ_SMN_RANGE, {0, 0, 0, 0x60, 0x64, 0x59800, 6}, "SMN range not whole dwords"},
        {PELMIX_IOCTL_AMD_READ_SMN_RANGE, {0, 0, 0, 0x60, 0x64, 0x59800, 0x10004}, "SMN range above 64 KiB"},
        {PELMIX_IOCTL_AMD_READ_SMN_RANGE, {0, 0, 0, 0x60, 0x64, 0x59800, 0xFFFFFFFC}, "SMN range near 4 GiB"},
        {PELMIX_IOCTL_AMD_READ_PM_TABLE, {0, 0, 7}, "PM table request below its header"},
        {PELMIX_IOCTL_AMD_READ_PM_TABLE, {0, 0, 0}, "PM table request of 0 bytes"},
        {PELMIX_IOCTL_AMD_READ_PM_TABLE, {0, 0, 0x10009}, "PM table above 64 KiB and its header"},
        {PELMIX_IOCTL_READ_IMPS, {0x100001}, "MP table buffer above 1 MiB"},
        {PELMIX_IOCTL_READ_IMPS, {0xFFFFFFFF}, "MP table buffer near 4 GiB"},
        {PELMIX_IOCTL_READ_MCHBAR, {0, 0x20001}, "MCHBAR read above the window"},
    };
    Load(Machine());
    for (const Case& c : cases) {
        auto record = Record(c.record, 28);
        const auto sent = record;
        const int64_t allocations = sim::OutstandingAllocations();
        // With allocation set to fail, a handler that allocated before checking the size would
        // return ENOMEM, not INVALID_SIZE.
        sim::InjectFault(sim::Fault::Kmalloc);  // refused before any allocation
        EXPECT_EQ(Request(c.code, record.data()), PELMIX_INVALID_SIZE) << c.why;
        sim::ClearFaults();
        // Besides the status, the record and the allocation count must be unchanged, so nothing
        // was copied and nothing leaked.
        EXPECT_EQ(record, sent) << c.why << ": nothing copied";
        EXPECT_EQ(sim::OutstandingAllocations(), allocations) << c.why;
    }
}

TEST_F(HandlersTest, PmTablesOfAMachineWithoutSmusNameNoSmu)
{
    Load(Machine());
    auto record = Record({0, 0, 8}, 12);
    const auto sent = record;
    // Size 8 passes the size checks, and the lack of an SMU gives OUT_OF_RANGE with the record
    // left as sent.
    EXPECT_EQ(Request(PELMIX_IOCTL_AMD_READ_PM_TABLE, record.data()), PELMIX_OUT_OF_RANGE);
    EXPECT_EQ(record, sent);
}

TEST_F(HandlersTest, MpTableSizeQueryThenEntries)
{
    Load(Machine());
    uint32_t query = 0;
    // A size of 0 is a query: BUFFER_TOO_SMALL, with the needed length written into the u32.
    EXPECT_EQ(Request(PELMIX_IOCTL_READ_IMPS, &query), PELMIX_BUFFER_TOO_SMALL);
    const uint32_t length = query;
    ASSERT_GT(length, 44u);

    // One byte short still fails, and it reports the same needed length again.
    std::vector<uint8_t> small = Record({length - 1}, length - 1);
    EXPECT_EQ(Request(PELMIX_IOCTL_READ_IMPS, small.data()), PELMIX_BUFFER_TOO_SMALL);
    EXPECT_EQ(U32At(small, 0), length);

    std::vector<uint8_t> table = Record({length}, length);
    ASSERT_EQ(Request(PELMIX_IOCTL_READ_IMPS, table.data()), PELMIX_SUCCESS);
    EXPECT_EQ(std::string(table.begin(), table.begin() + 4), "PCMP");
    // The table starts with its "PCMP" signature, and the low 16 bits at offset 4 hold its own
    // length, which must match the size query.
    EXPECT_EQ(U32At(table, 4) & 0xFFFF, length);
}

TEST_F(HandlersTest, MpTableQueryOnAMachineWithout)
{
    // No mp-table line, so the MP table is absent. Any failing status is accepted here.
    Load("cpus 1\ncpuid 0 = 0xD 0 0 0\nvendor \"GenuineIntel\"\n");
    uint32_t query = 0x77;
    EXPECT_NE(Request(PELMIX_IOCTL_READ_IMPS, &query), PELMIX_SUCCESS);
}

TEST_F(HandlersTest, FailedCopyInReturnsItsStatusAndDoesNothingElse)
{
    const uint32_t codes[] = {
        PELMIX_IOCTL_READ_MSR,        PELMIX_IOCTL_WRITE_MSR,      PELMIX_IOCTL_READ_PCI,
        PELMIX_IOCTL_WRITE_PCI,       PELMIX_IOCTL_PCI_EXISTS,     PELMIX_IOCTL_BASE_CLOCK,
        PELMIX_IOCTL_LIMIT_MAX_CPUID, PELMIX_IOCTL_OC_MAILBOX,     PELMIX_IOCTL_READ_IMPS,
        PELMIX_IOCTL_PCI_DEVICE_REGISTERS, PELMIX_IOCTL_AMD_READ_SMN, PELMIX_IOCTL_AMD_READ_SMN_RANGE,
        PELMIX_IOCTL_AMD_READ_PM_TABLE, PELMIX_IOCTL_READ_MCHBAR,
    };
    Load(Machine());
    for (uint32_t code : codes) {
        std::vector<uint8_t> record(4096, 0);
        // One 28-byte set of fields fits every code's record: MSR 0x1B first and the SMN fields
        // after it. A handler that ran would then act on real values.
        std::memcpy(record.data(), Record({0x1B, 0, 0, 0x60, 0x64, 0x59800, 4}).data(), 28);
        const auto sent = record;
        const int64_t allocations = sim::OutstandingAllocations();
        sim::ClearLog();
        // The failed copy-in must leave no trace: a non-success status, an unchanged record, no
        // log lines and no allocation left.
        sim::InjectFault(sim::Fault::CopyFromUser);
        EXPECT_NE(Request(code, record.data()), PELMIX_SUCCESS) << std::hex << code;
        sim::ClearFaults();
        EXPECT_EQ(record, sent) << std::hex << code;
        EXPECT_TRUE(sim::LogLines().empty()) << std::hex << code;
        EXPECT_EQ(sim::OutstandingAllocations(), allocations) << std::hex << code;
    }
}

TEST_F(HandlersTest, FailedCopyOutIsTheStatus)
{
    Load(Machine());
    uint32_t version = 0;
    sim::InjectFault(sim::Fault::CopyToUser);
    EXPECT_NE(Request(PELMIX_IOCTL_DRIVER_VERSION, &version), PELMIX_SUCCESS);
    sim::ClearFaults();
    uint32_t query = 0;
    sim::InjectFault(sim::Fault::CopyToUser);
    // For the size query, BUFFER_TOO_SMALL comes back even when writing the needed length fails.
    // Other replies return the copy status instead.
    EXPECT_EQ(Request(PELMIX_IOCTL_READ_IMPS, &query), PELMIX_BUFFER_TOO_SMALL)
        << "the size answer keeps its status whatever the copy did";
}

TEST_F(HandlersTest, AllocationFailureIsOutOfMemory)
{
    struct Case {
        uint32_t code;
        std::vector<uint32_t> record;
    };
    const Case cases[] = {
        {PELMIX_IOCTL_READ_IMPS, {0}},
        {PELMIX_IOCTL_PCI_DEVICE_REGISTERS, {0, 0x1f, 0}},
        {PELMIX_IOCTL_AMD_READ_SMN_RANGE, {0, 0, 0, 0x60, 0x64, 0x59800, 8}},
        {PELMIX_IOCTL_READ_MCHBAR, {0, 4}},
    };
    Load(Machine());
    for (const Case& c : cases) {
        // These four handlers allocate. The 4096-byte records give each a full reply area, so
        // ENOMEM can only come from the injected fault.
        std::vector<uint8_t> record = Record(c.record, 4096);
        sim::InjectFault(sim::Fault::Kmalloc);
        EXPECT_EQ(Request(c.code, record.data()), PELMIX_ENOMEM) << std::hex << c.code;
        sim::ClearFaults();
    }
}

TEST_F(HandlersTest, AllocatingHandlersFreeTheirBuffers)
{
    Load(Machine());
    const int64_t allocations = sim::OutstandingAllocations();
    std::vector<uint8_t> record = Record({0}, 4096);
    Request(PELMIX_IOCTL_READ_IMPS, record.data());
    record = Record({0, 0x1f, 0}, 4096);
    Request(PELMIX_IOCTL_PCI_DEVICE_REGISTERS, record.data());
    record = Record({0, 0, 0, 0x60, 0x64, 0x59800, 8}, 4096);
    Request(PELMIX_IOCTL_AMD_READ_SMN_RANGE, record.data());
    // The failing SMN read tests the error path, which must also free its buffer.
    record = Record({0, 0, 0, 0x60, 0x64, 0x70000000, 8}, 4096);  // fails: no such register
    Request(PELMIX_IOCTL_AMD_READ_SMN_RANGE, record.data());
    record = Record({0, 4}, 4096);
    Request(PELMIX_IOCTL_READ_MCHBAR, record.data());
    EXPECT_EQ(sim::OutstandingAllocations(), allocations);
}

TEST_F(HandlersTest, LoadAndUnloadReleaseEverything)
{
    Load(Machine());
    Unload();
    // Zero, not just the count before Load, so anything allocated at init is released by deinit.
    EXPECT_EQ(sim::OutstandingAllocations(), 0);
}

}  // namespace
