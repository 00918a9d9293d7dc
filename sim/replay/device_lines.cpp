// PCI functions with their configuration images; AMD host bridges become root complexes.
#include <cstdio>
#include <iterator>
#include <map>

#include "sim/replay/machine_lines.h"
#include "sim/replay/machine_sections.h"

namespace replay {

namespace {

constexpr size_t kRowBytes = 16;
constexpr size_t kLegacyConfigSize = 256;

// AMD root complexes carry the SMN index/data pairs of their node; the data-fabric functions
// of node N (00:18h+N.0) name the bus of its root complex in F0x84.
constexpr char kAmdProcessorVendor[] = "AuthenticAMD";
constexpr uint32_t kAmdPciVendor = 0x1022;
constexpr uint32_t kHostBridgeClass = 0x060000;  // class, sub-class, interface at 0x09..0x0B
constexpr uint32_t kDataFabricFirstDevice = 0x18, kDataFabricLastDevice = 0x1F;
constexpr size_t kDataFabricRootBus = 0x84;

bool RowIsZero(const std::vector<uint8_t>& bytes, size_t at) {
    for (size_t i = at; i < at + kRowBytes && i < bytes.size(); ++i) {
        if (bytes[i] != 0) return false;
    }
    return true;
}

std::string Address(const DumpPciFunction& f) {
    char text[16];
    std::snprintf(text, sizeof text, "%02X:%02X.%X", f.bus & 0xFF, f.device & 0x1F, f.function & 7);
    return text;
}

// A row of four dwords from at, as "pci-dword" or "smn" values.
std::string RowDwords(const std::vector<uint8_t>& bytes, size_t at) {
    std::string text;
    for (size_t i = at; i < at + kRowBytes && i < bytes.size(); i += 4) text += ' ' + Hex(DwordAt(bytes, i), 8);
    return text;
}

bool IsAmdRootComplex(const DumpPciFunction& f) {
    return f.device == 0 && f.function == 0 && (DwordAt(f.config, 0) & 0xFFFF) == kAmdPciVendor &&
           DwordAt(f.config, 8) >> 8 == kHostBridgeClass && f.config.size() == kLegacyConfigSize;
}

// A root complex the data fabric does not name belongs to the node of the nearest root bus
// below it, as a socket's root complexes take consecutive bus ranges.
uint32_t NodeOf(const std::map<uint32_t, uint32_t>& nodes, uint32_t bus) {
    auto above = nodes.upper_bound(bus);
    return above == nodes.begin() ? 0 : std::prev(above)->second;
}

void WriteFunctionLine(std::ostream& out, const DumpPciFunction& f, bool rootComplex,
                       const std::map<uint32_t, uint32_t>& nodes) {
    const std::string ids = Hex(DwordAt(f.config, 0) & 0xFFFF, 4).substr(2) + ':' + Hex(DwordAt(f.config, 0) >> 16, 4).substr(2);
    if (rootComplex) {
        char bus[4];
        std::snprintf(bus, sizeof bus, "%02X", f.bus & 0xFF);
        out << "root-complex " << bus << ' ' << ids << " node=" << NodeOf(nodes, f.bus)
            << "  # with the SMN index/data pairs of its node\n";
        return;
    }
    out << "pci " << Address(f) << ' ' << ids << (f.config.size() > kLegacyConfigSize ? " extended" : "") << '\n';
}

void WritePci(std::ostream& out, const RegisterDump& dump) {
    if (dump.pci.empty()) return;
    out << "\n# PCI functions with their configuration images (rows of zeros left out; the first row\n"
           "# always, as it replaces the defaults of the pci line).\n";
    const bool amd = VendorOf(dump) == kAmdProcessorVendor;
    const std::map<uint32_t, uint32_t> nodes = NodesByRootBus(dump);
    for (const DumpPciFunction& f : dump.pci) {
        const std::string address = Address(f);
        WriteFunctionLine(out, f, amd && IsAmdRootComplex(f), nodes);
        for (size_t at = 0; at < f.config.size(); at += kRowBytes) {
            if (at == 0 || !RowIsZero(f.config, at))
                out << "pci-dword " << address << ' ' << Hex(at, 3) << RowDwords(f.config, at) << '\n';
        }
    }
}

}  // namespace

std::map<uint32_t, uint32_t> NodesByRootBus(const RegisterDump& dump) {
    std::map<uint32_t, uint32_t> nodes;
    for (const DumpPciFunction& f : dump.pci) {
        if (f.bus == 0 && f.device >= kDataFabricFirstDevice && f.device <= kDataFabricLastDevice && f.function == 0 &&
            (DwordAt(f.config, 0) & 0xFFFF) == kAmdPciVendor && f.config.size() > kDataFabricRootBus)
            nodes.emplace(DwordAt(f.config, kDataFabricRootBus) & 0xFF, f.device - kDataFabricFirstDevice);
    }
    return nodes;
}

void WriteDeviceLines(std::ostream& out, const RegisterDump& dump) {
    WritePci(out, dump);
}

}  // namespace replay
