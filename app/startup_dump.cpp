#include "app/startup_dump.h"

#include "app/command_line.h"
#include "diagnostics/register_dump.h"

const char* const kRegisterDumpTitle = "Ardentis v1.19.4 for Linux";

bool CreateStartupDump(std::ostream& console) {
    console << "Creating register dump... " << std::flush;
    // Any non-zero result is a failure: a file that cannot be opened comes back as its
    // (positive) error number.
    const bool written = WriteRegisterDump(kDefaultDumpPath, kRegisterDumpTitle) == 0;
    console << (written ? "OK" : "Failed") << '\n' << std::flush;
    return written;
}
