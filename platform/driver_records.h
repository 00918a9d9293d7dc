// Byte layout of the records exchanged with "/dev/pelmix_drv" (little-endian, no padding).
// Each request passes one record; the driver reads its input from it and writes its reply
// into the same bytes. Request codes and the device path are in driver/pelmix_ioctl.h.
#pragma once

#include "platform/kernel_mode.h"

#include <cstddef>
#include <cstdint>

namespace ardentis::wire {

// 0x01 read MSR. Reply: {u32 low half, u32 high half} in the same 8 bytes.
struct MsrReadRecord {
    uint32_t index;
    uint32_t zero;
};

// 0x02 write MSR.
struct MsrWriteRecord {
    uint64_t index;  // zero-extended
    uint32_t low;
    uint32_t high;
};

// 0x04 read PCI configuration (reply: u32 register at 0) and 0x06 device state (reply: u32
// state at 0, 0 = absent; offset unused).
struct PciRegisterRecord {
    uint32_t bus;
    uint32_t device;
    uint32_t function;
    uint32_t offset;
};

// 0x05 write PCI configuration.
struct PciWriteRecord {
    uint32_t bus;
    uint32_t device;
    uint32_t function;
    uint32_t offset;
    uint32_t value;
};

// 0x18 Intel overclocking mailbox. Reply: u64 mailbox answer in the same 8 bytes.
struct OcMailboxRecord {
    uint8_t command;
    uint8_t param1;
    uint8_t param2;
    uint8_t unused[5];
};

// 0x1A PCI configuration image: the first 12 bytes of a 4096-byte buffer, which receives
// configuration space from offset 0.
struct PciImageRecord {
    uint32_t bus;
    uint32_t device;
    uint32_t function;
};
constexpr size_t kPciImageSize = 4096;

// 0x1B read one SMN register. Reply: u32 data word at 0.
struct SmnReadRecord {
    uint32_t bus;
    uint32_t device;
    uint32_t function;
    uint32_t indexRegister;
    uint32_t dataRegister;
    uint32_t address;
    uint32_t zero;
};

// 0x1D read consecutive SMN registers: the head of a buffer of max(size, 28) bytes, which
// receives size bytes of SMN dwords from offset 0.
struct SmnRangeRecord {
    uint32_t bus;
    uint32_t device;
    uint32_t function;
    uint32_t indexRegister;
    uint32_t dataRegister;
    uint32_t address;
    uint32_t size;
};

// 0x1E SMU power-management table: the head of a buffer of max(size, 12) bytes. The reply
// starts with PmTableHeader; the table follows when size was large enough.
struct PmTableRecord {
    uint32_t pciBus;
    uint32_t tableIndex;
    uint32_t size;
};
struct PmTableHeader {
    uint32_t tableSize;
    uint32_t tableVersion;
};

// 0x1F Intel MCHBAR window: the head of the caller's buffer, which receives size bytes.
struct MchbarRecord {
    uint32_t offset;
    uint32_t size;
};

// 0x19 MP table: a buffer whose first u32 is its capacity (0 asks for the size needed).
using ImpsCapacity = uint32_t;
// 0x0F driver version, 0x11 base clock (rate in, count out), 0x17 CPUID limit.
using WireWord = uint32_t;

// 0x14 / 0x15 timers reply with 16 bytes {u64 count, u32 frequency, u32 zero}; the client
// uses TimerReading itself as the record, whose valid flag sits in the zero word.
static_assert(sizeof(TimerReading) == 16);
static_assert(offsetof(TimerReading, count) == 0);
static_assert(offsetof(TimerReading, frequencyHz) == 8);
static_assert(offsetof(TimerReading, valid) == 12);

static_assert(sizeof(MsrReadRecord) == 8);
static_assert(sizeof(MsrWriteRecord) == 16);
static_assert(sizeof(PciRegisterRecord) == 16);
static_assert(sizeof(PciWriteRecord) == 20);
static_assert(sizeof(OcMailboxRecord) == 8);
static_assert(sizeof(PciImageRecord) == 12);
static_assert(sizeof(SmnReadRecord) == 28);
static_assert(sizeof(SmnRangeRecord) == 28);
static_assert(sizeof(PmTableRecord) == 12);
static_assert(sizeof(PmTableHeader) == 8);
static_assert(sizeof(MchbarRecord) == 8);

}  // namespace ardentis::wire
