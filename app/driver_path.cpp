/*
 * Decides at start-up how the hardware is reached: the module's device node whenever present,
 * otherwise the in-process kernel-interface core, only when asked and only when main() has handed
 * in its glue. That glue is file-level state, so ProvideKernelInterfaceGlue must run before
 * ChooseDriverPath for the second path to exist.
 */
#include "app/driver_path.h"

#include "platform/driver_request.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

namespace {

// Null pointers until provided, which ChooseDriverPath reads as a build without the
// kernel-interface path.
KernelInterfaceGlue providedGlue;

// The msr driver's node of the first processor: there is one on every processor once the
// driver is loaded.
constexpr const char* kFirstMsrDevice = "/dev/cpu/0/msr";

bool MsrDriverLoaded() {
    struct stat node {};
    // Only whether the node exists; access rights are not checked.
    return stat(kFirstMsrDevice, &node) == 0;
}

}  // namespace

void ProvideKernelInterfaceGlue(const KernelInterfaceGlue& glue) {
    providedGlue = glue;
}

bool KernelInterfacesAsked(bool flag) {
    const char* value = std::getenv(kKernelInterfacesVariable);
    // The variable asks when set, non-empty and not exactly "0": "1", "yes" and "00" all ask.
    return flag || (value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0);
}

DriverPath ChooseDriverPath(bool asked, std::ostream& out, bool sayModule) {
    // The module wins even when kernel interfaces were asked for.
    if (ardentis::IsDeviceNodePresent()) {
        if (sayModule) {
            out << "Driver: pelmix module (/dev/pelmix_drv)\n";
        }
        return DriverPath::Module;
    }
    if (!asked) {
        return DriverPath::None;
    }
    if (providedGlue.start == nullptr || providedGlue.request == nullptr) {
        out << "Driver: none (this build has no kernel-interface path)\n";
        return DriverPath::None;
    }
    const pelmix_host::StartReport report = providedGlue.start();
    // The refusal reason is printed and requests are never routed in-process.
    if (!report.started) {
        out << "Driver: none (" << report.refusal << ")\n";
        return DriverPath::None;
    }
    // Requests go through the glue only after start succeeded; the notes follow the Driver line.
    ardentis::ServeRequestsInProcess(providedGlue.request);
    out << "Driver: the kernel's interfaces, no pelmix module (msr driver, sysfs, /dev/mem, port I/O)\n";
    for (const std::string& note : report.notes) {
        out << note << '\n';
    }
    return DriverPath::KernelInterfaces;
}

std::string WithoutModuleHint() {
    // The modprobe step is added only when the first processor's msr node is missing.
    return std::string("do without it: ") + (MsrDriverLoaded() ? "" : "modprobe msr, then ") +
           "ardentis --kernel-interfaces, as root";
}
