// The program's back end of the SMU mailbox library: everything goes through IKernelMode
// (CPUID on the calling thread, PCI configuration reads, SMU messages), and each table gets a
// process buffer in place of a mapping.
#include "smu/amd-mailbox-kernel.h"
#include "smu/amd-mailbox-host.h"

#include "platform/kernel_access.h"
#include "platform/kernel_mode.h"
#include "platform/trace.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

namespace {

IKernelMode* chosenKernel = nullptr;

IKernelMode* Kernel() {
    return chosenKernel != nullptr ? chosenKernel : ardentis::ProcessKernelMode();
}

// CPUID leaf 0 vendor strings, as EBX, EDX, ECX hold them.
struct VendorWords {
    char ebx[5];
    char edx[5];
    char ecx[5];
};
constexpr VendorWords kSmuVendors[] = {
    {"Auth", "enti", "cAMD"},
    {"Hygo", "nGen", "uine"},
};

bool WordIs(uint32_t word, const char* text) {
    return std::memcmp(&word, text, sizeof(word)) == 0;
}

constexpr uint32_t kNodeBus = 0;
constexpr uint32_t kNodeFunction = 0;
constexpr uint32_t kAbsent = 0xFFFFFFFF;
constexpr auto kRetryPause = std::chrono::microseconds(750);

}  // namespace

IKernelMode* ardentis::UseAmdMailboxKernel(IKernelMode* kernel) {
    IKernelMode* previous = chosenKernel;
    chosenKernel = kernel;
    return previous;
}

bool smuHostIsAmdProcessor(void) {
    CpuRegisters regs;
    if (!Kernel()->Cpuid(0, &regs, 0, 0)) {
        return false;
    }
    for (const VendorWords& vendor : kSmuVendors) {
        if (WordIs(regs.ebx, vendor.ebx) && WordIs(regs.edx, vendor.edx) && WordIs(regs.ecx, vendor.ecx)) {
            return true;
        }
    }
    return false;
}

void smuHostCpuid(u32 leaf, u32 subleaf, u32 regs[4]) {
    CpuRegisters out;
    if (!Kernel()->Cpuid(0, &out, leaf, subleaf)) {
        out = CpuRegisters{};
    }
    regs[0] = out.eax;
    regs[1] = out.ebx;
    regs[2] = out.ecx;
    regs[3] = out.edx;
}

// A failed read is an absent node; it never ends the discovery.
u32 smuHostReadNodeRegister(u32 device, u32 offset, u32* value) {
    PciConfigRequest request{kNodeBus, device, kNodeFunction, offset, 0, false};
    *value = Kernel()->ReadPciConfig(&request) ? request.value : kAbsent;
    return 0;
}

u32 smuHostSendMessage(u32 msg, u32* args, u32 bus, u32 cmd, u32 rsp, u32 argsAddress) {
    return Kernel()->SendSmuMessage(msg, args, bus, cmd, rsp, argsAddress);
}

// The program never reads the tables from here (it asks the driver with request 0x1E); the
// buffer only stands where the driver keeps its mapping.
void* smuHostMapTable(u64, u32 size) {
    return new (std::nothrow) uint8_t[size]();
}

void smuHostUnmapTable(void* table) {
    delete[] static_cast<uint8_t*>(table);
}

void smuHostCopyTable(void* to, const void* table, u32 size) {
    std::memcpy(to, table, size);
}

void smuHostRetryPause(void) {
    std::this_thread::sleep_for(kRetryPause);
}

void smuHostTrace(const char* format, ...) {
    va_list args;
    va_start(args, format);
    ardentis::TraceList(format, args);
    va_end(args);
}
