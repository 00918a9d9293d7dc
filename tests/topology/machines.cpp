/*
 * Factories for the simulated machines. Each fills a SimulatedMachine with a name, a CPUID table
 * that MachineCpuidAnswer searches by leaf and subleaf, and one SimulatedProcessor per
 * operating-system processor number. MachineCpuidAnswer merges each processor's APIC ID, and for
 * leaf 0x8000001E its amdCoreId and amdNodeId, into the shared table answers. One machine also
 * carries an MP table, for walks that take APIC IDs from it instead of CPUID.
 */
#include "machines.h"

#include "support/mp_table_builder.h"

namespace machines {
namespace {

// Each array holds 12 characters plus the terminating NUL, which matches the const char (&)[13]
// parameter of VendorLeaf.
constexpr char kIntel[] = "GenuineIntel";
constexpr char kAmd[] = "AuthenticAMD";
constexpr char kCentaur[] = "CentaurHauls";
constexpr char kHygon[] = "HygonGenuine";

// Entry for leaf 0x80000000, with highest as the top extended leaf the machine answers.
CpuidEntry ExtendedMax(uint32_t highest) {
    return {0x80000000, 0, highest, 0, 0, 0};
}

// Operating-system numbering as Linux gives it: first threads of all cores, then the second
// threads; apic(core, thread) gives each processor's APIC ID.
template <typename ApicOf>
std::vector<SimulatedProcessor> FirstThreadsFirst(int cores, int threads, ApicOf apic) {
    // The thread loop is outer, so all first threads come before any second thread. With 8 cores,
    // 2 threads and core * 2 + thread, the APIC IDs in processor order are 0, 2, ..., 14 and then
    // 1, 3, ..., 15, so processor 8 has APIC ID 1.
    std::vector<SimulatedProcessor> processors;
    for (int thread = 0; thread < threads; ++thread) {
        for (int core = 0; core < cores; ++core) {
            processors.push_back({apic(core, thread)});
        }
    }
    return processors;
}

}  // namespace

SimulatedMachine IntelCoreI9_9900K() {
    SimulatedMachine m;
    m.name = "Core i9-9900K";
    m.cpuid = {VendorLeaf(0x16, kIntel),
               {0x1, 0, 0x000906ED, 0x00100800, 0x7FFAFBFF, 0xBFEBFBFF},
               {0x4, 0, 0x1C004121, 0x01C0003F, 0x0000003F, 0x00000000},
               {0xB, 0, 0x00000001, 0x00000002, 0x00000100, 0},
               {0xB, 1, 0x00000004, 0x00000010, 0x00000201, 0},
               {0xB, 2, 0x00000000, 0x00000000, 0x00000002, 0},
               ExtendedMax(0x80000008)};
    // APIC IDs pair the two threads of a core, giving 16 processors for 8 cores.
    m.processors = FirstThreadsFirst(8, 2, [](int core, int thread) { return uint32_t(core * 2 + thread); });
    return m;
}

SimulatedMachine IntelCore2QuadQ6600() {
    SimulatedMachine m;
    m.name = "Core 2 Quad Q6600";
    m.cpuid = {VendorLeaf(0xA, kIntel),
               {0x1, 0, 0x000006FB, 0x00040800, 0x0000E3BD, 0xBFEBFBFF},
               {0x4, 0, 0x0C000121, 0x01C0003F, 0x0000003F, 0x00000001},
               ExtendedMax(0x80000008)};
    // Linux numbers the cores of the first die first on this board.
    m.processors = {{0}, {2}, {1}, {3}};
    return m;
}

SimulatedMachine DualIntelXeonE5_2670() {
    SimulatedMachine m;
    m.name = "2 x Xeon E5-2670";
    m.cpuid = {VendorLeaf(0xD, kIntel),
               {0x1, 0, 0x000206D7, 0x00200800, 0x1FBEE3FF, 0xBFEBFBFF},
               {0x4, 0, 0x3C004121, 0x01C0003F, 0x0000003F, 0x00000000},
               {0xB, 0, 0x00000001, 0x00000002, 0x00000100, 0},
               {0xB, 1, 0x00000005, 0x00000010, 0x00000201, 0},
               {0xB, 2, 0x00000000, 0x00000000, 0x00000002, 0},
               ExtendedMax(0x80000008)};
    // Cores 0..7 sit in package 0, cores 8..15 in package 1 (APIC IDs from 32).
    m.processors = FirstThreadsFirst(16, 2, [](int core, int thread) {
        // The first 8 cores get APIC IDs 0..15 and the next 8 start at 32. Core 9, thread 1 gives
        // 1 * 32 + 1 * 2 + 1 = 35, and in processor order that is processor 25, matching its Place
        // row.
        return uint32_t((core / 8) * 32 + (core % 8) * 2 + thread);
    });
    return m;
}

SimulatedMachine AmdRyzen9_3950X() {
    SimulatedMachine m;
    m.name = "Ryzen 9 3950X";
    m.cpuid = {VendorLeaf(0x10, kAmd),
               {0x1, 0, 0x00870F10, 0x00200800, 0x7ED8320B, 0x178BFBFF},
               ExtendedMax(0x80000020),
               {0x80000008, 0, 0x00003030, 0x010EB757, 0x0000701F, 0x00010000},
               {0x8000001E, 0, 0, 0x00000100, 0x00000000, 0}};
    // The same thread pairing as the 16-thread machines, applied to 16 cores.
    m.processors = FirstThreadsFirst(16, 2, [](int core, int thread) { return uint32_t(core * 2 + thread); });
    for (SimulatedProcessor& p : m.processors) {
        // The core ID reported in the low byte of leaf 0x8000001E EBX is the APIC ID without its
        // thread bit. APIC ID 31 gives core 15.
        p.amdCoreId = static_cast<uint8_t>(p.apicId >> 1);
    }
    return m;
}

SimulatedMachine AmdRyzen9_7950X() {
    SimulatedMachine m;
    m.name = "Ryzen 9 7950X";
    m.cpuid = {VendorLeaf(0x10, kAmd),
               {0x1, 0, 0x00A60F12, 0x00200800, 0x7EF8320B, 0x178BFBFF},
               {0xB, 0, 0x00000001, 0x00000002, 0x00000100, 0},
               {0xB, 1, 0x00000007, 0x00000020, 0x00000201, 0},
               {0xB, 2, 0x00000000, 0x00000000, 0x00000002, 0},
               ExtendedMax(0x80000028),
               {0x80000008, 0, 0x00003030, 0x791EF257, 0x0000701F, 0x00010000},
               {0x8000001E, 0, 0, 0x00000100, 0x00000000, 0},
               // Thread, complex (CCX), die (CCD) and socket levels.
               {0x80000026, 0, 0x00000001, 0x00000002, 0x00000100, 0},
               {0x80000026, 1, 0x00000004, 0x00000010, 0x00000201, 0},
               {0x80000026, 2, 0x00000004, 0x00000010, 0x00000302, 0},
               {0x80000026, 3, 0x00000007, 0x00000020, 0x00000403, 0}};
    // The APIC IDs are the same as on the previous machine. The per-processor IDs reach leaves 0xB
    // and 0x80000026 through EDX.
    m.processors = FirstThreadsFirst(16, 2, [](int core, int thread) { return uint32_t(core * 2 + thread); });
    for (SimulatedProcessor& p : m.processors) {
        // The core ID is derived exactly as on the previous machine, APIC ID shifted right by one.
        p.amdCoreId = static_cast<uint8_t>(p.apicId >> 1);
    }
    return m;
}

SimulatedMachine DualPentiumIII() {
    SimulatedMachine m;
    m.name = "2 x Pentium III";
    m.cpuid = {VendorLeaf(0x2, kIntel),
               {0x1, 0, 0x00000686, 0x00000000, 0x00000000, 0x0383F9FF},
               {0x2, 0, 0x03020101, 0x00000000, 0x00000000, 0x0C040882}};
    // Leaf 1 EBX then stays as the table has it for both processors, so from CPUID alone both read
    // APIC ID 0, as the row without the MP table expects.
    m.leaf1HasApicId = false;
    m.processors = {{0}, {1}};
    // The MP table lists two enabled processors, the first flagged as bootstrap, along with two
    // buses, an I/O APIC, and interrupt entries. The expected walk with useMpTable places the
    // second processor, APIC ID 1, in its own package.
    m.mpTable = MpTableBuilder()
                    .Processor(0, ImpsProcessor::kCpuFlagEnabled | ImpsProcessor::kCpuFlagBootstrap, 0x686)
                    .Processor(1, ImpsProcessor::kCpuFlagEnabled, 0x686)
                    .Bus(0, "PCI   ")
                    .Bus(1, "ISA   ")
                    .IoApic(2, 0xFEC00000)
                    .IoInterrupt(1, 1, 1)
                    .LocalInterrupt(3, 0)
                    .LocalInterrupt(1, 1)
                    .Build();
    return m;
}

SimulatedMachine ViaNanoX2() {
    SimulatedMachine m;
    m.name = "VIA Nano X2";
    m.cpuid = {VendorLeaf(0xA, kCentaur),
               {0x1, 0, 0x000006FA, 0x00020800, 0x008863A9, 0xBFC9FBFF},
               {0x4, 0, 0x04000121, 0x01C0003F, 0x0000003F, 0x00000000},
               ExtendedMax(0x80000008)};
    // Two processors on consecutive APIC IDs, 0 and 1.
    m.processors = {{0}, {1}};
    return m;
}

SimulatedMachine HypervisorWithEmptyPackageLevel() {
    SimulatedMachine m;
    m.name = "hypervisor with an empty package level";
    m.cpuid = {VendorLeaf(0xB, kIntel),
               {0x1, 0, 0x000506E3, 0x00020800, 0x7FFAFBFF, 0xBFEBFBFF},
               {0xB, 0, 0x00000001, 0x00000002, 0x00000100, 0},
               {0xB, 1, 0x00000000, 0x00000001, 0x00000201, 0},
               {0xB, 2, 0x00000000, 0x00000000, 0x00000002, 0},
               ExtendedMax(0x80000008)};
    // Two processors whose APIC IDs differ only in the lowest bit, with the CPUID table shared by
    // both.
    m.processors = {{0}, {1}};
    return m;
}

SimulatedMachine IntelPentium4HT() {
    SimulatedMachine m;
    m.name = "Pentium 4 HT (Northwood)";
    m.cpuid = {VendorLeaf(0x2, kIntel), {0x1, 0, 0x00000F29, 0x00020800, 0x00004400, 0xBFEBFBFF}};
    m.processors = {{0}, {1}};
    return m;
}

SimulatedMachine IntelPentiumD950() {
    SimulatedMachine m;
    m.name = "Pentium D 950";
    m.cpuid = {VendorLeaf(0x6, kIntel),
               {0x1, 0, 0x00000F64, 0x00020800, 0x0000E43D, 0xBFEBFBFF},
               {0x4, 0, 0x04000121, 0x01C0003F, 0x0000003F, 0x00000000},
               ExtendedMax(0x80000008)};
    m.processors = {{0}, {1}};
    return m;
}

SimulatedMachine AmdAthlon64X2() {
    SimulatedMachine m;
    m.name = "Athlon 64 X2 4800+";
    m.cpuid = {VendorLeaf(0x1, kAmd),
               {0x1, 0, 0x00040FB2, 0x00020800, 0x00002001, 0x178BFBFF},
               ExtendedMax(0x80000018),
               {0x80000008, 0, 0x00003028, 0, 0x00000001, 0}};
    m.processors = {{0}, {1}};
    return m;
}

SimulatedMachine AmdPhenomIIX6() {
    SimulatedMachine m;
    m.name = "Phenom II X6 1090T";
    m.cpuid = {VendorLeaf(0x6, kAmd),
               {0x1, 0, 0x00100FA0, 0x00060800, 0x00802009, 0x178BFBFF},
               ExtendedMax(0x8000001B),
               {0x80000008, 0, 0x00003030, 0, 0x00003005, 0}};
    m.processors = {{0}, {1}, {2}, {3}, {4}, {5}};
    return m;
}

SimulatedMachine AmdOpteron6174() {
    SimulatedMachine m;
    m.name = "Opteron 6174";
    m.cpuid = {VendorLeaf(0x5, kAmd),
               {0x1, 0, 0x00100F91, 0x000C0800, 0x00802009, 0x178BFBFF},
               ExtendedMax(0x8000001B),
               {0x80000008, 0, 0x00003030, 0, 0x0000400B, 0}};
    // Twelve processors numbered like their APIC IDs, 0 through 11.
    for (uint32_t apic = 0; apic < 12; ++apic) {
        m.processors.push_back({apic});
    }
    return m;
}

SimulatedMachine HygonDhyana() {
    SimulatedMachine m;
    m.name = "Hygon Dhyana";
    m.cpuid = {VendorLeaf(0xD, kHygon),
               {0x1, 0, 0x00900F01, 0x00100800, 0x7ED8320B, 0x178BFBFF},
               ExtendedMax(0x8000001F),
               {0x8000001E, 0, 0, 0x00000100, 0x00000000, 0}};
    // No amdCoreId is assigned here, unlike the two other machines with leaf 0x8000001E. Only the
    // APIC ID varies per processor.
    m.processors = FirstThreadsFirst(8, 2, [](int core, int thread) { return uint32_t(core * 2 + thread); });
    return m;
}

SimulatedMachine ViaNanoPaired() {
    SimulatedMachine m;
    m.name = "VIA Nano with paired APIC IDs";
    m.cpuid = {VendorLeaf(0xA, kCentaur),
               {0x1, 0, 0x000006FC, 0x00040800, 0x008863A9, 0xBFC9FBFF},
               {0x4, 0, 0x0C000121, 0x01C0003F, 0x0000003F, 0x00000000}};
    m.processors = {{0}, {1}, {2}, {3}};
    return m;
}

SimulatedMachine StuckExtendedTopology() {
    SimulatedMachine m;
    m.name = "leaf 0xB level number stuck at 0";
    m.cpuid = {VendorLeaf(0xB, kIntel),
               {0x1, 0, 0x000506E3, 0x00080800, 0x7FFAFBFF, 0xBFEBFBFF},
               {0xB, 0, 0x00000001, 0x00000002, 0x00000100, 0},
               {0xB, 1, 0x00000003, 0x00000008, 0x00000200, 0}};
    // One processor is enough to query the two leaf 0xB subleaves in the table.
    m.processors = {{0}};
    return m;
}

SimulatedMachine Intel486() {
    SimulatedMachine m;
    m.name = "486DX4";
    m.cpuid = {VendorLeaf(0x1, kIntel), {0x1, 0, 0x00000480, 0x00000000, 0x00000000, 0x00000003}};
    m.leaf1HasApicId = false;
    m.processors = {{0}};
    return m;
}

}  // namespace machines
