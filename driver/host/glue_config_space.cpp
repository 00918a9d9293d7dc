// Configuration space through /sys/bus/pci/devices/SSSS:BB:DD.F/config: 4096 bytes where the
// kernel reaches the extended space, 256 otherwise; bytes past the file's end read all ones.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "driver/host/acpi_tables.h"
#include "driver/host/config_space.h"
#include "driver/host/descriptor_cache.h"
#include "driver/host/ecam_windows.h"
#include "driver/host/host_paths.h"

extern "C" {
#include "driver/pelmix_glue.h"
}

namespace pelmix_host {

namespace {

// The functions a refresh reads (a few) and a dump's sweep, one function after another.
constexpr size_t kConfigFilesKept = 32;

// Built once on first use; with no MCFG table the list is empty and every address is reported as
// NotConfigSpace.
const std::vector<EcamWindow>& Windows() {
    static const std::vector<EcamWindow> windows = [] {
        const std::vector<uint8_t>* mcfg = AcpiTable("MCFG", 0);
        return mcfg != nullptr ? EcamWindowsFromMcfg(mcfg->data(), mcfg->size()) : std::vector<EcamWindow>{};
    }();
    return windows;
}

DescriptorCache& ConfigFiles() {
    static DescriptorCache files(kConfigFilesKept);
    return files;
}

// The cache calls the returned opener only on a miss; busDevfn 0x1123 opens bus 0x11, device 4,
// function 3.
std::function<int()> OpenConfigFile(const ConfigAddress& at) {
    return [at] {
        const std::string path =
            PciFunctionPath(at.segment, at.busDevfn >> 8, (at.busDevfn >> 3) & 0x1F, at.busDevfn & 7) + "/config";
        int fd = OpenFixed(path.c_str(), O_RDWR);
        // Without write access the file is opened read-only, so writes later fail in pwrite and
        // come back Refused.
        if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
            fd = OpenFixed(path.c_str(), O_RDONLY);
        }
        return fd >= 0 ? fd : -errno;
    };
}

ConfigMove MoveInFunction(int fd, uint32_t offset, uint8_t* bytes, uint32_t count, bool write) {
    // A function the kernel does not list reads as all ones and swallows writes; both count as
    // done.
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
        moved = write ? pwrite(fd, bytes, count, offset) : pread(fd, bytes, count, offset);
    } while (moved < 0 && errno == EINTR);
    if (moved < 0) {
        return ConfigMove::Refused;
    }
    // A 256-byte file ends early: a read of 32 bytes at offset 0xF0 gets 16 bytes, and the other
    // 16 are set to 0xFF.
    if (!write && static_cast<uint32_t>(moved) < count) {
        std::memset(bytes + moved, 0xFF, count - static_cast<uint32_t>(moved));
    }
    return ConfigMove::Done;
}

}  // namespace

ConfigMove MoveConfigSpace(uint64_t physical, uint8_t* bytes, uint32_t count, bool write) {
    ConfigAddress at{};
    // A zero count, or an address outside every window, gives NotConfigSpace before anything is
    // opened.
    if (count == 0 || !LocateConfig(Windows(), physical, at)) {
        return ConfigMove::NotConfigSpace;
    }
    uint32_t done = 0;
    while (done < count) {
        if (done != 0 && !LocateConfig(Windows(), physical + done, at)) {
            return ConfigMove::Refused;  // runs on past the window
        }
        // Each piece stops at its function's 4 KiB end, so 4 bytes at offset 0xFFE move as 2 bytes
        // there and 2 at offset 0 of the next function.
        const uint32_t piece = std::min(count - done, kConfigSpaceBytes - at.offset);
        // The key puts the segment above the 16-bit bus-devfn, giving one cache slot per function.
        const uint64_t key = (uint64_t(at.segment) << 16) | at.busDevfn;
        const ConfigMove moved = ConfigFiles().With(key, OpenConfigFile(at), [&](int fd) {
            return MoveInFunction(fd, at.offset, bytes + done, piece, write);
        });
        if (moved != ConfigMove::Done) {
            return moved;
        }
        done += piece;
    }
    return ConfigMove::Done;
}

}  // namespace pelmix_host

// Presence as the kernel's PCI core enumerated it (segment 0), as the module answers.
extern "C" u32 pelmix_pci_device_exists(u8 bus, u8 devfn) {
    // Only segment 0 is checked; the function counts as present when its sysfs path exists.
    struct stat entry {};
    const std::string path = pelmix_host::PciFunctionPath(0, bus, devfn >> 3, devfn & 7);
    return stat(path.c_str(), &entry) == 0 ? 1u : 0u;
}
