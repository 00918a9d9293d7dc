// The kernel-interface glue on this machine: requests through the core's dispatch answered from
// sysfs must carry the bytes the kernel shows there; what the machine lacks is refused, never
// crashed on; the allow-list and the root-only rule hold as in the module.
#include "driver/host/host_glue.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "driver/pelmix_ioctl.h"
#include "driver/pelmix_status.h"

extern "C" {
// C-linkage entry points of the glue called directly. The table lookup returns 0 and sets *table
// on success. The memory read is expected to return nonzero when it refuses.
int pelmix_acpi_get_table(const char* signature, uint32_t instance, const void** table);
int ReadMemorySpace(uint64_t physical, void* to, uint32_t count);
}

namespace {

// Reads a whole file as bytes. A missing or unreadable file gives an empty vector, which the
// callers' size checks treat as absent.
std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Bus, device and function parsed from a sysfs device name, together with that device's directory.
struct Function {
    unsigned bus, device, function;
    std::string path;
};

// Segment 0's PCI functions as sysfs lists them.
std::vector<Function> PciFunctions() {
    std::vector<Function> found;
    DIR* dir = opendir("/sys/bus/pci/devices");
    if (dir == nullptr) return found;
    while (dirent* entry = readdir(dir)) {
        unsigned segment, bus, device, function;
        // Names look like 0000:00:1f.3. Entries without all four hex fields, such as "." and "..",
        // are skipped. Only segment 0 is kept, because the requests below name just bus, device
        // and function.
        if (std::sscanf(entry->d_name, "%x:%x:%x.%x", &segment, &bus, &device, &function) == 4 && segment == 0) {
            found.push_back({bus, device, function, std::string("/sys/bus/pci/devices/") + entry->d_name});
        }
    }
    closedir(dir);
    return found;
}

// The ECAM base of segment 0 from the machine's MCFG (the first allocation), 0 without one.
uint64_t EcamBase() {
    // The MCFG header is 44 bytes and the first allocation begins with its 8-byte base. A table
    // too short to hold one allocation gives 0, which the tests read as having no ECAM.
    const std::vector<uint8_t> mcfg = FileBytes("/sys/firmware/acpi/tables/MCFG");
    uint64_t base = 0;
    if (mcfg.size() >= 44 + 16) std::memcpy(&base, mcfg.data() + 44, sizeof(base));
    return base;
}

class HostGlue : public testing::Test {
protected:
    // Start runs once per suite and only as root. SetUp skips each test for other users and fails
    // it, with the refusal text, if Start did not start.
    static void SetUpTestSuite() {
        if (geteuid() == 0) report = pelmix_host::Start();
    }
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "the kernel's interfaces are root only";
        ASSERT_TRUE(report.started) << report.refusal;
    }
    // The record is both request and answer: Request reads its fields and writes the answer over
    // them.
    static uint32_t Ask(uint32_t code, std::vector<uint8_t>& record) { return pelmix_host::Request(code, record.data()); }
    // Packs each word as four host-order bytes into a zeroed record of max(bytes, 4 × words). For
    // example, Words({bus, dev, fn, 0x08}, 16) is 16 bytes, and Words({0}, 4096) is 4096 bytes
    // with the first dword zero.
    static std::vector<uint8_t> Words(std::initializer_list<uint32_t> words, size_t bytes) {
        std::vector<uint8_t> record(std::max(bytes, words.size() * 4), 0);
        size_t at = 0;
        for (uint32_t w : words) std::memcpy(record.data() + (at++) * 4, &w, 4);
        return record;
    }
    static pelmix_host::StartReport report;
};
pelmix_host::StartReport HostGlue::report;

TEST_F(HostGlue, AcpiTablesAreTheKernelsBytesAndOnlyTablesByTheirSignature) {
    const std::vector<uint8_t> facp = FileBytes("/sys/firmware/acpi/tables/FACP");
    if (facp.size() < 36) GTEST_SKIP() << "no FACP in sysfs";
    const void* table = nullptr;
    ASSERT_EQ(pelmix_acpi_get_table("FACP", 0, &table), 0);
    EXPECT_EQ(std::memcmp(table, facp.data(), facp.size()), 0);
    const void* again = nullptr;
    ASSERT_EQ(pelmix_acpi_get_table("FACP", 0, &again), 0);
    // The same pointer on the second call shows the table is kept, not read again.
    EXPECT_EQ(again, table) << "a table is read once and kept";

    // Not a path, not a signature, not there: no table.
    for (const char* signature : {"../F", "FAC", "facp", "ZZZZ", "FA/P", ""}) {
        // Each bad signature must fail and leave the output pointer null: a path, too short, lower
        // case, unknown, a slash, empty.
        SCOPED_TRACE(signature);
        const void* none = nullptr;
        EXPECT_NE(pelmix_acpi_get_table(signature, 0, &none), 0);
        EXPECT_EQ(none, nullptr);
    }
    const void* none = nullptr;
    EXPECT_NE(pelmix_acpi_get_table(nullptr, 0, &none), 0);
    EXPECT_NE(pelmix_acpi_get_table("FACP", 7, &none), 0) << "there is one FACP";
}

