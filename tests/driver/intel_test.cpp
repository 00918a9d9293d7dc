// Intel services: the MCHBAR window, the overclocking mailbox, the alternate frequency
// counters and the CPUID maximum-leaf limit, through the real request codes.
#include "driver_fixture.h"

extern "C" {
#include "driver/intel.h"
#include "driver/pelmix_glue.h"
}

namespace {

// Defaults describe a supported host bridge with an enabled window and an idle mailbox. Tests
// change one field and call Text to build that variant.
struct IntelMachine {
    std::string hostBridge = "8086:4641";  // Alder Lake-P host bridge, on the supported list
    std::string mchbarLow = "0xFEDC0001";  // enabled window at 0xFEDC0000
    std::string mailbox = "code=0x1F reply=0x00000C2B";
    std::string vendor = "GenuineIntel";
    std::string leaf0 = "0x20";
    std::string signature = "0x000906A3";
    std::string misc = "0x00850089";

    // Offset 0x48 of 0:0.0 holds the window register: low dword from mchbarLow, high dword 0. The
    // 0x20000 bytes of memory at 0xFEDC0000 back the window, with known bytes at 0x5F60 and at its
    // last dword.
    std::string Text() const
    {
        return "cpus 2\n"
               "cpuid 0 = " + leaf0 + " 0 0 0\n"
               "vendor \"" + vendor + "\"\n"
               "cpuid 1 = " + signature + " 0x00100800 0x7FFAFBBF 0xBFEBFBFF\n"
               "acpi MCFG 0xC0000000/0/0-255\n"
               "pci 00:00.0 " + hostBridge + " class=060000\n"
               "pci-dword 00:00.0 0x48 " + mchbarLow + " 0x00000000\n"
               "memory 0xFEDC0000 0x20000\n"
               "bytes 0xFEDC5F60 11 22 33 44 55 66 77 88\n"
               "bytes 0xFEDDFFFC A1 A2 A3 A4\n"
               "msr 0x150 live oc-mailbox " + mailbox + "\n"
               "msr 0x1A0 " + misc + " rw\n"
               "msr 0x38D 0x000000B0 rw\n"
               "msr 0x38F 0x000000FF rw\n";
    }
};

class IntelTest : public DriverTest {
protected:
    // The record holds at least the two u32 fields and at most the window size. For small reads,
    // the first size bytes are the reply.
    uint32_t ReadMchbar(uint32_t offset, uint32_t size, std::vector<uint8_t>* bytes = nullptr)
    {
        // The driver copies size bytes back only for reads inside the window.
        auto record = Record({offset, size}, std::max<size_t>(std::min<size_t>(size, 0x20000), 8));
        uint32_t status = Request(PELMIX_IOCTL_READ_MCHBAR, record.data());
        if (bytes)
            bytes->assign(record.begin(), record.begin() + size);
        return status;
    }

    uint32_t Mailbox(uint8_t command, uint8_t param1, uint8_t param2, uint64_t* reply)
    {
        // Bytes 0-2 become bits 32-55 of the mailbox message. The 8 bytes copied back are the
        // reply message.
        uint8_t record[8] = {command, param1, param2, 0, 0, 0, 0, 0};
        uint32_t status = Request(PELMIX_IOCTL_OC_MAILBOX, record);
        std::memcpy(reply, record, 8);
        return status;
    }

    static uint64_t Msr(uint32_t index)
    {
        uint64_t value = 0;
        // Reads the simulated MSR directly through the driver's ReadMsr, outside the request path,
        // so tests see what the handlers left.
        EXPECT_EQ(ReadMsr(index, &value), 0) << std::hex << index;
        return value;
    }
};

TEST_F(IntelTest, MchbarWindowIsMappedAtLoadAndRead)
{
    Load(IntelMachine().Text());
    // Both lines come from load, before any request, so the window is mapped at init.
    EXPECT_EQ(LogCount("InitializeIntelMchbar - Vendor Id is valid: 1"), 1);
    EXPECT_EQ(LogCount("InitializeIntelMchbar - base: 0x00000000FEDC0000"), 1);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(ReadMchbar(0x5F60, 8, &bytes), PELMIX_SUCCESS);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}));
    // An unaligned 3-byte read returns just those bytes, so reads are byte-granular.
    ASSERT_EQ(ReadMchbar(0x5F61, 3, &bytes), PELMIX_SUCCESS);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x22, 0x33, 0x44}));
}

