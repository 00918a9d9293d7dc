// The AMD sections of the register dump, as pieces the AMD model hands its data to: the SMN
// register blocks, the SMU mailbox replies and the SMU power-management tables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ardentis {

class DumpBuffer;

// One block of system-management registers: "SMN on PCI vendor:device" and a hex grid with the
// SMN address of every 16-byte row.
void WriteSmnBlock(DumpBuffer& out, uint32_t pciIdentification, uint32_t base, const uint8_t* data,
                   uint32_t size);

// The mailbox replies of one package, each record as its own text.
struct PackageMailboxes {
    int package = 0;  // location package number of the package's first thread
    std::vector<std::string> records;
};
// "Mailbox dump" with every package's replies; nothing when no package has a record.
void WriteMailboxSection(DumpBuffer& out, const std::vector<PackageMailboxes>& packages);

// The power-management tables of the Zen packages, one list of table texts per package.
void WritePmTables(DumpBuffer& out, const std::vector<std::vector<std::string>>& tablesPerPackage);

}  // namespace ardentis
