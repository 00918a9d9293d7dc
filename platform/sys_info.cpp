#include "platform/sys_info.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The whole file in as few reads as its size needs, into a buffer kept between refreshes.
std::vector<CpuTimeSample> CSysInfo::ReadSample() const {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    size_t length = 0;
    for (;;) {
        if (text.size() - length < kReadChunk) text.resize(length + kReadChunk);
        const ssize_t n = read(fd, text.data() + length, text.size() - length);
        if (n <= 0) break;
        length += static_cast<size_t>(n);
    }
    close(fd);
    return ParseCpuTimeSamples(std::string_view(text.data(), length));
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