TEST_F(IntelTest, MchbarBounds)
{
    struct Case {
        uint32_t offset, size, status;
        const char* why;
    };
    // Traced checks: an offset at or above 0x20000 is ACCESS_DENIED. A size above 0x20000 is
    // INVALID_SIZE. Otherwise an end past the window is OUT_OF_RANGE: 0x1FFFD+4 is 0x20001, and
    // 0x10+0x1FFF4 is 0x20004. 4+0xFFFFFFFC wraps to 0 in 32 bits, but the size alone is refused
    // first.
    const Case cases[] = {
        {0x1FFFC, 4, PELMIX_SUCCESS, "last dword of the window"},
        {0x1FFFF, 1, PELMIX_SUCCESS, "last byte of the window"},
        {0x1FFFD, 4, PELMIX_OUT_OF_RANGE, "runs past the window"},
        {0x20000, 1, PELMIX_ACCESS_DENIED, "offset outside the window"},
        {0xFFFFFFFF, 1, PELMIX_ACCESS_DENIED, "offset far outside"},
        {0x10, 0x1FFF4, PELMIX_OUT_OF_RANGE, "ends 4 bytes past the window"},
        {0, 0x20000, PELMIX_SUCCESS, "the whole window"},
        {0, 0x20001, PELMIX_INVALID_SIZE, "larger than the window: refused before allocating"},
        {4, 0xFFFFFFFC, PELMIX_INVALID_SIZE, "offset + size wraps 32 bits"},
        {0x100, 0, PELMIX_SUCCESS, "nothing to read"},
    };
    Load(IntelMachine().Text());
    for (const Case& c : cases)
        EXPECT_EQ(ReadMchbar(c.offset, c.size), c.status) << std::hex << c.offset << "/" << c.size << ": " << c.why;

    std::vector<uint8_t> bytes;
    ASSERT_EQ(ReadMchbar(0x1FFFC, 4, &bytes), PELMIX_SUCCESS);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0xA1, 0xA2, 0xA3, 0xA4}));
}

TEST_F(IntelTest, UnmappedWindowAnswersNotSupported)
{
    struct Case {
        std::string hostBridge, mchbarLow;
        const char* why;
    };
    // The bridge is missing from the table, the enable bit is clear away from 0xFED, or the
    // register reads all ones. Each leaves no mapping, so every read is NOT_SUPPORTED.
    const Case cases[] = {
        {"8086:3E30", "0xFEDC0001", "host bridge not on the supported list"},
        {"8086:4641", "0xE0000000", "window elsewhere and disabled"},
        {"8086:4641", "0xFFFFFFFF", "register reads all ones"},
    };
    for (const Case& c : cases) {
        IntelMachine machine;
        machine.hostBridge = c.hostBridge;
        machine.mchbarLow = c.mchbarLow;
        Load(machine.Text());
        EXPECT_EQ(ReadMchbar(0x5F60, 4), PELMIX_NOT_SUPPORTED) << c.why;
    }
}

TEST_F(IntelTest, DisabledWindowAtFedIsEnabledAtLoad)
{
    IntelMachine machine;
    machine.mchbarLow = "0xFEDC0000";
    Load(machine.Text());
    uint32_t low = 0;
    // Low bit 0 clear at 0xFEDC0000 is changed to 0xFEDC0001 at load, and the register keeps it.
    ASSERT_EQ(ReadPhysicalPCI(0, 0, 0, 0x48, &low), PELMIX_SUCCESS);
    EXPECT_EQ(low, 0xFEDC0001u);
    // Two read logs: the register is read before the enable bit is set and again after it.
    EXPECT_EQ(LogCount("InitializeIntelMchbar - Read PCI 0,0,0,48h: "), 2);
    EXPECT_EQ(ReadMchbar(0x5F60, 4), PELMIX_SUCCESS);
}

