// The lines start-up shows once about the kernel-interface path: what is missing and how to get
// it, what the kernel refuses and which readings that costs.
#pragma once

#include "driver/host/host_glue.h"

namespace pelmix_host {

// Appends them to report.notes; cpu is the processor start-up runs on. Needs the core loaded
// (the vendor decides which refused writes matter).
void NoteMissingAndRefused(StartReport& report, unsigned cpu);

}  // namespace pelmix_host
