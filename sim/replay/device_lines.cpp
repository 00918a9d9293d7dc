// PCI functions with their configuration images, the SMN blocks, and the AMD sections that
// are not converted yet.
#include <cstdio>

#include "sim/replay/machine_lines.h"
#include "sim/replay/machine_sections.h"

namespace replay {

namespace {

constexpr size_t kRowBytes = 16;
constexpr size_t kLegacyConfigSize = 256;

uint32_t Dword(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4 && at + i < bytes.size(); ++i) value |= uint32_t{bytes[at + i]} << (8 * i);
    return value;
}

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
    for (size_t i = at; i < at + kRowBytes && i < bytes.size(); i += 4) text += ' ' + Hex(Dword(bytes, i), 8);
    return text;
}

void WritePci(std::ostream& out, const RegisterDump& dump) {
    if (dump.pci.empty()) return;
    out << "\n# PCI functions with their configuration images (rows of zeros left out; the first row\n"
           "# always, as it replaces the defaults of the pci line).\n";
    for (const DumpPciFunction& f : dump.pci) {
        const std::string address = Address(f);
        out << "pci " << address << ' ' << Hex(Dword(f.config, 0) & 0xFFFF, 4).substr(2) << ':'
            << Hex(Dword(f.config, 0) >> 16, 4).substr(2) << (f.config.size() > kLegacyConfigSize ? " extended" : "")
            << '\n';
        for (size_t at = 0; at < f.config.size(); at += kRowBytes) {
            if (at == 0 || !RowIsZero(f.config, at))
                out << "pci-dword " << address << ' ' << Hex(at, 3) << RowDwords(f.config, at) << '\n';
        }
    }
}

void WriteSmn(std::ostream& out, const RegisterDump& dump) {
    if (dump.smn.empty()) return;
    out << "\n# SMN blocks as dumped.\n";
    for (const DumpSmnBlock& block : dump.smn) {
        out << "# read through PCI " << Hex(block.vendorId, 4) << ':' << Hex(block.deviceId, 4) << '\n';
        for (size_t at = 0; at < block.bytes.size(); at += kRowBytes)
            out << "smn " << Hex(block.base + at, 8) << RowDwords(block.bytes, at) << '\n';
    }
}

void WriteUnconverted(std::ostream& out, const RegisterDump& dump) {
    for (const DumpUnconverted& text : dump.unconverted) {
        out << "# Not converted yet: " << text.title << " (dump lines " << text.firstLine << " to " << text.lastLine
            << ").\n";
    }
}

}  // namespace

void WriteDeviceLines(std::ostream& out, const RegisterDump& dump) {
    WritePci(out, dump);
    WriteSmn(out, dump);
    WriteUnconverted(out, dump);
}

}  // namespace replay
