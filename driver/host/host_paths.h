// Every file the host glue opens. The paths are fixed: nothing in the environment or on the
// command line changes what is opened, and each open adds O_NOFOLLOW and O_CLOEXEC.
#pragma once

#include <cstdint>
#include <string>

namespace pelmix_host {

constexpr const char* kMsrDeviceFormat = "/dev/cpu/%u/msr";
constexpr const char* kPciDeviceFormat = "/sys/bus/pci/devices/%04x:%02x:%02x.%x";
constexpr const char* kAcpiTablesDirectory = "/sys/firmware/acpi/tables/";
constexpr const char* kPhysicalMemory = "/dev/mem";
constexpr const char* kPhysicalMemoryMap = "/proc/iomem";
constexpr const char* kLockdownState = "/sys/kernel/security/lockdown";
constexpr const char* kMsrWritePolicy = "/sys/module/msr/parameters/allow_writes";

// open(path, flags | O_NOFOLLOW | O_CLOEXEC), retried on EINTR; -1 with errno on failure.
int OpenFixed(const char* path, int flags);

// The whole of a small text or binary file (at most `limit` bytes); empty on failure.
std::string ReadSmallFile(const char* path, size_t limit);

// The path of one MSR device or one PCI function, from numbers only.
std::string MsrDevicePath(unsigned cpu);
std::string PciFunctionPath(unsigned segment, unsigned bus, unsigned device, unsigned function);

}  // namespace pelmix_host
