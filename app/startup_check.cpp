/*
 * Turns the start-up checks into one-line reasons a user can act on. CheckHardwareAccess tests the
 * lock objects and then the device's open error. InitialiseSystem runs those checks before
 * System::Init and maps Init's status to text, falling back to the processor's identity for any
 * status not named. Every failure goes through Failure for the program prefix, and ReportFailed
 * prints it.
 */
#include "app/startup_check.h"

#include "app/driver_path.h"
#include "driver/pelmix_ioctl.h"
#include "model/system.h"
#include "platform/cpuid_mutex.h"
#include "platform/driver_request.h"
#include "platform/kernel_mode.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace {

const std::string kDevice = "\"" PELMIX_DEVICE_PATH "\"";
// Also how to run without the module (the kernel-interface path, app/driver_path.h).
std::string NoDriverText() {
    return "the pelmix driver is not loaded (" + kDevice +
           " does not exist): build and load it as root with \"make install\" in the Ardentis source tree, or " +
           WithoutModuleHint() + " (ardentis --help tells more)";
}

StartupResult Failure(const std::string& text) {
    return StartupResult{false, "ardentis: " + text};
}

std::string DriverVersionText(uint32_t version) {
    // The version is read as three bytes from bit 16 down, so 0x010203 gives "1.2.3"; the top byte
    // is not shown.
    return std::to_string((version >> 16) & 0xFF) + "." + std::to_string((version >> 8) & 0xFF) + "." +
           std::to_string(version & 0xFF);
}

// The processor as CPUID names it: vendor, signature, brand when it has one.
std::string ProcessorText() {
    const CpuIdentification& id = System::Instance()->GetCpuIdentification();
    char signature[16];
    // snprintf truncates rather than overflows if the signature needs more digits than the buffer
    // holds.
    std::snprintf(signature, sizeof signature, "0x%llX", static_cast<unsigned long long>(id.signature));
    std::string text = (id.vendor.empty() ? std::string("no vendor") : id.vendor) + ", CPUID " + signature;
    return id.brand.empty() ? text : text + ", " + id.brand;
}

std::string InitFailure(int status) {
    switch (status) {
        case kSystemDriverNotLoaded:
            return NoDriverText();
        case kSystemDriverVersionUnsupported: {
            const uint32_t version = System::Instance()->GetKernel()->GetDriverVersion();
            return "the pelmix driver is too old (version " + DriverVersionText(version) +
                   "): load the one that comes with this Ardentis";
        }
        case kSystemOutOfMemory:
            return std::string("the hardware model could not be built: ") + std::strerror(ENOMEM);
        // Any status not named above, including an unknown one, is reported as an unsupported
        // processor.
        default:
            return "no supported processor was found on this machine (" + ProcessorText() + ")";
    }
}

}  // namespace

StartupResult CheckHardwareAccess() {
    System::Instance();  // its driver client opens the driver's own lock object
    std::string object;
    int error = 0;
    // The lock objects are checked before the device, so a lock object that cannot be opened is
    // what gets reported.
    if (FirstLockOpenFailure(&object, &error)) {
        return Failure("the lock object \"/dev/shm" + object + "\" cannot be opened: " + std::strerror(error) +
                       (error == EACCES ? " (another user's program made it; run ardentis as that user or as root)"
                                        : ""));
    }
    error = ardentis::DeviceOpenError();
    if (error == ENOENT) {
        return Failure(NoDriverText());
    }
    // Both EACCES and EPERM mean the caller is not root; any other error gets only its strerror
    // text.
    if (error == EACCES || error == EPERM) {
        return Failure(kDevice + " cannot be opened: " + std::strerror(error) +
                       " (the pelmix driver serves root only: run ardentis as root)");
    }
    if (error != 0) {
        return Failure(kDevice + " cannot be opened: " + std::strerror(error));
    }
    return StartupResult{true, {}};
}

StartupResult InitialiseSystem() {
    StartupResult access = CheckHardwareAccess();
    if (!access.ok) {
        return access;
    }
    // Init runs only once access succeeded.
    const int status = System::Instance()->Init();
    if (status != kSystemOk) {
        return Failure(InitFailure(status));
    }
    return StartupResult{true, {}};
}

void ReportFailed(const std::string& reason) {
    // Flushing stdout before writing to stderr puts "Failed" ahead of the reason on a shared
    // terminal.
    std::cout << "Failed" << '\n' << std::flush;
    std::fprintf(stderr, "%s\n", reason.c_str());
}
