// Start-up of the core in this process and the request entry: the same dispatch the module's
// ioctl runs, each request on one processor. Requests from several threads run side by side, as
// ioctls on the module do; the glue's own state (descriptors, tables, mappings) is locked.
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "driver/host/host_glue.h"
#include "driver/host/request_processor.h"
#include "driver/host/start_notes.h"
#include "driver/ioctl_handler.h"
#include "driver/pelmix_core.h"
#include "driver/pelmix_status.h"

namespace pelmix_host {

namespace {

std::mutex startLock;
std::atomic<bool> started{false};

}  // namespace

StartReport Start() {
    StartReport report;
    if (geteuid() != 0) {
        report.refusal = "the kernel's interfaces are root only: run ardentis as root";
        return report;
    }
    std::lock_guard<std::mutex> guard(startLock);
    OnOneProcessor([&] {
        const unsigned cpu = RequestProcessor();
        if (!started) {
            init_blob();
            started = true;
        }
        NoteMissingAndRefused(report, cpu);
        return 0;
    });
    report.started = true;
    return report;
}

uint32_t Request(uint32_t code, void* record) {
    if (!started) {
        return PELMIX_UNSUCCESSFUL;
    }
    return OnOneProcessor([&] { return pelmix_dispatch(code, record); });
}

}  // namespace pelmix_host