TEST_F(IntelTest, ReadWhoseEndWrapsPast4GiBIsOutOfRange)
{
    Load(IntelMachine().Text());
    uint8_t guard[8] = {0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A};
    // Calling IntelReadMchbar directly skips the request's size check. 4+0xFFFFFFFC wraps to 0,
    // and 0x1FFFF+0xFFFFFFFF wraps to 0x1FFFE, yet both ends are caught and the guard is not
    // written.
    EXPECT_EQ(IntelReadMchbar(4, guard, 0xFFFFFFFC), PELMIX_OUT_OF_RANGE);
    EXPECT_EQ(IntelReadMchbar(0x1FFFF, guard, 0xFFFFFFFF), PELMIX_OUT_OF_RANGE);
    EXPECT_EQ(guard[0], 0x5A);
}

TEST_F(IntelTest, UnloadUnmapsTheWindow)
{
    Load(IntelMachine().Text());
    // A zero-byte read with a null buffer succeeds, showing the window is mapped before cleanup.
    ASSERT_EQ(IntelReadMchbar(0x5F60, nullptr, 0), PELMIX_SUCCESS);
    EXPECT_EQ(CleanIntelMchbar(), PELMIX_SUCCESS);
    uint8_t byte;
    EXPECT_EQ(IntelReadMchbar(0x5F60, &byte, 1), PELMIX_NOT_SUPPORTED);
}

TEST_F(IntelTest, MailboxCommandAfterCompletionCode1F)
{
    Load(IntelMachine().Text());
    uint64_t reply = 0;
    ASSERT_EQ(Mailbox(0x1C, 0x02, 0x00, &reply), PELMIX_SUCCESS);
    // Reply: data 0xC2B, completion 0, parameter 1 kept, idle.
    EXPECT_EQ(reply, 0x0000020000000C2Bull);
    EXPECT_EQ(LogCount("IntelReadOverclockingMailbox: message = 0x0000020000000C2B"), 1);
}

TEST_F(IntelTest, MailboxOutcomes)
{
    struct Case {
        std::string mailbox;
        uint32_t status;
        bool written;
        const char* why;
    };
    // The cases trace the driver's order. Before writing, it polls the busy bit for at most 20
    // reads. It accepts a leftover completion code of 0 or 1. After writing, it polls at most 10
    // reads for the reply. Timeouts give 0xE0000011, and a completion code c gives 0xE0000000 | c.
    const Case cases[] = {
        {"code=0x1F busy-reads=always", 0xE0000011, false, "busy for 20 reads: no write"},
        {"code=0 busy-reads=20", 0xE0000011, false, "busy exactly 20 reads"},
        {"code=0 busy-reads=19 reply=5", PELMIX_SUCCESS, true, "idle at the 20th read"},
        {"code=1 reply=5", PELMIX_SUCCESS, true, "completion code 1 left over"},
        {"code=0x05", 0xE0000005, false, "another completion code left over: no write"},
        {"code=0 reply-code=0x07", 0xE0000007, true, "command fails with code 7"},
        {"code=0 reply-busy=10", 0xE0000011, true, "no reply within 10 reads"},
        {"code=0 reply-busy=9 reply=5", PELMIX_SUCCESS, true, "reply at the 10th read"},
    };
    for (const Case& c : cases) {
        IntelMachine machine;
        machine.mailbox = c.mailbox;
        Load(machine.Text());
        uint64_t reply = 0xAAAAAAAAAAAAAAAAull;
        EXPECT_EQ(Mailbox(0x37, 0x01, 0x02, &reply), c.status) << c.why;
        // Bit 63 is masked off; params 0x01 and 0x02 at bits 40-55 show that the command was
        // written to MSR 0x150.
        const uint64_t after = Msr(0x150) & ~(1ull << 63);
        EXPECT_EQ(((after >> 40) & 0xFFFF) == 0x0201, c.written) << c.why;
        if (c.status == PELMIX_SUCCESS) {
            EXPECT_EQ(reply, 0x0002010000000005ull) << c.why;
        } else {
            // On failure nothing is copied back, so the record keeps bytes 37 01 02 as sent, read
            // little-endian.
            EXPECT_EQ(reply, 0x0000000000020137ull) << c.why << ": the record is left as sent";
            EXPECT_EQ(LogCount("Failed to read OC mailbox with command = 0x37, param1 = 0x01, param2 = 0x02"), 1)
                << c.why;
        }
    }
}

