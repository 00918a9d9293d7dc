// What start-up tells the user once: the msr driver when it is missing, and every interface the
// kernel refuses (lockdown, IO_STRICT_DEVMEM, msr.allow_writes) with the readings it costs.
#include "driver/host/start_notes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver/host/acpi_tables.h"
#include "driver/host/host_paths.h"
#include "driver/host/msr_devices.h"
#include "driver/host/physical_memory.h"
#include "driver/host/port_io.h"
#include "driver/acpi-tables.h"
#include "driver/cpu-vendor.h"
#include "driver/local-apic.h"

extern "C" {
#include "driver/pelmix_glue.h"
}

namespace pelmix_host {

namespace {

constexpr size_t kSmallFile = 256;

// "none [integrity] confidentiality" -> "integrity"; "" when the kernel does not say (no
// lockdown LSM, or securityfs not mounted).
std::string LockdownState() {
    const std::string text = ReadSmallFile(kLockdownState, kSmallFile);
    const size_t open = text.find('[');
    const size_t close = text.find(']', open);
    if (open == std::string::npos || close == std::string::npos) {
        return "";
    }
    return text.substr(open + 1, close - open - 1);
}

std::string MsrWritePolicy() {
    std::string text = ReadSmallFile(kMsrWritePolicy, kSmallFile);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

// Why the kernel said no: the errno's text, and the lockdown that explains a refusal ("" when
// the kernel does not say whether it is locked down: securityfs not mounted).
std::string Why(int error, const std::string& lockdown) {
    std::string why = std::strerror(error);
    if (error == EPERM && lockdown.empty()) {
        why += ", the kernel may be locked down";
    } else if ((error == EPERM || error == EACCES) && lockdown != "none") {
        why += ", the kernel is locked down (" + lockdown + ")";
    }
    return why;
}

// Register blocks the core reads through /dev/mem mappings, and what they give. A kernel built
// with CONFIG_IO_STRICT_DEVMEM (most distributions) keeps ranges its own drivers claim from
// /dev/mem: the local APIC always, the HPET where a driver claims it.
struct RegisterBlock {
    const char* readings;
    const char* block;
    uint64_t address;
    uint32_t bytes;
};

std::vector<RegisterBlock> MappedRegisterBlocks() {
    std::vector<RegisterBlock> blocks;
    // In xAPIC mode the bus clock is measured with the local APIC timer behind a mapping (in
    // x2APIC mode through MSRs).
    u64 apicBase = 0;
    if (ReadMsr(MSR_IA32_APIC_BASE, &apicBase) == 0 && !(apicBase & APIC_BASE_X2APIC_ENABLE) &&
        (apicBase & APIC_BASE_GLOBAL_ENABLE)) {
        const uint64_t address = (apicBase & APIC_BASE_ADDRESS_HIGH_MASK) | (apicBase & APIC_BASE_ADDRESS_LOW_MASK);
        blocks.push_back({"the measured bus clock", "the local APIC timer", address + APIC_TIMER_WINDOW_OFFSET,
                          APIC_TIMER_WINDOW_SIZE});
    }
    const std::vector<uint8_t>* hpet = AcpiTable("HPET", 0);
    uint64_t hpetBase = 0;
    if (hpet != nullptr && hpet->size() >= HPET_TABLE_BASE_ADDRESS_OFFSET + sizeof(hpetBase)) {
        std::memcpy(&hpetBase, hpet->data() + HPET_TABLE_BASE_ADDRESS_OFFSET, sizeof(hpetBase));
    }
    if (hpetBase != 0) {
        blocks.push_back({"the HPET timer", "the HPET", hpetBase, HPET_BLOCK_SIZE});
    }
    return blocks;
}

void NoteRefusedRegisterBlocks(StartReport& report) {
    for (const RegisterBlock& block : MappedRegisterBlocks()) {
        errno = 0;
        void* mapping = MapPhysical(block.address, block.bytes);
        if (mapping != nullptr) {
            UnmapPhysical(mapping);
            continue;
        }
        char address[32];
        std::snprintf(address, sizeof(address), "0x%llX", static_cast<unsigned long long>(block.address));
        report.notes.push_back("Unavailable: " + std::string(block.readings) + ": " + kPhysicalMemory + " refuses " +
                               block.block + " at " + address + " (" + std::strerror(errno != 0 ? errno : EFAULT) +
                               "; the kernel keeps ranges its drivers use unless booted with iomem=relaxed)");
    }
}

void NoteMsrAccess(StartReport& report, unsigned cpu) {
    const int device = MsrDeviceStatus(cpu);
    if (device == -ENOENT) {
        report.notes.push_back("No MSR access: the msr driver is not loaded (load it as root: modprobe msr)");
    } else if (device < 0) {
        report.notes.push_back("No MSR access: " + MsrDevicePath(cpu) + ": " + std::strerror(-device));
    }
}

void NoteRefusals(StartReport& report, unsigned cpu) {
    const std::string lockdown = LockdownState();
    if (const int error = PhysicalMemoryError(); error != 0) {
        report.notes.push_back("Unavailable: HPET, MP table, local APIC timer and MCHBAR (" + std::string(kPhysicalMemory) +
                               ": " + Why(error, lockdown) + ")");
    } else {
        NoteRefusedRegisterBlocks(report);
    }
    if (const int error = PortAccessError(); error != 0) {
        report.notes.push_back("Unavailable: ACPI PM timer (port I/O: " + Why(error, lockdown) + ")");
    }
    const bool msrWritesOff = MsrWritePolicy() == "off";
    const bool lockedDown = !lockdown.empty() && lockdown != "none";
    // What the refused writes cost depends on the vendor: MSR writes on Intel and VIA, the SMN
    // index (a configuration write) on AMD and Hygon.
    const u32 vendor = GetCpuVendor();
    const bool smn = vendor == CPU_VENDOR_AMD || vendor == CPU_VENDOR_HYGON;
    if (!smn && MsrDeviceStatus(cpu) >= 0 && (lockedDown || msrWritesOff)) {
        report.notes.push_back(std::string("Unavailable: what needs MSR writes (Intel fixed counters, overclocking "
                                           "mailbox): ") +
                               (msrWritesOff ? "the msr driver refuses writes (msr.allow_writes=off)"
                                             : "the kernel is locked down (" + lockdown + ")"));
    }
    if (smn && lockedDown) {
        report.notes.push_back("Unavailable: AMD SMN registers (Zen temperatures, SMU tables): PCI configuration writes, "
                               "the kernel is locked down (" + lockdown + ")");
    }
}

}  // namespace

void NoteMissingAndRefused(StartReport& report, unsigned cpu) {
    NoteMsrAccess(report, cpu);
    NoteRefusals(report, cpu);
}

}  // namespace pelmix_host
