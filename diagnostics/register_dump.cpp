/*
 * Writes the register dump either into an open stream or to a named file that ReplaceFile replaces
 * whole. The path overload checks for a model first and then runs the stream overload as
 * ReplaceFile's callback. The callback turns an incomplete report into 0, so ReplaceFile still
 * takes the partial file as written; afterwards that case is reported as kDumpIncomplete with a
 * fixed reason. The stream overload writes the sections in a fixed order through one buffer, and
 * checks the stream only after the buffer and the readers are gone.
 */
#include "diagnostics/register_dump.h"

#include "diagnostics/dump_buffer.h"
#include "diagnostics/dump_sections.h"
#include "diagnostics/pci_device_list.h"
#include "model/generic_system.h"
#include "model/system.h"
#include "platform/ctl_timer.h"
#include "platform/hpet_timer.h"
#include "platform/pm_timer.h"
#include "platform/replace_file.h"

#include <cerrno>
#include <cstdio>

namespace {

// PciDeviceList scans scanLimit / 32 buses, so 8192 / 32 gives all 256.
constexpr uint32_t kPciScanLimit = 8192;  // every bus: 256 x 32
constexpr const char* kIncompleteReason = "the PCI devices could not be read (their locks could not be taken)";

// The vendor system when it started, otherwise the generic one; null when neither can start.
System* InitializedModel() {
    System* system = System::Instance();
    if (system->IsInitialized()) return system;
    GenericSystem* generic = GenericSystem::Instance();
    // Init is tried once per call; a generic system that stays uninitialised makes the result
    // null.
    if (!generic->IsInitialized()) generic->Init();
    return generic->IsInitialized() ? generic : nullptr;
}

}  // namespace

int WriteRegisterDump(const std::string& path, const std::string& title, std::string* reason) {
    // Checked before ReplaceFile, so without a model no file is created or replaced and *reason is
    // left untouched.
    if (InitializedModel() == nullptr) return -1;
    std::string why;
    bool complete = true;
    int result = ardentis::ReplaceFile(
        path,
        [&](FILE* file) {
            const int written = WriteRegisterDump(file, title);
            complete = written != kDumpIncomplete;
            return complete ? written : 0;
        },
        &why);
    // Only a successful replacement can become kDumpIncomplete; an error number from ReplaceFile
    // is kept as it is.
    if (result == 0 && !complete) {
        result = kDumpIncomplete;
        why = kIncompleteReason;
    }
    if (reason != nullptr) *reason = why;
    return result;
}

int WriteRegisterDump(FILE* file, const std::string& title) {
    System* system = InitializedModel();
    if (system == nullptr) return -1;

    bool complete = true;
    {
        ardentis::DumpBuffer out(file);
        PciDeviceList pciDevices(kPciScanLimit, true);
        IKernelMode* kernel = system->GetKernel();
        CCtlTimer ctlTimer;
        CHpetTimer hpetTimer(kernel);
        CPmTimer pmTimer(kernel);

        ardentis::WriteDumpHeader(out, title, *system);
        ardentis::WriteTimerSection(out, ctlTimer, hpetTimer, pmTimer);
        ardentis::WriteProcessorSection(out, system->GetPackages(), kernel);
        ardentis::WriteRegisterSection(out, system->GetPackages());
        // Only the PCI section can make the report incomplete; the AMD sections are still written
        // after it.
        complete = ardentis::WritePciSection(out, pciDevices);
        ardentis::WriteAmdSections(out, system->GetPackages());
    }
    // A full disk or a closed pipe shows only here.
    if (std::fflush(file) != 0 || std::ferror(file) != 0) return errno != 0 ? errno : EIO;
    return complete ? 0 : kDumpIncomplete;
}
