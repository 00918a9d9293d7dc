// The local APIC, the reference timers the dump lists, and the firmware tables. A dump does not
// hold ACPI tables or the MP table: the machine gets the ones such a machine has, built from
// what the dump does say, with the choices stated in comments.
#include <algorithm>
#include <cmath>
#include <sstream>

#include "sim/replay/machine_lines.h"
#include "sim/replay/machine_sections.h"

namespace replay {

namespace {

constexpr uint32_t kLeafFeatures = 0x1;
constexpr uint32_t kLeafX2ApicTopology = 0xB;
constexpr uint32_t kIntelFirstCpuidTopology = 0x6E0;
constexpr uint32_t kIntelEarlyPentium4First = 0xF00;
constexpr uint32_t kIntelEarlyPentium4Last = 0xF3F;
constexpr uint32_t kAmdFirstNodeFamily = 0xF;
constexpr uint32_t kMsrApicBase = 0x1B;
    constexpr uint64_t kApicBaseAddressMask = 0x0000FFFFFFFFF000ull;
    constexpr uint64_t kApicBaseX2Apic = 1ull << 10;
constexpr uint64_t kDefaultApicBase = 0xFEE00000;

constexpr uint32_t kDefaultPmTimerPort = 0x408;
constexpr uint64_t kDefaultHpetBase = 0xFED00000;
constexpr uint64_t kDefaultEcamBase = 0xE0000000;
constexpr uint64_t kDefaultIoApicAddress = 0xFEC00000;
constexpr uint64_t kMaxMpApicId = 0xFE;  // the MP table has one byte per APIC ID, 0xFF is broadcast

// HPET clocks of common chipsets: a dump shows their frequency to 1 kHz.
constexpr uint32_t kHpetPeriodsFs[] = {
    69841279,  // 14.31818 MHz
    41666667,  // 24 MHz
    52083333,  // 19.2 MHz
    40000000,  // 25 MHz
};

std::string Mhz(double hz) {
    std::ostringstream text;
    text.precision(6);
    text << hz / 1e6;
    return text.str();
}

// The HPET's period register holds at most 100 ns.
constexpr double kLongestHpetPeriodFs = 100e6;

uint32_t HpetPeriodFs(double mhz) {
    for (const uint32_t period : kHpetPeriodsFs) {
        if (std::fabs(1e9 / period - mhz) < 0.0005) return period;
    }
    return static_cast<uint32_t>(std::clamp(std::round(1e9 / mhz), 1.0, kLongestHpetPeriodFs));
}

// The program reads the APIC base MSR and measures the APIC timer; a machine without a local
// APIC leaves both out of the dump.
bool HasLocalApic(const RegisterDump& dump) {
    for (const DumpThread& cpu : dump.cpus) {
        if (cpu.Msr(kMsrApicBase) != nullptr) return true;
    }
    return !dump.packages.empty() && dump.packages.front().measuredApicMhz.value_or(0) > 0;
}

void WriteApic(std::ostream& out, const RegisterDump& dump, const ClockEstimate& clocks) {
    if (!HasLocalApic(dump)) {
        out << "\n# No local APIC: the dump has neither its base MSR nor a measured APIC clock.\n";
        return;
    }
    const DumpMsr* base = dump.cpus.front().Msr(kMsrApicBase);
    const uint64_t address = base ? base->value & kApicBaseAddressMask : kDefaultApicBase;
    const bool x2apic = base && (base->value & kApicBaseX2Apic) != 0;
    out << "\n# Local APIC timer at " << Mhz(clocks.apicHz.value) << " MHz (from " << clocks.apicHz.source << ").\n";
    out << "apic base=" << Hex(address) << " bus-mhz=" << Mhz(clocks.apicHz.value) << " x2apic=" << (x2apic ? "on" : "off")
        << '\n';
}

void WriteTimers(std::ostream& out, const RegisterDump& dump) {
    out << "\n# The timers the dump lists, at the standard addresses (the dump does not give them).\n";
    if (dump.timers.pmMhz) out << "pm-timer port=" << Hex(kDefaultPmTimerPort) << '\n';
    if (dump.timers.hpetMhz && *dump.timers.hpetMhz > 0)
        out << "hpet base=" << Hex(kDefaultHpetBase) << " period-fs=" << HpetPeriodFs(*dump.timers.hpetMhz) << '\n';
}

void WriteAcpi(std::ostream& out, const RegisterDump& dump) {
    out << "\n# ACPI tables are not in a dump: a FADT";
    if (dump.timers.pmMhz) out << " naming the PM timer";
    if (dump.timers.hpetMhz) out << ", an HPET table";
    const bool ecam = HasPciImages(dump);
    if (ecam) out << " and an MCFG table over all buses, so that configuration space reads as dumped";
    out << ".\n";
    if (!ecam && !dump.pci.empty())
        out << "# The dump shows no configuration space: the machine had no MCFG table, and has none here.\n";
    out << "acpi FACP\n";
    if (dump.timers.hpetMhz) out << "acpi HPET\n";
    if (ecam) out << "acpi MCFG " << Hex(kDefaultEcamBase) << "/0/0-255\n";
}

// How APIC IDs split into package, core and thread: the fewest bits that agree with every
// dumped processor's place.
struct ApicLayout {
    uint64_t threadMask = 0;
    unsigned packageShift = 0;
};

ApicLayout LayoutOf(const RegisterDump& dump) {
    ApicLayout layout;
    auto fits = [&](auto&& agrees) {
        for (const DumpThread& cpu : dump.cpus) {
            if (!agrees(cpu)) return false;
        }
        return true;
    };
    unsigned bits = 0;
    while (bits < 32 && !fits([&](const DumpThread& c) { return (c.apicId & ((1ull << bits) - 1)) == uint64_t(c.thread); }))
        ++bits;
    layout.threadMask = (1ull << bits) - 1;
    while (layout.packageShift < 63 &&
           !fits([&](const DumpThread& c) { return (c.apicId >> layout.packageShift) == uint64_t(c.package); }))
        ++layout.packageShift;
    return layout;
}

// The cores of the first package the topology counts when it reads these APIC IDs.
int CoresInFirstPackage(const std::vector<uint64_t>& ids, const ApicLayout& layout) {
    int cores = 0;
    for (const uint64_t id : ids) {
        if ((id >> layout.packageShift) == (ids.front() >> layout.packageShift) && (id & layout.threadMask) == 0) ++cores;
    }
    return cores;
}

// Whether the program's topology took the APIC IDs from the MP table (VIA, AMD before family
// 0Fh, Intel before the Core processors and the first Pentium 4s), so that the cores it counted
// in the first package tell whether there was a table.
bool TopologyReadsMpTable(const RegisterDump& dump) {
    const std::string vendor = VendorOf(dump);
    const DumpCpuidLeaf* leaf1 = dump.cpus.empty() ? nullptr : dump.cpus.front().Leaf(kLeafFeatures);
    const uint32_t signature = leaf1 != nullptr && !leaf1->records.empty() ? leaf1->records[0].eax : 0;
    if (vendor == "CentaurHauls") return true;
    if (vendor == "AuthenticAMD") return ((signature >> 8) & 0xF) < kAmdFirstNodeFamily;
    return signature < kIntelFirstCpuidTopology ||
           (signature >= kIntelEarlyPentium4First && signature <= kIntelEarlyPentium4Last);
}

// That topology takes APIC IDs from the MP table, or the processor number where there is none;
// the cores it then counts in the first package are in the dump. The table is left out when the
// dumped count says there was none, and where the dump cannot tell, on machines with the x2APIC
// topology leaf, whose firmware describes the processors in ACPI alone.
bool DumpShowsNoMpTable(const RegisterDump& dump) {
    if (!TopologyReadsMpTable(dump)) {
        const DumpCpuidLeaf* topology = dump.cpus.empty() ? nullptr : dump.cpus.front().Leaf(kLeafX2ApicTopology);
        return topology != nullptr && !topology->records.empty() && topology->records[0].ebx != 0;
    }
    if (dump.packages.empty() || !dump.packages.front().cores) return false;
    std::vector<uint64_t> dumped, numbers;
    for (size_t i = 0; i < dump.cpus.size(); ++i) {
        dumped.push_back(dump.cpus[i].apicId);
        numbers.push_back(i);
    }
    const ApicLayout layout = LayoutOf(dump);
    const int cores = *dump.packages.front().cores;
    return CoresInFirstPackage(numbers, layout) == cores && CoresInFirstPackage(dumped, layout) != cores;
}

// One enabled processor entry per logical processor with the APIC IDs the program found, as
// BIOSes that have an MP table build it: the topology reads the same IDs from it.
void WriteMpTable(std::ostream& out, const RegisterDump& dump) {
    uint64_t highest = 0;
    for (const DumpThread& cpu : dump.cpus) highest = std::max(highest, cpu.apicId);
    if (highest >= kMaxMpApicId) {
        out << "\n# No MP table: APIC IDs above 253 do not fit in one.\n";
        return;
    }
    if (DumpShowsNoMpTable(dump)) {
        out << (TopologyReadsMpTable(dump)
                    ? "\n# No MP table: the cores the dump counts in the first package are those of processor\n"
                      "# numbers taken for APIC IDs, as where the firmware has none.\n"
                    : "\n# No MP table: processors with the x2APIC topology leaf are described in ACPI alone.\n");
        return;
    }
    uint32_t signature = 0, features = 0;
    const DumpCpuidLeaf* leaf1 = dump.cpus.front().Leaf(kLeafFeatures);
    if (leaf1 != nullptr && !leaf1->records.empty()) {
        signature = leaf1->records[0].eax;
        features = leaf1->records[0].edx;
    }
    out << "\n# The MP table is not in a dump: one enabled entry per logical processor with the dumped\n"
           "# APIC IDs, a PCI and an ISA bus and an I/O APIC.\n";
    out << "mp-table fps=f-segment oem=REPLAY product=DUMP\n";
    for (size_t i = 0; i < dump.cpus.size(); ++i) {
        out << "mp-cpu apic-id=" << dump.cpus[i].apicId << " flags=enabled" << (i == 0 ? ",bsp" : "")
            << " signature=" << Hex(signature) << " features=" << Hex(features) << '\n';
    }
    out << "mp-bus id=0 type=PCI\nmp-bus id=1 type=ISA\n";
    out << "mp-ioapic id=" << highest + 1 << " address=" << Hex(kDefaultIoApicAddress) << '\n';
}

}  // namespace

void WritePlatformLines(std::ostream& out, const RegisterDump& dump, const ClockEstimate& clocks) {
    WriteApic(out, dump, clocks);
    WriteTimers(out, dump);
    WriteAcpi(out, dump);
    WriteMpTable(out, dump);
}

}  // namespace replay
