// pelmix-core inside the program, over the kernel's own interfaces instead of the pelmix module:
// the glue of driver/pelmix_glue.h implemented with the msr driver (/dev/cpu/N/msr), PCI
// configuration space and ACPI tables in sysfs, /dev/mem and port I/O. Requests take the same
// codes and records as "/dev/pelmix_drv" and run the same dispatch; README.md beside this file
// lists how each service is reached.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pelmix_host {

struct StartReport {
    // False when the interfaces cannot be used at all; `refusal` says why in one line.
    bool started = false;
    std::string refusal;
    // What is missing and how to get it, and which readings are unavailable and why: one line
    // each, for the user to see once.
    std::vector<std::string> notes;
};

// Loads the driver core (once per process) and checks which interfaces answer. Root only.
StartReport Start();

// One request: `code` and `record` as for an ioctl on "/dev/pelmix_drv". The request runs on
// the processor the calling thread is on, which it keeps until the answer is in. Returns the
// core's status (0 = success). Before a successful Start every request is refused.
uint32_t Request(uint32_t code, void* record);

}  // namespace pelmix_host
