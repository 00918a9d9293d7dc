#include "platform/sys_info.h"

#include <sys/stat.h>

#include <fstream>
#include <utility>

#include "platform/cpu_load.h"
#include "platform/proc_stat_parser.h"

namespace {

bool FileExists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

}  // namespace

CSysInfo::CSysInfo(std::string path) : path(std::move(path)), available(FileExists(this->path)) {}

std::vector<CpuTimeSample> CSysInfo::ReadSample() const {
    std::ifstream procStat(path);
    if (!procStat) {
        return {};
    }
    return ReadCpuTimeSamples(procStat);
}

// The first call compares two samples taken back to back, so its loads are mostly 0; later
// calls cover the time since the previous call.
void CSysInfo::Update() {
    if (previous.empty()) {
        previous = ReadSample();
        loads.assign(previous.size(), 0);
    }
    AdvanceLoads(previous, ReadSample(), loads);
}

uint64_t CSysInfo::GetLoad(uint32_t cpu) const {
    const uint64_t entry = uint64_t{cpu} + 1;
    return entry < loads.size() ? loads[entry] : 0;
}

bool CSysInfo::IsAvailable() const { return available; }