TEST_F(IntelTest, MailboxReadFailurePassesTheGlueStatus)
{
    Load(IntelMachine().Text());
    sim::InjectFault(sim::Fault::ReadMsr);
    uint64_t reply = 0;
    uint32_t status = Mailbox(0x37, 0, 0, &reply);
    EXPECT_NE(status, PELMIX_SUCCESS);
    // A failed MSR read passes the glue status through unchanged, and that status has its top
    // three bits set.
    EXPECT_EQ(status & 0xE0000000u, 0xE0000000u) << std::hex << status;
}

TEST_F(IntelTest, ServicesRefuseOtherVendors)
{
    IntelMachine machine;
    machine.vendor = "AuthenticAMD";
    Load(machine.Text());
    uint64_t reply = 0;
    uint32_t limit = 1;
    EXPECT_EQ(Mailbox(0x37, 0, 0, &reply), PELMIX_NOT_SUPPORTED);
    // A null record is fine here; this code takes no fields.
    EXPECT_EQ(Request(PELMIX_IOCTL_INIT_ALT_FREQ_COUNTER, nullptr), PELMIX_NOT_SUPPORTED);
    EXPECT_EQ(Request(PELMIX_IOCTL_LIMIT_MAX_CPUID, &limit), PELMIX_NOT_SUPPORTED);
    // Each refusing service logs its own "Not Intel CPU" line exactly once.
    EXPECT_EQ(LogCount("IntelReadOverclockingMailbox: Not Intel CPU"), 1);
    EXPECT_EQ(LogCount("IntelInitiateAlternateFreqCounter: Not Intel CPU"), 1);
    EXPECT_EQ(LogCount("IntelSetLimitMaxCpuid: Not Intel CPU"), 1);
}

TEST_F(IntelTest, AlternateFrequencyCounterEnablesFixedCounters)
{
    Load(IntelMachine().Text());
    EXPECT_EQ(Request(PELMIX_IOCTL_INIT_ALT_FREQ_COUNTER, nullptr), PELMIX_SUCCESS);
    // Bits 8 and 9 are set in 0x38D (0xB0 becomes 0x3B0), and bits 33 and 34 in 0x38F, while the
    // other bits are kept.
    EXPECT_EQ(Msr(0x38D), 0x3B0u);
    EXPECT_EQ(Msr(0x38F), 0x6000000FFull);
    EXPECT_EQ(LogCount("IntelInitiateAlternateFreqCounter: CPUID = 0x000906A3"), 1);
}

TEST_F(IntelTest, AlternateFrequencyCounterNeedsSignature6F0)
{
    IntelMachine machine;
    machine.signature = "0x000006EC";
    Load(machine.Text());
    EXPECT_EQ(Request(PELMIX_IOCTL_INIT_ALT_FREQ_COUNTER, nullptr), PELMIX_NOT_SUPPORTED);
    // The refusal happens before any write, so 0x38D keeps its starting 0xB0.
    EXPECT_EQ(Msr(0x38D), 0xB0u);
}

