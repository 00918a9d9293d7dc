// Guest tool of the real-kernel test: deterministic requests put both to "/dev/pelmix_drv" (the
// module) and to the kernel-interface glue in this process (driver/host/), which must answer
// the same bytes with the same success. CPUID of the glue is compared with the kernel's cpuid
// driver (/dev/cpu/N/cpuid). Prints one line per difference and a summary; exit status 0 when
// everything matched.
//
//   same_answers
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver/host/host_glue.h"
#include "driver/pelmix_ioctl.h"

extern "C" void pelmix_cpuid(uint32_t leaf, uint32_t subleaf, uint32_t regs[4]);

namespace {

constexpr size_t kRecordBytes = 4096 + 64;

// Which bytes of the answer must match: all of them, or (timers) the frequency and the zero
// after it, the count being a reading of a running clock.
enum class Compare { All, TimerFrequency };

struct Request {
    std::string name;
    uint32_t code;
    std::vector<uint8_t> record;
    size_t answerBytes;
    Compare compare = Compare::All;
};

int differences = 0;
int compared = 0;
int answeredByBoth = 0;

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> bytes(words.size() * 4);
    size_t at = 0;
    for (uint32_t w : words) {
        std::memcpy(bytes.data() + at, &w, 4);
        at += 4;
    }
    return bytes;
}

std::vector<uint8_t> Quad(uint64_t value) {
    std::vector<uint8_t> bytes(8);
    std::memcpy(bytes.data(), &value, 8);
    return bytes;
}

void Differ(const std::string& what) {
    std::printf("DIFF %s\n", what.c_str());
    ++differences;
}

void Ask(int device, const Request& request, int cpu) {
    std::vector<uint8_t> viaModule(kRecordBytes, 0), viaGlue(kRecordBytes, 0);
    std::memcpy(viaModule.data(), request.record.data(), request.record.size());
    std::memcpy(viaGlue.data(), request.record.data(), request.record.size());
    const bool moduleOk = ioctl(device, request.code, viaModule.data()) == 0;
    const bool glueOk = pelmix_host::Request(request.code, viaGlue.data()) == 0;
    ++compared;
    answeredByBoth += moduleOk && glueOk ? 1 : 0;
    const std::string where = "cpu " + std::to_string(cpu) + " " + request.name;
    if (moduleOk != glueOk) {
        Differ(where + ": module " + (moduleOk ? "answers" : "refuses") + ", glue " + (glueOk ? "answers" : "refuses"));
        return;
    }
    size_t from = 0, to = request.answerBytes;
    if (request.compare == Compare::TimerFrequency) {
        from = 8;
        to = 16;
    }
    // A refusal may carry bytes too (the size an MP table needs).
    for (size_t i = from; i < to; ++i) {
        if (viaModule[i] != viaGlue[i]) {
            char detail[96];
            std::snprintf(detail, sizeof(detail), ": byte %zu module 0x%02X glue 0x%02X", i, viaModule[i], viaGlue[i]);
            Differ(where + detail);
            return;
        }
    }
}

// The PCI functions the kernel enumerated on segment 0.
std::vector<uint32_t> PciFunctions() {
    std::vector<uint32_t> found;
    DIR* dir = opendir("/sys/bus/pci/devices");
    if (dir == nullptr) return found;
    while (dirent* entry = readdir(dir)) {
        unsigned segment, bus, device, function;
        if (std::sscanf(entry->d_name, "%x:%x:%x.%x", &segment, &bus, &device, &function) == 4 && segment == 0) {
            found.push_back((bus << 16) | (device << 8) | function);
        }
    }
    closedir(dir);
    return found;
}

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%X", value);
    return text;
}

// Requests whose answers depend on the processor: MSRs QEMU models (and some it does not,
// and some the allow-list refuses on one vendor or both).
std::vector<Request> ProcessorRequests() {
    std::vector<Request> requests;
    for (uint32_t msr : {0x17u, 0x1Bu, 0x3Au, 0xCEu, 0xFEu, 0x199u, 0x1A0u, 0x1A2u, 0x277u, 0x2FFu, 0x606u,
                         0xC0000080u, 0xC0010015u, 0xC0010064u, 0xC0010114u, 0xDEADBEEFu}) {
        requests.push_back({"read MSR " + Hex(msr), PELMIX_IOCTL_READ_MSR, Quad(msr), 8});
    }
    requests.push_back({"driver version", PELMIX_IOCTL_DRIVER_VERSION, {}, 4});
    return requests;
}

