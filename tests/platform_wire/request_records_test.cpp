/*
 * Drives every request operation of CKernelMode against ScriptedDevice from one table of
 * RequestCase entries. For each, it checks the ioctl code, the open mode and the exact input
 * record sent, and what the operation makes of a successful reply. The same table runs again with
 * nothing scripted; every request then fails, and every operation must report failure. Further
 * tests cover how the PCI device-state reply answers both presence questions, how a configuration
 * image sets registerSize, and that a failed timer reading comes back all zero.
 */
#include "wire_fixture.h"

#include "diagnostics/pci_device.h"

#include <cstring>
#include <functional>

namespace ardentis::test {
namespace {

// Byte i is seed + 7*i modulo 256; for example, seed 3 gives 3, 10, 17.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>(seed + i * 7);
    }
    return bytes;
}

// One request of one operation: what the client must send and how it must use the reply.
struct RequestCase {
    const char* operation;
    uint32_t code;
    int openFlags;
    // Compared with the bytes the device captured, whose length DriverInputSize fixes per code, so
    // an empty recordIn means the request carries no input.
    std::vector<uint8_t> recordIn;
    DriverReply reply;
    // Calls the operation and returns its result; after a success, checks what it made of
    // the reply.
    std::function<bool(CKernelMode&)> call;
};

