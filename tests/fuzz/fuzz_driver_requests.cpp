// Fuzzes the driver core's request dispatch: any request code, any record bytes and with
// them any sizes taken from user space, on a simulated machine that has every device the
// handlers reach. User memory is exactly the record (the input after the two header bytes):
// a copy from or to user memory outside it fails, as copy_from_user/copy_to_user fail on an
// unmapped user address, so every driver-side overrun of its own buffers shows up as an
// AddressSanitizer report.
//
// Input: byte 0 picks the request (a known code, or for 0xF0 and above the raw code in the
// next four bytes), byte 1 the machine (top bit: the AMD one) and its simulated processor;
// the rest is the record.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "sim/sim.h"

extern "C" {
#include "driver/ioctl_handler.h"
#include "driver/pelmix_core.h"
#include "driver/pelmix_glue.h"
#include "driver/pelmix_ioctl.h"
}
#include "tests/fuzz/request_codes.h"

namespace {

constexpr uint32_t kCodes[] = {FUZZ_REQUEST_CODES};
constexpr size_t kCodeCount = sizeof(kCodes) / sizeof(kCodes[0]);
constexpr uint8_t kRawCode = FUZZ_RAW_CODE_MARK;
constexpr int kEfault = 14;

// Every device the Intel handlers reach: MCHBAR window and OC mailbox, MP table, SMN pair,
// timers.
const char kIntelMachine[] =
    "cpus 4\n"
    "cpuid 0 = 0x20 0 0 0\n"
    "vendor \"GenuineIntel\"\n"
    "cpuid 1 = 0x00090675 0x00100800 0x7FFAFBFF 0xBFEBFBFF\n"
    "msr 0x150 live oc-mailbox code=0x1F reply=0x5DC reply-busy=2\n"
    "msr 0x19C live thermal tjmax=100 min=30 max=60 period=40 base=0x88270000\n"
    "msr 0x1A0 0x00850089 rw\n"
    "msr 0x38D 0 rw\n"
    "msr 0x38F 0 rw\n"
    "apic bus-mhz=100 x2apic=on\n"
    "pm-timer port=0x1808\n"
    "hpet base=0xFED00000\n"
    "acpi FACP\n"
    "acpi HPET\n"
    "acpi MCFG 0xC0000000/0/0-15\n"
    "pci 00:00.0 8086:4650 class=060000 extended\n"
    "pci-dword 00:00.0 0x48 0xFEDC0001 0\n"
    "pci-smn 00:00.0 index=0x60 data=0x64\n"
    "pci 00:1F.0 8086:7A86 class=060100\n"
    "smn 0x00059800 1 2 3 4 5 6 7 8\n"
    "memory 0xFEDC0000 0x20000\n"
    "mp-table fps=f-segment\n"
    "mp-cpu apic-id=0 flags=bsp,enabled\n"
    "mp-cpu apic-id=1\n"
    "mp-bus id=0 type=PCI\n"
    "mp-ioapic id=2\n";

// Two AMD nodes (root-complex buses 00 and 40) whose live SMUs each have two PM tables, so
// that request 0x1E meets sizes, table indices and buses with SMUs present. The MSRs AMD
// processors allow are there too.
const char kAmdMachine[] =
    "cpus 4\n"
    "cpuid 0 = 0xD 0 0 0\n"
    "vendor \"AuthenticAMD\"\n"
    "cpuid 1 = 0x00810F10 0x00080800 0x7ED8320B 0x178BFBFF\n"
    "cpuid 0x80000000 = 0x8000001F 0 0 0\n"
    "cpuid 0x80000001 = 0x00810F10 0x20000000 0x35C233FF 0x2FD3FBFF\n"
    "cpuid 0x8000001E = 0 0x00000100 0x00000100 0\n"
    "msr 0xC0010064 0x8000000017900890\n"
    "msr 0xC0010293 0x00000000000E089C\n"
    "acpi MCFG 0xF8000000/0/0-127\n"
    "root-complex 00 1022:15D0 node=0\n"
    "root-complex 40 1022:15D0 node=1\n"
    "data-fabric 0 1022:15E8 root-bus=0x00\n"
    "data-fabric 1 1022:15E8 root-bus=0x40\n"
    "memory 0xDE000000 0x4000\n"
    "node 0 smu generation=raven-ridge version=0x1E0004 table-base=0xDE000000 table2-base=0xDE001000\n"
    "node 1 smu generation=raven-ridge version=0x1E0004 table-base=0xDE002000 table2-base=0xDE003000\n";

enum class FuzzMachine { Intel, Amd };
constexpr uint8_t kAmdMachineBit = 0x80;
FuzzMachine loadedMachine = FuzzMachine::Intel;
bool coreLoaded = false;

// Loads the machine and the driver core on it, unloading the core from the previous one.
void UseMachine(FuzzMachine machine)
{
    if (coreLoaded && machine == loadedMachine)
        return;
    if (coreLoaded)
        deinit_blob();
    std::string error;
    if (!sim::LoadMachineText(machine == FuzzMachine::Amd ? kAmdMachine : kIntelMachine, &error)) {
        std::fprintf(stderr, "fuzz_driver_requests: %s\n", error.c_str());
        std::abort();
    }
    // Measurements advance the clock by their own accesses, so a long window ends quickly.
    sim::UseManualClock(1000000);
    init_blob();
    loadedMachine = machine;
    coreLoaded = true;
}

const uint8_t* userBegin = nullptr;
size_t userSize = 0;
// The most bytes the request's reply may cover, from the record as sent.
size_t replyLimit = 0;

uint32_t RecordU32(const uint8_t* record, size_t size, size_t offset)
{
    uint32_t value = 0;
    if (offset + 4 <= size)
        std::memcpy(&value, record + offset, 4);
    return value;
}

// Reply sizes of the request records: fixed, or taken from the record itself.
size_t ReplyLimit(uint32_t code, const uint8_t* record, size_t size)
{
    switch (code) {
    case PELMIX_IOCTL_READ_MSR: return 8;
    case PELMIX_IOCTL_READ_PCI: return 4;
    case PELMIX_IOCTL_PCI_EXISTS: return 4;
    case PELMIX_IOCTL_DRIVER_VERSION: return 4;
    case PELMIX_IOCTL_BASE_CLOCK: return 4;
    case PELMIX_IOCTL_READ_PM_TIMER: return 16;
    case PELMIX_IOCTL_READ_HPET: return 16;
    case PELMIX_IOCTL_OC_MAILBOX: return 8;
    case PELMIX_IOCTL_READ_IMPS: return std::max<size_t>(4, RecordU32(record, size, 0));
    case PELMIX_IOCTL_PCI_DEVICE_REGISTERS: return 4096;
    case PELMIX_IOCTL_AMD_READ_SMN: return 4;
    case PELMIX_IOCTL_AMD_READ_SMN_RANGE: return RecordU32(record, size, 24);
    case PELMIX_IOCTL_AMD_READ_PM_TABLE: return std::max<size_t>(8, RecordU32(record, size, 8));
    case PELMIX_IOCTL_READ_MCHBAR: return RecordU32(record, size, 4);
    default: return 0;
    }
}

bool InUserMemory(const void* address, uint32_t count)
{
    if (count == 0)
        return true;
    const uintptr_t begin = reinterpret_cast<uintptr_t>(userBegin);
    const uintptr_t at = reinterpret_cast<uintptr_t>(address);
    return userBegin && at >= begin && at - begin <= userSize && count <= userSize - (at - begin);
}

}  // namespace

