// Physical memory for the core: configuration space by its ECAM address (sysfs, see
// config_space.h), everything else (HPET block, BIOS areas, local APIC, MCHBAR) through
// /dev/mem, moved with 32-bit accesses where aligned and bytes around them, as the module does.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "driver/host/config_space.h"
#include "driver/host/host_paths.h"
#include "driver/host/physical_memory.h"
#include "driver/host/system_ram.h"

extern "C" {
#include "driver/pelmix_glue.h"
}

namespace pelmix_host {

namespace {

constexpr size_t kIomemLimit = 1u << 20;
constexpr uint32_t kDwordBytes = 4;

const std::vector<MemoryRange>& SystemRam() {
    static const std::vector<MemoryRange> ranges = SystemRamFromIomem(ReadSmallFile(kPhysicalMemoryMap, kIomemLimit));
    return ranges;
}

struct Device {
    int fd = -1;
    int error = 0;
};

const Device& PhysicalMemory() {
    static const Device device = [] {
        Device d;
        // Read-write only: the core writes registers through its kept mappings, and a
        // read-only mapping would turn such a write into a crash.
        d.fd = OpenFixed(kPhysicalMemory, O_RDWR | O_SYNC);
        d.error = d.fd >= 0 ? 0 : errno;
        return d;
    }();
    return device;
}

struct Mapping {
    void* base;
    size_t length;
};

std::mutex mappingsLock;
std::map<uintptr_t, Mapping> mappings;  // by the address handed out

enum class Direction { FromDevice, ToDevice };

int Move(uint64_t physical, uint8_t* bytes, uint32_t count, Direction direction) {
    if (count == 0) {
        return 0;
    }
    switch (MoveConfigSpace(physical, bytes, count, direction == Direction::ToDevice)) {
        case ConfigMove::Done:
            return 0;
        case ConfigMove::Refused:
            return -EIO;
        case ConfigMove::NotConfigSpace:
            break;
    }
    void* mapping = MapPhysical(physical, count);
    if (mapping == nullptr) {
        return -EFAULT;
    }
    volatile uint8_t* at = static_cast<volatile uint8_t*>(mapping);
    uint32_t offset = 0;
    while (offset < count) {
        const bool dword = (physical + offset) % kDwordBytes == 0 && count - offset >= kDwordBytes;
        if (dword && direction == Direction::FromDevice) {
            const uint32_t value = *reinterpret_cast<volatile uint32_t*>(at + offset);
            std::memcpy(bytes + offset, &value, kDwordBytes);
        } else if (dword) {
            uint32_t value;
            std::memcpy(&value, bytes + offset, kDwordBytes);
            *reinterpret_cast<volatile uint32_t*>(at + offset) = value;
        } else if (direction == Direction::FromDevice) {
            bytes[offset] = at[offset];
        } else {
            at[offset] = bytes[offset];
        }
        offset += dword ? kDwordBytes : 1;
    }
    UnmapPhysical(mapping);
    return 0;
}

}  // namespace

int PhysicalMemoryError() {
    return PhysicalMemory().error;
}

bool TouchesSystemRam(uint64_t physical, uint64_t count) {
    return Touches(SystemRam(), physical, count);
}

void* MapPhysical(uint64_t physical, uint32_t count) {
    const Device& device = PhysicalMemory();
    if (count == 0 || physical + count < physical || device.fd < 0 || TouchesSystemRam(physical, count)) {
        errno = device.fd < 0 ? device.error : EFAULT;
        return nullptr;
    }
    const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    const uint64_t first = physical & ~(page - 1);
    const size_t length = static_cast<size_t>(((physical + count + page - 1) & ~(page - 1)) - first);
    void* base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, device.fd, static_cast<off_t>(first));
    if (base == MAP_FAILED) {
        return nullptr;
    }
    void* at = static_cast<uint8_t*>(base) + (physical - first);
    std::lock_guard<std::mutex> guard(mappingsLock);
    mappings[reinterpret_cast<uintptr_t>(at)] = Mapping{base, length};
    return at;
}

void UnmapPhysical(void* mapping) {
    Mapping found{};
    {
        std::lock_guard<std::mutex> guard(mappingsLock);
        auto it = mappings.find(reinterpret_cast<uintptr_t>(mapping));
        if (it == mappings.end()) {
            return;
        }
        found = it->second;
        mappings.erase(it);
    }
    munmap(found.base, found.length);
}

}  // namespace pelmix_host

extern "C" {

int ReadMemorySpace(u64 physical, void* to, u32 count) {
    if (to == nullptr) {
        return -EFAULT;
    }
    return pelmix_host::Move(physical, static_cast<uint8_t*>(to), count, pelmix_host::Direction::FromDevice);
}

int WriteMemorySpace(u64 physical, const void* from, u32 count) {
    if (from == nullptr) {
        return -EFAULT;
    }
    // Only read from when moving to the device.
    return pelmix_host::Move(physical, static_cast<uint8_t*>(const_cast<void*>(from)), count,
                             pelmix_host::Direction::ToDevice);
}

// The mappings the core keeps across requests (local APIC, MCHBAR): uncached registers, despite
// the name, as in the module.
void* pelmix_ioremap_cache(u64 physical, u32 count) {
    return pelmix_host::MapPhysical(physical, count);
}

void pelmix_iounmap(void* mapping) {
    if (mapping != nullptr) {
        pelmix_host::UnmapPhysical(mapping);
    }
}

u32 pelmix_mmio_read32(const volatile void* address) {
    return *static_cast<const volatile uint32_t*>(address);
}

void pelmix_mmio_write32(volatile void* address, u32 value) {
    *static_cast<volatile uint32_t*>(address) = value;
}

}  // extern "C"
