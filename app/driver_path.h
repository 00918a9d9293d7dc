// Which way the program reaches the hardware. "/dev/pelmix_drv" (the pelmix module) whenever
// it exists; without it, only when the user asks (--kernel-interfaces or
// ARDENTIS_KERNEL_INTERFACES=1), the driver core inside the program over the kernel's own
// interfaces (driver/host/), with the same requests.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "driver/host/host_glue.h"

// The kernel-interface glue as main() hands it in (builds without it, such as tests linked with
// the simulated machine, have no such path).
struct KernelInterfaceGlue {
    pelmix_host::StartReport (*start)() = nullptr;
    uint32_t (*request)(uint32_t code, void* record) = nullptr;
};
void ProvideKernelInterfaceGlue(const KernelInterfaceGlue& glue);

// The environment variable that asks for the kernel-interface path ("" and "0" do not).
constexpr const char* kKernelInterfacesVariable = "ARDENTIS_KERNEL_INTERFACES";

// Whether the user asked for the kernel-interface path: the flag, or the variable.
bool KernelInterfacesAsked(bool flag);

enum class DriverPath {
    Module,            // "/dev/pelmix_drv"
    KernelInterfaces,  // the core in this process
    None,              // neither: start-up fails as before
};

// Chooses the path and writes which one to `out`: a "Driver: ..." line (for the module only when
// `sayModule`), then what the kernel-interface path found missing or unavailable, once. Nothing
// when there is no module and nobody asked.
DriverPath ChooseDriverPath(bool asked, std::ostream& out, bool sayModule = true);

// For the reason of a start-up that failed for want of the module: how to run without it (and,
// when the msr driver is missing too, how to get that), to follow "or ".
std::string WithoutModuleHint();