TEST_F(HostGlue, PciRequestsAnswerWhatSysfsShows) {
    const std::vector<Function> functions = PciFunctions();
    if (functions.empty() || EcamBase() == 0) GTEST_SKIP() << "no PCI functions or no MCFG here";
    for (const Function& f : functions) {
        SCOPED_TRACE(f.path);
        const std::vector<uint8_t> config = FileBytes(f.path + "/config");
        ASSERT_GE(config.size(), 64u);

        // PCI_EXISTS answers in byte 0 of the record: 1 for a present function.
        std::vector<uint8_t> exists = Words({f.bus, f.device, f.function, 0}, 16);
        ASSERT_EQ(Ask(PELMIX_IOCTL_PCI_EXISTS, exists), PELMIX_SUCCESS);
        EXPECT_EQ(exists[0], 1);

        // One dword (vendor and device ID, class, ...), as the core reads it through ECAM.
        for (uint32_t offset : {0x00u, 0x08u, 0x2Cu}) {
            std::vector<uint8_t> read = Words({f.bus, f.device, f.function, offset}, 16);
            ASSERT_EQ(Ask(PELMIX_IOCTL_READ_PCI, read), PELMIX_SUCCESS);
            EXPECT_EQ(std::memcmp(read.data(), config.data() + offset, 4), 0) << "offset " << offset;
        }

        // The whole configuration space; without extended space the core stops after dword 64.
        std::vector<uint8_t> all = Words({f.bus, f.device, f.function, 0}, 4096);
        ASSERT_EQ(Ask(PELMIX_IOCTL_PCI_DEVICE_REGISTERS, all), PELMIX_SUCCESS);
        // sysfs shows 4096 bytes when extended space is readable and 256 otherwise, so only that
        // much is compared. Without extended space, the byte at 256 must read 0xFF.
        const size_t compared = config.size() >= 4096 ? 4096 : 256;
        EXPECT_EQ(std::memcmp(all.data(), config.data(), compared), 0);
        if (config.size() < 4096) {
            EXPECT_EQ(all[256], 0xFF) << "no extended space reads all ones";
        }
    }
}

