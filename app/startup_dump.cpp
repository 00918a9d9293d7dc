#include "app/startup_dump.h"

#include "diagnostics/register_dump.h"

namespace {

constexpr const char* kDumpPath = "./Ardentis-Dump.txt";
constexpr const char* kDumpTitle = "Ardentis v1.19.4 for Linux";

}  // namespace

bool CreateStartupDump(std::ostream& console) {
    console << "Creating register dump... " << std::flush;
    // Any non-zero result is a failure: a file that cannot be opened comes back as its
    // (positive) error number.
    const bool written = WriteRegisterDump(kDumpPath, kDumpTitle) == 0;
    console << (written ? "OK" : "Failed") << '\n' << std::flush;
    return written;
}
