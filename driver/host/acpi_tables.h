// ACPI tables as the kernel exports them in /sys/firmware/acpi/tables, read once and kept for
// the life of the process (the core keeps pointers into them).
#pragma once

#include <cstdint>
#include <vector>

namespace pelmix_host {

// The table with this four-character signature (instance 0 is the first), whole, or null when
// the kernel has none or what it gives is not a table (short, or a header claiming more).
const std::vector<uint8_t>* AcpiTable(const char* signature, unsigned instance);

}  // namespace pelmix_host