extern "C" int __real_pelmix_copy_from_user(void* to, const void* from_user, u32 count);
extern "C" int __real_pelmix_copy_to_user(void* to_user, const void* from, u32 count);

extern "C" int __wrap_pelmix_copy_from_user(void* to, const void* from_user, u32 count)
{
    return InUserMemory(from_user, count) ? __real_pelmix_copy_from_user(to, from_user, count) : kEfault;
}

extern "C" int __wrap_pelmix_copy_to_user(void* to_user, const void* from, u32 count)
{
    if (!InUserMemory(to_user, count))
        return kEfault;
    // A reply larger than its request allows would overwrite the caller's memory.
    const size_t end = static_cast<size_t>(static_cast<const uint8_t*>(to_user) - userBegin) + count;
    if (end > replyLimit) {
        std::fprintf(stderr, "reply of %zu bytes exceeds the %zu the request allows\n", end, replyLimit);
        std::abort();
    }
    return __real_pelmix_copy_to_user(to_user, from, count);
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    UseMachine(FuzzMachine::Intel);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    size_t at = 0;
    uint32_t code;
    if (data[at] >= kRawCode) {
        if (size < 6)
            return 0;
        std::memcpy(&code, data + 1, 4);
        at = 5;
    } else {
        code = kCodes[data[at] % kCodeCount];
        at = 1;
    }
    UseMachine(data[at] & kAmdMachineBit ? FuzzMachine::Amd : FuzzMachine::Intel);
    sim::SetCurrentCpu((data[at++] & ~kAmdMachineBit) % sim::CpuCount());

    // The record lives in its own allocation of exactly its size.
    const size_t recordSize = size - at;
    std::unique_ptr<uint8_t[]> record(new uint8_t[recordSize ? recordSize : 1]);
    std::memcpy(record.get(), data + at, recordSize);
    userBegin = record.get();
    userSize = recordSize;
    replyLimit = ReplyLimit(code, record.get(), recordSize);

    pelmix_dispatch(code, record.get());

    userBegin = nullptr;
    userSize = 0;
    sim::ClearLog();
    return 0;
}
