/*
 * Writes the register dump at start-up, showing progress on the given console and the reason on
 * standard error. DumpFailureText picks the wording from the result code.
 */
#include "app/startup_dump.h"

#include "app/command_line.h"
#include "diagnostics/register_dump.h"

#include <cstdio>

const char* const kRegisterDumpTitle = "Ardentis v1.19.4 for Linux";

bool CreateStartupDump(std::ostream& console) {
    console << "Creating register dump... " << std::flush;
    std::string reason;
    const int result = WriteRegisterDump(kDefaultDumpPath, kRegisterDumpTitle, &reason);
    if (result == 0) {
        console << "OK" << '\n' << std::flush;
        return true;
    }
    console << "Failed" << '\n' << std::flush;
    std::fprintf(stderr, "ardentis: %s\n", DumpFailureText(result, reason).c_str());
    return false;
}

std::string DumpFailureText(int result, const std::string& reason) {
    if (result == kDumpIncomplete) {
        return "the register dump is incomplete: " + reason;
    }
    // This is checked after kDumpIncomplete, so any other negative result drops the reason text.
    if (result < 0) {
        return "no register dump: the hardware could not be read";
    }
    return "no register dump: " + reason;
}