std::vector<Request> MachineRequests() {
    std::vector<Request> requests;
    for (uint32_t devfn = 0; devfn < 256; ++devfn) {
        requests.push_back({"PCI exists 00:" + Hex(devfn >> 3) + "." + Hex(devfn & 7), PELMIX_IOCTL_PCI_EXISTS,
                            Words({0, devfn >> 3, devfn & 7, 0}), 4});
    }
    for (uint32_t f : PciFunctions()) {
        const uint32_t bus = f >> 16, device = (f >> 8) & 0xFF, function = f & 0xFF;
        const std::string name = Hex(bus) + ":" + Hex(device) + "." + Hex(function);
        for (uint32_t offset = 0; offset < 0x40; offset += 4) {
            requests.push_back({"PCI read " + name + " @" + Hex(offset), PELMIX_IOCTL_READ_PCI,
                                Words({bus, device, function, offset}), 4});
        }
        requests.push_back({"PCI registers " + name, PELMIX_IOCTL_PCI_DEVICE_REGISTERS, Words({bus, device, function, 0}),
                            4096});
    }
    requests.push_back({"PCI read outside MCFG", PELMIX_IOCTL_READ_PCI, Words({0, 32, 0, 0}), 4});
    requests.push_back({"PM timer", PELMIX_IOCTL_READ_PM_TIMER, {}, 16, Compare::TimerFrequency});
    requests.push_back({"HPET", PELMIX_IOCTL_READ_HPET, {}, 16, Compare::TimerFrequency});
    requests.push_back({"MP table size", PELMIX_IOCTL_READ_IMPS, Words({0}), 4});
    requests.push_back({"MP table", PELMIX_IOCTL_READ_IMPS, Words({4096}), 4096});
    requests.push_back({"MCHBAR", PELMIX_IOCTL_READ_MCHBAR, Words({0, 16}), 16});
    return requests;
}

bool PinTo(int cpu) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    return sched_setaffinity(0, sizeof(one), &one) == 0;
}

// CPUID leaves 0.. and 0x80000000.. of the glue against the kernel's cpuid driver.
void CompareCpuid(int cpu) {
    char path[64];
    std::snprintf(path, sizeof(path), "/dev/cpu/%d/cpuid", cpu);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Differ(std::string(path) + ": cannot open (is the cpuid driver loaded?)");
        return;
    }
    for (uint32_t base : {0u, 0x80000000u}) {
        uint32_t top[4];
        pelmix_cpuid(base, 0, top);
        for (uint32_t leaf = base; leaf <= top[0] && leaf - base < 0x40; ++leaf) {
            uint32_t glue[4], kernel[4] = {};
            pelmix_cpuid(leaf, 0, glue);
            ++compared;
            ++answeredByBoth;
            if (pread(fd, kernel, sizeof(kernel), static_cast<off_t>(leaf)) != sizeof(kernel) ||
                std::memcmp(glue, kernel, sizeof(glue)) != 0) {
                // The initial APIC ID in leaf 1 is the processor's own; it matches on the same one.
                Differ("cpu " + std::to_string(cpu) + " CPUID " + Hex(leaf));
            }
        }
    }
    close(fd);
}

}  // namespace

int main() {
    const pelmix_host::StartReport start = pelmix_host::Start();
    if (!start.started) {
        std::printf("glue did not start: %s\n", start.refusal.c_str());
        return 1;
    }
    for (const std::string& note : start.notes) std::printf("note: %s\n", note.c_str());
    const int device = open(PELMIX_DEVICE_PATH, O_RDWR | O_CLOEXEC);
    if (device < 0) {
        std::perror(PELMIX_DEVICE_PATH);
        return 1;
    }
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    for (int cpu = 0; cpu < processors; ++cpu) {
        if (!PinTo(cpu)) {
            Differ("cannot run on cpu " + std::to_string(cpu));
            continue;
        }
        for (const Request& request : ProcessorRequests()) Ask(device, request, cpu);
        CompareCpuid(cpu);
    }
    PinTo(0);
    for (const Request& request : MachineRequests()) Ask(device, request, 0);
    close(device);
    std::printf("%d answers compared (%d of them answered, the rest refused by both), %d differ, on %ld processors\n",
                compared, answeredByBoth, differences, processors);
    return differences == 0 && compared > 0 ? 0 : 1;
}
