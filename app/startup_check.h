// What every mode that reads the hardware checks first, with the reason a user can act on when
// a check fails: the lock objects shared with other tools, the driver, the processor model.
#pragma once

#include <string>

// Exit statuses of the program (listed in --help).
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // start-up failed, or --dump could not write the whole dump
inline constexpr int kExitUsage = 2;   // a wrong argument

struct StartupResult {
    bool ok = false;
    // When not ok: "ardentis: " and what could not be done and why, one line.
    std::string reason;
};

// The lock objects and the driver can be used by this process. Reads nothing.
StartupResult CheckHardwareAccess();

// CheckHardwareAccess, then System::Init of the vendor system.
StartupResult InitialiseSystem();

// Prints "Failed", and the reason on the next line on standard error.
void ReportFailed(const std::string& reason);