TEST_F(HostGlue, ThreadsAskingAtOnceGetWhatEachAskedFor) {
    const std::vector<Function> functions = PciFunctions();
    if (functions.empty() || EcamBase() == 0) GTEST_SKIP() << "no PCI functions or no MCFG here";
    std::vector<std::vector<uint8_t>> configs;
    for (const Function& f : functions) configs.push_back(FileBytes(f.path + "/config"));
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    // Four threads of 20 rounds each. A thread picks function (t + round) mod count, so the
    // threads work on the same functions at overlapping times. Each thread keeps its own record,
    // and any failed or mismatched answer counts as wrong.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                const size_t i = static_cast<size_t>(t + round) % functions.size();
                const Function& f = functions[i];
                std::vector<uint8_t> read = Words({f.bus, f.device, f.function, 0}, 16);
                if (Ask(PELMIX_IOCTL_READ_PCI, read) != PELMIX_SUCCESS || std::memcmp(read.data(), configs[i].data(), 4) != 0)
                    ++wrong;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(HostGlue, AnAbsentFunctionReadsAllOnesAsOnHardware) {
    if (EcamBase() == 0) GTEST_SKIP() << "no MCFG here";
    unsigned absentDevice = 32;
    // Searches devices 31 down to 1 on bus 0 for one whose function 0 has no sysfs entry. The name
    // is zero-padded lowercase hex, so device 0x1A gives 0000:00:1a.0 and device 5 gives
    // 0000:00:05.0. A result of 32 means none was found.
    for (unsigned device = 31; device > 0; --device) {
        if (access(("/sys/bus/pci/devices/0000:00:" + std::string(device < 16 ? "0" : "") +
                    [&] { char t[4]; std::snprintf(t, sizeof t, "%x", device); return std::string(t); }() + ".0")
                       .c_str(),
                   F_OK) != 0) {
            absentDevice = device;
            break;
        }
    }
    ASSERT_LT(absentDevice, 32u);
    std::vector<uint8_t> exists = Words({0, absentDevice, 0, 0}, 16);
    ASSERT_EQ(Ask(PELMIX_IOCTL_PCI_EXISTS, exists), PELMIX_SUCCESS);
    EXPECT_EQ(exists[0], 0);
    std::vector<uint8_t> read = Words({0, absentDevice, 0, 0}, 16);
    ASSERT_EQ(Ask(PELMIX_IOCTL_READ_PCI, read), PELMIX_SUCCESS);
    // The AND of the four bytes is 0xFF only when every byte is 0xFF.
    EXPECT_EQ(read[0] & read[1] & read[2] & read[3], 0xFF);
}

TEST_F(HostGlue, SystemRamIsNeverRead) {
    // The first MiB above 1 MiB is RAM on every PC; the module refuses it, and so does the glue.
    uint8_t bytes[16] = {};
    EXPECT_NE(ReadMemorySpace(0x100000, bytes, sizeof(bytes)), 0);
}

TEST_F(HostGlue, TheAllowListAndTheRequestCodesAreTheModules) {
    // The version record is 8 bytes, and its first dword must answer with PELMIX_DRIVER_VERSION.
    std::vector<uint8_t> version = Words({0}, 8);
    ASSERT_EQ(Ask(PELMIX_IOCTL_DRIVER_VERSION, version), PELMIX_SUCCESS);
    uint32_t answered = 0;
    std::memcpy(&answered, version.data(), 4);
    EXPECT_EQ(answered, PELMIX_DRIVER_VERSION);

    // MSR 0xDEADBEEF must be refused for both reading and writing, and an unknown request code
    // must be answered as not supported.
    std::vector<uint8_t> denied = Words({0xDEADBEEF, 0}, 16);
    EXPECT_EQ(Ask(PELMIX_IOCTL_READ_MSR, denied), PELMIX_ACCESS_DENIED);
    std::vector<uint8_t> deniedWrite = Words({0xDEADBEEF, 0, 0, 0}, 16);
    EXPECT_EQ(Ask(PELMIX_IOCTL_WRITE_MSR, deniedWrite), PELMIX_ACCESS_DENIED);
    std::vector<uint8_t> unknown = Words({0}, 16);
    EXPECT_EQ(Ask(0xC0084BEEu, unknown), PELMIX_NOT_SUPPORTED);
}

TEST_F(HostGlue, WithoutTheMsrDriverMsrsAreRefusedAndStartUpSaysHowToLoadIt) {
    // The test applies only when /dev/cpu/0/msr is absent. Reading MSR 0x1B must then fail, and
    // the start-up notes must carry the exact load hint.
    if (access("/dev/cpu/0/msr", F_OK) == 0) GTEST_SKIP() << "the msr driver is loaded here";
    std::vector<uint8_t> apicBase = Words({0x1B, 0}, 16);
    EXPECT_NE(Ask(PELMIX_IOCTL_READ_MSR, apicBase), PELMIX_SUCCESS);
    std::string said;
    for (const std::string& note : report.notes) said += note + "\n";
    EXPECT_NE(said.find("msr driver is not loaded (load it as root: modprobe msr)"), std::string::npos) << said;
}

TEST_F(HostGlue, WhatTheKernelRefusesIsNamedOnce) {
    std::string said;
    for (const std::string& note : report.notes) said += note + "\n";
    // The /dev/mem note must appear exactly when this open fails. The descriptor stays open until
    // the process exits.
    const bool devMem = open("/dev/mem", O_RDWR | O_CLOEXEC) >= 0;  // closed with the process
    EXPECT_EQ(said.find("HPET, MP table, local APIC timer and MCHBAR (/dev/mem: ") == std::string::npos, devMem) << said;
    // Every note is one line.
    for (const std::string& note : report.notes) EXPECT_EQ(note.find('\n'), std::string::npos) << note;
}

// The thread's CPU affinity must be the same after a request as before it.
TEST_F(HostGlue, ARequestKeepsItsThreadOnOneProcessorAndGivesItBack) {
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof(before), &before), 0);
    std::vector<uint8_t> version = Words({0}, 8);
    ASSERT_EQ(Ask(PELMIX_IOCTL_DRIVER_VERSION, version), PELMIX_SUCCESS);
    cpu_set_t after;
    ASSERT_EQ(sched_getaffinity(0, sizeof(after), &after), 0);
    EXPECT_TRUE(CPU_EQUAL(&before, &after));
}

// A non-root caller must be refused outright. As root, a forked child drops to uid and gid 65534,
// setting gid first because after setuid it could no longer change it. The child exits 0 when
// Start refuses with "root only", 1 otherwise, and 2 if it could not drop privileges. The fork
// gives Start a separate process, so the suite's state is not changed.
TEST(HostGlueStart, IsRootOnly) {
    if (geteuid() != 0) {
        EXPECT_FALSE(pelmix_host::Start().started);
        return;
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        const pelmix_host::StartReport report = pelmix_host::Start();
        _exit(!report.started && report.refusal.find("root only") != std::string::npos ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
