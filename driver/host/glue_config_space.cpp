// Configuration space through /sys/bus/pci/devices/SSSS:BB:DD.F/config: 4096 bytes where the
// kernel reaches the extended space, 256 otherwise; bytes past the file's end read all ones.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "driver/host/acpi_tables.h"
#include "driver/host/config_space.h"
#include "driver/host/host_paths.h"

extern "C" {
#include "driver/pelmix_glue.h"
}

namespace pelmix_host {

namespace {

// MCFG: the 36-byte header, 8 reserved bytes, then 16-byte allocations.
constexpr size_t kMcfgEntriesOffset = 44;
constexpr size_t kMcfgEntryBytes = 16;
struct McfgEntryLayout {
    static constexpr size_t kBase = 0, kSegment = 8, kStartBus = 10, kEndBus = 11;
};

constexpr unsigned kBusShift = 20;
constexpr unsigned kFunctionShift = 12;  // device and function together: devfn << 12
constexpr uint64_t kFunctionBytes = 1u << kFunctionShift;

struct EcamWindow {
    uint64_t first;  // physical address of (startBus, 0, 0) offset 0
    uint64_t end;    // one past (endBus, 31, 7) offset 4095
    uint16_t segment;
    uint8_t startBus;
};

const std::vector<EcamWindow>& Windows() {
    static const std::vector<EcamWindow> windows = [] {
        std::vector<EcamWindow> found;
        const std::vector<uint8_t>* mcfg = AcpiTable("MCFG", 0);
        if (mcfg == nullptr) {
            return found;
        }
        for (size_t at = kMcfgEntriesOffset; at + kMcfgEntryBytes <= mcfg->size(); at += kMcfgEntryBytes) {
            const uint8_t* entry = mcfg->data() + at;
            uint64_t base = 0;
            uint16_t segment = 0;
            std::memcpy(&base, entry + McfgEntryLayout::kBase, sizeof(base));
            std::memcpy(&segment, entry + McfgEntryLayout::kSegment, sizeof(segment));
            const uint8_t startBus = entry[McfgEntryLayout::kStartBus];
            const uint8_t endBus = entry[McfgEntryLayout::kEndBus];
            const uint64_t first = base + (uint64_t(startBus) << kBusShift);
            const uint64_t end = base + ((uint64_t(endBus) + 1) << kBusShift);
            if (endBus < startBus || end < first) {
                continue;
            }
            found.push_back({first, end, segment, startBus});
        }
        return found;
    }();
    return windows;
}

// The config file of one function: its descriptor, or -errno (-ENOENT: no such function).
int ConfigFile(uint16_t segment, uint32_t busDevfn) {
    static std::mutex lock;
    static std::unordered_map<uint32_t, int> files;
    const uint32_t key = (uint32_t(segment) << 16) | busDevfn;
    std::lock_guard<std::mutex> guard(lock);
    auto known = files.find(key);
    if (known != files.end()) {
        return known->second;
    }
    const std::string path =
        PciFunctionPath(segment, busDevfn >> 8, (busDevfn >> 3) & 0x1F, busDevfn & 7) + "/config";
    int fd = OpenFixed(path.c_str(), O_RDWR);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        fd = OpenFixed(path.c_str(), O_RDONLY);
    }
    const int result = fd >= 0 ? fd : -errno;
    files[key] = result;
    return result;
}

ConfigMove MoveInFunction(int fd, uint64_t offset, uint8_t* bytes, uint32_t count, bool write) {
    if (fd == -ENOENT) {
        if (!write) {
            std::memset(bytes, 0xFF, count);
        }
        return ConfigMove::Done;
    }
    if (fd < 0) {
        return ConfigMove::Refused;
    }
    ssize_t moved;
    do {
        moved = write ? pwrite(fd, bytes, count, static_cast<off_t>(offset))
                      : pread(fd, bytes, count, static_cast<off_t>(offset));
    } while (moved < 0 && errno == EINTR);
    if (moved < 0) {
        return ConfigMove::Refused;
    }
    if (!write && static_cast<uint32_t>(moved) < count) {
        std::memset(bytes + moved, 0xFF, count - static_cast<uint32_t>(moved));
    }
    return ConfigMove::Done;
}

}  // namespace

ConfigMove MoveConfigSpace(uint64_t physical, uint8_t* bytes, uint32_t count, bool write) {
    const uint64_t last = physical + count;
    if (count == 0 || last < physical) {
        return ConfigMove::NotConfigSpace;
    }
    for (const EcamWindow& window : Windows()) {
        if (physical < window.first || last > window.end) {
            continue;
        }
        uint32_t done = 0;
        while (done < count) {
            const uint64_t at = physical + done - window.first;
            const uint32_t busDevfn = static_cast<uint32_t>(at >> kFunctionShift) + (uint32_t(window.startBus) << 8);
            const uint64_t offset = at & (kFunctionBytes - 1);
            const uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(count - done, kFunctionBytes - offset));
            const ConfigMove moved = MoveInFunction(ConfigFile(window.segment, busDevfn), offset, bytes + done, piece, write);
            if (moved != ConfigMove::Done) {
                return moved;
            }
            done += piece;
        }
        return ConfigMove::Done;
    }
    return ConfigMove::NotConfigSpace;
}

}  // namespace pelmix_host

// Presence as the kernel's PCI core enumerated it (segment 0), as the module answers.
extern "C" u32 pelmix_pci_device_exists(u8 bus, u8 devfn) {
    struct stat entry {};
    const std::string path = pelmix_host::PciFunctionPath(0, bus, devfn >> 3, devfn & 7);
    return stat(path.c_str(), &entry) == 0 ? 1u : 0u;
}
