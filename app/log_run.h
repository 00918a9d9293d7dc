// `ardentis --log`: the readings of the display written as records, one per interval, with no
// display and no terminal. Data goes to the output only; start-up failures and write errors
// go to standard error with their reason.
#pragma once

#include "app/log_options.h"

// Runs until options.count records are written (0: until stopped), an ending signal arrives
// (the record being taken is finished first; exit status 128 + the signal) or a write fails
// (exit status 1). Start-up failures give 1. kernelInterfaces: the user asked for the kernel's
// own interfaces where there is no "/dev/pelmix_drv".
int RunLog(const LogOptions& options, bool kernelInterfaces);