TEST_F(IntelTest, LimitMaxCpuid)
{
    struct Case {
        std::string signature, leaf0, misc;
        uint32_t request, status;
        uint64_t miscAfter;
        const char* why;
    };
    // Bit 22 is 0x400000, so 0x00850089 | 0x400000 is 0x00C50089. Whether the bit changes depends
    // on leaf 0 as well as the request. With leaf 0 at 0x2 and the bit clear, a limit request
    // leaves it as it is. Signatures 0x6D8 and 0xF29 are refused, and 0xF34 is accepted.
    const Case cases[] = {
        {"0x000906A3", "0x20", "0x00850089", 1, PELMIX_SUCCESS, 0x00C50089, "limit sets bit 22"},
        {"0x000906A3", "0x2", "0x00850089", 1, PELMIX_SUCCESS, 0x00850089, "already limited: untouched"},
        {"0x000906A3", "0x2", "0x00C50089", 0, PELMIX_SUCCESS, 0x00850089, "release clears bit 22"},
        {"0x000906A3", "0x20", "0x00C50089", 0, PELMIX_SUCCESS, 0x00C50089, "already released: untouched"},
        {"0x000006D8", "0x20", "0x00850089", 1, PELMIX_NOT_SUPPORTED, 0x00850089, "before family 6 model 0xE"},
        {"0x00000F29", "0x20", "0x00850089", 1, PELMIX_NOT_SUPPORTED, 0x00850089, "NetBurst 0xF20"},
        {"0x00000F34", "0x20", "0x00850089", 1, PELMIX_SUCCESS, 0x00C50089, "NetBurst 0xF30 has the bit"},
    };
    for (const Case& c : cases) {
        IntelMachine machine;
        machine.signature = c.signature;
        machine.leaf0 = c.leaf0;
        machine.misc = c.misc;
        Load(machine.Text());
        uint32_t request = c.request;
        EXPECT_EQ(Request(PELMIX_IOCTL_LIMIT_MAX_CPUID, &request), c.status) << c.why;
        EXPECT_EQ(Msr(0x1A0), c.miscAfter) << c.why;
        // The missing-MSR line is logged only when the signature is refused.
        EXPECT_EQ(LogCount("IntelSetLimitMaxCpuid: CPU doesn't have IA32_MISC_ENABLE MSR"),
                  c.status == PELMIX_NOT_SUPPORTED ? 1 : 0)
            << c.why;
    }
}

TEST(IntelTables, SupportedHostBridges)
{
    size_t count = 0;
    // The table ends at its first zero entry. The 99 entries before it are counted.
    while (mchbarSupportedIds[count])
        count++;
    EXPECT_EQ(count, 99u);
    EXPECT_EQ(mchbarSupportedIds[0], 0x8A008086u);
    EXPECT_EQ(mchbarSupportedIds[98], 0xB0018086u);
    EXPECT_EQ(isValidVendorId(0x46418086), PELMIX_SUCCESS);
    EXPECT_EQ(isValidVendorId(0x46428086), PELMIX_NOT_SUPPORTED);
    // Zero is refused even though it ends the table, so the terminator never matches.
    EXPECT_EQ(isValidVendorId(0), PELMIX_NOT_SUPPORTED);
}

}  // namespace

namespace {

TEST_F(IntelTest, AlderLakeMachineServesWindowAndMailbox)
{
    // A machine named without a newline is loaded by name, not from description text.
    Load("intel-alder-lake");
    std::vector<uint8_t> bytes;
    ASSERT_EQ(ReadMchbar(0x5F60, 4, &bytes), PELMIX_SUCCESS);
    // The four bytes read little-endian make 100000, the value named in the comment.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0xA0, 0x86, 0x01, 0x00}));  // 100000 kHz
    uint64_t reply = 0;
    ASSERT_EQ(Mailbox(0x1C, 0, 0, &reply), PELMIX_SUCCESS);
    EXPECT_EQ(reply, 0x5DCu);
    EXPECT_EQ(Request(PELMIX_IOCTL_INIT_ALT_FREQ_COUNTER, nullptr), PELMIX_SUCCESS);
}

}  // namespace
