// A register dump ("Ardentis-Dump.txt") as data: what the program wrote about the machine it
// ran on, section by section, in the order the report lists it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace replay {

// "Timer information": the frequencies of the reference timers that calibrated, in MHz.
struct DumpTimers {
    std::optional<double> ctlMhz, hpetMhz, pmMhz;
};

// One package of "Processor information". Texts are as printed; numbers absent when the
// package had no such line.
struct DumpPackage {
    int package = 0;
    std::optional<int> cores, threads;  // "Cores: N (Max M)", "Threads: N (Max M)": the first N
    std::string model, codeName, nameString, platform, signature, revision;
    std::optional<double> processNodeNm;
    std::optional<double> speedMhz, busMhz, ratio;  // "Processor speed: F (B x R)"
    std::optional<double> measuredBusMhz, measuredApicMhz;
    std::optional<double> tdpWatts;
};

struct DumpCpuidRecord {
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
    bool IsZero() const { return (eax | ebx | ecx | edx) == 0; }
};

// One leaf with its cached sub-leaves in reading order.
struct DumpCpuidLeaf {
    uint32_t leaf = 0;
    std::vector<DumpCpuidRecord> records;
};

struct DumpMsr {
    uint32_t index = 0;
    uint64_t value = 0;
};

// One logical processor of "Register information", in report order.
struct DumpThread {
    int line = 0;  // of its "APIC ID" line
    uint64_t apicId = 0;
    int package = 0, core = 0, thread = 0;
    std::vector<DumpCpuidLeaf> cpuid;  // ascending leaves, rows of zeros included
    std::vector<DumpMsr> msrs;         // ascending indexes

    const DumpCpuidLeaf* Leaf(uint32_t leaf) const;
    const DumpMsr* Msr(uint32_t index) const;
};

// One function of "PCI Register dump".
struct DumpPciFunction {
    int line = 0;  // of its "Bus #" line
    uint32_t bus = 0, device = 0, function = 0;
    uint32_t vendorId = 0, deviceId = 0;
    std::vector<uint8_t> config;  // 256 or 4096 bytes, zero where the grid collapsed rows
};

// One block of "SMN Register dump" (AMD): bytes from an SMN base address, read through the
// function with the given vendor and device ID.
struct DumpSmnBlock {
    int line = 0;
    uint32_t vendorId = 0, deviceId = 0;
    uint32_t base = 0;
    std::vector<uint8_t> bytes;
};

// One SMU mailbox reply of "Mailbox dump" (AMD): the message, what the program sent and what
// came back, and the SMN addresses of the mailbox's command, response and argument registers.
struct DumpMailboxRecord {
    int line = 0;
    int package = 0;  // of the "Mailbox on Package N" line above it
    uint32_t message = 0;
    uint32_t output[6] = {}, input[6] = {};
    uint32_t cmd = 0, rsp = 0, args = 0;
};

// One SMU power-management table (AMD): "AMD PM Table on Bus B Index I Version 0xV Length L"
// and its entries, each the float the report printed.
struct DumpPmTable {
    int line = 0;
    uint32_t bus = 0, index = 0, version = 0;
    std::vector<float> entries;
};

struct RegisterDump {
    std::string title;
    int processors = 0, cores = 0, threads = 0;
    DumpTimers timers;
    std::vector<DumpPackage> packages;
    std::vector<DumpThread> cpus;
    std::vector<DumpPciFunction> pci;
    std::vector<DumpSmnBlock> smn;
    std::vector<DumpMailboxRecord> mailboxes;  // in report order
    std::vector<DumpPmTable> pmTables;
};

}  // namespace replay
