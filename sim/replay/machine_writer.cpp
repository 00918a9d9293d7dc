/*
 * Builds the whole machine description as text. It estimates the clocks once, writes heading
 * comments and the name, description and processor lines, then calls the section writers in fixed
 * order: CPUID, MSRs, platform, devices and SMU. The MSR and platform writers share the same clock
 * estimate. The helpers defined here, for APIC IDs, the feature bit, the vendor and PCI images,
 * all read only the dump.
 */
#include "sim/replay/machine_writer.h"

#include <sstream>

#include "sim/replay/machine_lines.h"
#include "sim/replay/machine_sections.h"

namespace replay {

namespace {

constexpr uint32_t kLeafFeatures = 0x1;
    // The initial APIC ID sits in bits 31:24 of leaf 1 EBX.
    constexpr unsigned kFeaturesEbxApicIdShift = 24;
constexpr uint32_t kLeafTopology = 0xB;
constexpr double kDefaultLoadPercent = 10;

// One line of text for a comment or a quoted description.
std::string OneLine(std::string text) {
    for (char& c : text) {
        // Newlines, quotes, backslashes and '#' become blanks, so text can sit inside a one-line
        // comment or a quoted value.
        if (c == '\n' || c == '\r' || c == '"' || c == '\\' || c == '#') c = ' ';
    }
    return text;
}

std::string Identity(const RegisterDump& dump) {
    if (dump.packages.empty()) return "an unnamed processor";
    const DumpPackage& p = dump.packages.front();
    // Prefers the name string, then the model, then a placeholder, and appends the code name when
    // there is one.
    std::string text = !p.nameString.empty() ? p.nameString : !p.model.empty() ? p.model : "an unnamed processor";
    if (!p.codeName.empty()) text += " (" + p.codeName + ")";
    return OneLine(text);
}

// "1 package", "8 cores".
std::string Count(int count, const std::string& thing) {
    return std::to_string(count) + ' ' + thing + (count == 1 ? "" : "s");
}

void WriteProcessors(std::ostream& out, const RegisterDump& dump) {
    const int count = static_cast<int>(dump.cpus.size());
    out << "\n# " << Count(dump.processors, "package") << ", " << Count(dump.cores, "core") << ", "
        << Count(count, "logical processor") << ", numbered in the dump's order\n"
           "# (package, core, thread): the operating system's numbering is not in the dump.\n";
    // One APIC ID per logical processor, in the dump's order.
    out << "cpus " << count << "\napic-ids";
    for (const DumpThread& cpu : dump.cpus) out << ' ' << CpuidApicId(cpu);
    out << "\n# How busy the processors were is not in the dump either.\nload " << kDefaultLoadPercent << '\n';
}

}  // namespace

uint64_t CpuidApicId(const DumpThread& cpu) {
    const DumpCpuidLeaf* topology = cpu.Leaf(kLeafTopology);
    // An all-zero record falls through to leaf 1, and then to the dump's own APIC ID.
    if (topology != nullptr && !topology->records.empty() && !topology->records[0].IsZero())
        return topology->records[0].edx;
    const DumpCpuidLeaf* features = cpu.Leaf(kLeafFeatures);
    if (features != nullptr && !features->records.empty() && !features->records[0].IsZero())
        return features->records[0].ebx >> kFeaturesEbxApicIdShift;
    return cpu.apicId;
}

bool HasFeature(const RegisterDump& dump, unsigned edxBit) {
    if (dump.cpus.empty()) return false;
    const DumpCpuidLeaf* features = dump.cpus.front().Leaf(kLeafFeatures);
    // The shift happens before the mask, so this tests bit edxBit of leaf 1 EDX.
    return features != nullptr && !features->records.empty() && (features->records[0].edx >> edxBit & 1) != 0;
}

std::string VendorOf(const RegisterDump& dump) {
    const DumpCpuidLeaf* leaf0 = dump.cpus.empty() ? nullptr : dump.cpus.front().Leaf(0);
    if (leaf0 == nullptr || leaf0->records.empty()) return "";
    std::string vendor;
    // The vendor text comes from EBX, EDX, ECX in that order, four bytes each, lowest byte first.
    for (const uint32_t reg : {leaf0->records[0].ebx, leaf0->records[0].edx, leaf0->records[0].ecx}) {
        for (int byte = 0; byte < 4; ++byte) vendor += static_cast<char>(reg >> (8 * byte));
    }
    return vendor;
}

bool HasPciImages(const RegisterDump& dump) {
    for (const DumpPciFunction& f : dump.pci) {
        for (const uint8_t byte : f.config) {
            if (byte != 0) return true;
        }
    }
    return false;
}

std::string WriteMachine(const RegisterDump& dump, const std::string& source) {
    // Computed once, because both the MSR lines and the platform lines use it.
    const ClockEstimate clocks = EstimateClocks(dump);
    std::ostringstream out;
    out << "# " << Identity(dump) << ", converted by dump2machine from the register dump\n# " << OneLine(source)
        << " (\"" << OneLine(dump.title) << "\").\n";
    out << "name dump-replay\n";
    out << "description \"Register dump of " << Identity(dump) << "\"\n";
    WriteProcessors(out, dump);
    WriteCpuidLines(out, dump);
    WriteMsrLines(out, dump, clocks);
    WritePlatformLines(out, dump, clocks);
    WriteDeviceLines(out, dump);
    WriteSmuLines(out, dump);
    return out.str();
}

}  // namespace replay