std::vector<RequestCase> Cases() {
    // The write-MSR record is the MSR index as 64 bits, then eax and edx as 32 bits each, 16 bytes
    // in all.
    std::vector<uint8_t> msrWrite;
    PutLe64(msrWrite, 0x199);
    PutLe32(msrWrite, 0xAABBCCDD);
    PutLe32(msrWrite, 0x01020304);
    // Reply for both timer reads: a 64-bit count, a 32-bit frequency and a trailing zero word.
    std::vector<uint8_t> timer;
    PutLe64(timer, 0x0123456789ABCDEFull);
    PutLe32(timer, 3579545);
    PutLe32(timer, 0);
    std::vector<uint8_t> mailbox;
    PutLe64(mailbox, 0x1122334455667788ull);

    return {
        {"ReadMsr", 0xC0084B01, kReadWrite, Le32s({0x1A2, 0}), {0, Le32s({0x11223344, 0x55667788})},
         [](CKernelMode& k) {
             CpuRegisters regs;
             regs.ecx = 0x1A2;
             const bool ok = k.ReadMsr(3, &regs);
             if (!ok) {
                 return false;
             }
             EXPECT_EQ(regs.eax, 0x11223344u);
             EXPECT_EQ(regs.edx, 0x55667788u);
             return ok;
         }},
        {"WriteMsr", 0x40104B02, kWriteOnly, msrWrite, {0, {}},
         [](CKernelMode& k) {
             CpuRegisters regs;
             regs.ecx = 0x199;
             regs.eax = 0xAABBCCDD;
             regs.edx = 0x01020304;
             return k.WriteMsr(0, &regs);
         }},
        {"ReadPciConfig", 0xC0104B04, kReadWrite, Le32s({1, 2, 3, 0x10}), {0, Le32s({0xDEADBEEF})},
         [](CKernelMode& k) {
             // The record sends the first four fields in order; value and valid are filled from
             // the reply.
             PciConfigRequest r{1, 2, 3, 0x10, 0, false};
             const bool ok = k.ReadPciConfig(&r);
             if (!ok) {
                 return false;
             }
             EXPECT_EQ(r.value, 0xDEADBEEFu);
             EXPECT_TRUE(r.valid);
             return ok;
         }},
        {"WritePciConfig", 0x40144B05, kWriteOnly, Le32s({4, 5, 6, 0x44, 0xCAFEF00D}), {0, {}},
         [](CKernelMode& k) {
             PciConfigRequest r{4, 5, 6, 0x44, 0xCAFEF00D, false};
             return k.WritePciConfig(&r);
         }},
        {"PciDeviceExists", 0xC0104B06, kReadWrite, Le32s({0, 0x18, 3, 0}), {0, Le32s({1})},
         [](CKernelMode& k) {
             // Both presence calls share one request code and send the address with a zero fourth
             // word; they differ only in how they read the returned state.
             PciAddress a{0, 0x18, 3};
             return k.PciDeviceExists(&a);
         }},
        {"PciDeviceExistsStrict", 0xC0104B06, kReadWrite, Le32s({0, 0x18, 4, 0}), {0, Le32s({1})},
         [](CKernelMode& k) {
             PciAddress a{0, 0x18, 4};
             return k.PciDeviceExistsStrict(&a);
         }},
        {"ReadPciDeviceRegisters", 0xC0104B1A, kReadWrite, Le32s({0x40, 0x1F, 7, 0}),
         {0, Pattern(4096, 3)},
         [](CKernelMode& k) {
             auto d = std::make_unique<PCIDevices>();
             d->bus = 0x40;
             d->device = 0x1F;
             d->function = 7;
             const bool ok = k.ReadPciDeviceRegisters(d.get());
             if (!ok) {
                 return false;
             }
             EXPECT_EQ(0, memcmp(d->registers, Pattern(4096, 3).data(), 4096));
             // Pattern(4096, 3) has 3 at offset 0x100, not 0xFF, so the full 4096 registers count.
             EXPECT_EQ(d->registerSize, 4096);
             return ok;
         }},
        {"ReadPmTimer", 0x800C4B14, kReadOnly, {}, {0, timer},
         [](CKernelMode& k) {
             const TimerReading t = k.ReadPmTimer();
             if (!t.valid) {
                 return false;
             }
             EXPECT_EQ(t.count, 0x0123456789ABCDEFull);
             EXPECT_EQ(t.frequencyHz, 3579545u);
             return t.valid;
         }},
        {"ReadHpetTimer", 0x800C4B15, kReadOnly, {}, {0, timer},
         [](CKernelMode& k) {
             const TimerReading t = k.ReadHpetTimer();
             if (!t.valid) {
                 return false;
             }
             EXPECT_EQ(t.count, 0x0123456789ABCDEFull);
             EXPECT_EQ(t.frequencyHz, 3579545u);
             return t.valid;
         }},
        {"GetDriverVersion", 0x80044B0F, kReadOnly, {}, {0, Le32s({0x20301})},
         [](CKernelMode& k) { return k.GetDriverVersion() == 0x20301u; }},
        {"IntelInitAltFrequencyCounter", 0x00004B16, kReadOnly, {}, {0, {}},
         [](CKernelMode& k) { return k.IntelInitAltFrequencyCounter(); }},
        {"IntelSetLimitMaxCpuid(true)", 0x40044B17, kWriteOnly, Le32s({1}), {0, {}},
         [](CKernelMode& k) { return k.IntelSetLimitMaxCpuid(true); }},
        {"IntelSetLimitMaxCpuid(false)", 0x40044B17, kWriteOnly, Le32s({0}), {0, {}},
         [](CKernelMode& k) { return k.IntelSetLimitMaxCpuid(false); }},
        {"IntelReadOcMailbox", 0xC0084B18, kReadWrite, {0x05, 0x06, 0x07, 0, 0, 0, 0, 0}, {0, mailbox},
         [](CKernelMode& k) {
             uint64_t out = 0;
             const bool ok = k.IntelReadOcMailbox(5, 6, 7, &out);
             if (!ok) {
                 return false;
             }
             EXPECT_EQ(out, 0x1122334455667788ull);
             return ok;
         }},
        {"IntelReadMchbar of 16 bytes", 0xC0084B1F, kReadWrite, Le32s({0x5000, 16}), {0, Pattern(16, 9)},
         [](CKernelMode& k) {
             uint8_t buffer[16] = {};
             const bool ok = k.IntelReadMchbar(0x5000, buffer, sizeof(buffer));
             if (!ok) {
                 return false;
             }
             EXPECT_EQ(0, memcmp(buffer, Pattern(16, 9).data(), 16));
             return ok;
         }},
        {"IntelReadMchbar of 4 bytes", 0xC0084B1F, kReadWrite, Le32s({0x5F60, 4}), {0, Le32s({0x7788})},
         [](CKernelMode& k) {
             // A 4-byte read into a 4-byte buffer: the client writes only those 4 bytes.
             auto buffer = std::make_unique<uint32_t>(0);
             const bool ok = k.IntelReadMchbar(0x5F60, buffer.get(), sizeof(uint32_t));
             if (!ok) {
                 return false;
             }
             EXPECT_EQ(*buffer, 0x7788u);
             return ok;
         }},
        {"AmdReadSmn", 0xC01C4B1B, kReadWrite, Le32s({0x20, 0, 0, 0x60, 0x64, 0x59800, 0}),
         {0, Le32s({0x12345678})},
         [](CKernelMode& k) {
             // The seven-word record holds the request's first three words, the two offsets passed
             // to the call, the 0x59800 field and a zero word.
             SmnRequest r{0x20, 0, 0, 0x59800, false};
             const bool ok = k.AmdReadSmn(&r, 0x60, 0x64);
             if (!ok) {
                 return false;
             }
             EXPECT_EQ(r.value, 0x12345678u);
             EXPECT_TRUE(r.valid);
             return ok;
         }},
        {"AmdReadSmnRange of 32 bytes", 0xC0084B1D, kReadWrite, Le32s({0, 0, 0, 0xB8, 0xBC, 0x5A000, 32}),
         {0, Pattern(32, 1)},
         [](CKernelMode& k) {
             SmnRequest r{0, 0, 0, 0x5A000, false};
             uint8_t buffer[32] = {};
             const bool ok = k.AmdReadSmnRange(&r, sizeof(buffer), 0xB8, 0xBC, buffer);
             if (!ok) {
                 return false;
             }
             EXPECT_EQ(0, memcmp(buffer, Pattern(32, 1).data(), 32));
             EXPECT_TRUE(r.valid);
             return ok;
         }},
        {"AmdReadSmnRange of 4 bytes", 0xC0084B1D, kReadWrite, Le32s({0, 0, 0, 0xB8, 0xBC, 0x5A000, 4}),
         {0, Le32s({0xA1B2C3D4})},
         [](CKernelMode& k) {
             SmnRequest r{0, 0, 0, 0x5A000, false};
             uint8_t buffer[8];
             // Prefilled with 0xEE so the checks below show that only the requested 4 bytes were
             // written.
             memset(buffer, 0xEE, sizeof(buffer));
             const bool ok = k.AmdReadSmnRange(&r, 4, 0xB8, 0xBC, buffer);
             if (!ok) {
                 return false;
             }
             EXPECT_EQ(GetLe32(std::vector<uint8_t>(buffer, buffer + 8), 0), 0xA1B2C3D4u);
             for (int i = 4; i < 8; ++i) {
                 EXPECT_EQ(buffer[i], 0xEE) << "byte " << i << " beyond the 4 requested";
             }
             return ok;
         }},
        {"GetBaseClock", 0xC0044B11, kReadWrite, Le32s({200}), {0, Le32s({500000})},
         [](CKernelMode& k) {
             // The first call also takes the reference count: the same reply answers both.
             return k.GetBaseClock(5000) > 0.0f;
         }},
    };
}

TEST_F(WireTest, EveryOperationSendsItsCodeModeAndRecordAndUsesTheReply) {
    for (const RequestCase& c : Cases()) {
        SCOPED_TRACE(c.operation);
        device().Reset();
        // The handler returns the same reply for every call, so operations that make more than one
        // request see it each time.
        device().SetHandler([&](const DriverCall&) { return c.reply; });
        EXPECT_TRUE(c.call(*kernel));
        const auto calls = device().Calls();
        ASSERT_FALSE(calls.empty());
        // Every call of the operation must match, not only the first.
        for (const DriverCall& call : calls) {
            EXPECT_EQ(call.code, c.code);
            EXPECT_EQ(call.openFlags, c.openFlags);
            EXPECT_EQ(call.in, c.recordIn);
        }
    }
}

TEST_F(WireTest, EveryRequestOperationReportsAFailedIoctl) {
    for (const RequestCase& c : Cases()) {
        SCOPED_TRACE(c.operation);
        // After Reset there is neither handler nor queue, so the device answers each request with
        // result -1.
        device().Reset();
        // Even a failed request may have written something; the result must still say failure.
        EXPECT_FALSE(c.call(*kernel)) << "succeeded without a reply";
        // The request was still sent, so the failure comes from the reply rather than from a
        // skipped request.
        EXPECT_FALSE(device().Calls().empty());
    }
}

struct DeviceStateCase {
    uint32_t state;
    bool exists;
    bool existsStrict;
};

TEST_F(WireTest, DeviceStateDecidesBothPresenceQuestions) {
    // State 0 answers no to both questions, states 1 and 3 yes to both, and state 2 yes only to
    // the non-strict one.
    const DeviceStateCase cases[] = {{0, false, false}, {1, true, true}, {2, true, false}, {3, true, true}};
    for (const DeviceStateCase& c : cases) {
        SCOPED_TRACE(c.state);
        device().SetHandler([&](const DriverCall&) { return DriverReply{0, Le32s({c.state})}; });
        PciAddress address{0, 1, 0};
        EXPECT_EQ(kernel->PciDeviceExists(&address), c.exists);
        EXPECT_EQ(kernel->PciDeviceExistsStrict(&address), c.existsStrict);
    }
}

TEST_F(WireTest, ConfigurationImageWithoutExtendedSpaceHas256Registers) {
    std::vector<uint8_t> image = Pattern(4096, 5);
    // 0xFF in the four bytes at offset 0x100 makes the client report 256 registers instead of
    // 4096.
    memset(image.data() + 0x100, 0xFF, 4);
    device().Queue({0, image});
    auto d = std::make_unique<PCIDevices>();
    ASSERT_TRUE(kernel->ReadPciDeviceRegisters(d.get()));
    EXPECT_EQ(d->registerSize, 256);
}

TEST_F(WireTest, FailedTimerReadingIsAllZero) {
    std::vector<uint8_t> partial;
    PutLe64(partial, 77);
    // The reply fails but still writes a count of 77, and the reading must come back zeroed
    // anyway.
    device().Queue({-1, partial});
    const TimerReading t = kernel->ReadPmTimer();
    EXPECT_FALSE(t.valid);
    EXPECT_EQ(t.count, 0u);
    EXPECT_EQ(t.frequencyHz, 0u);
}

}  // namespace
}  // namespace ardentis::test
