// The sections after the PCI dump. Only AMD packages carry SMN blocks, SMU mailboxes and PM
// tables; on other machines the report ends with the SMN title and an empty table section.
#include "diagnostics/dump_amd.h"

#include "diagnostics/dump_buffer.h"
#include "diagnostics/dump_sections.h"

#include "amd/amd_zen_package.h"
#include "amd/pm_table_info.h"
#include "amd/smn_block.h"
#include "model/cpu_package.h"

namespace ardentis {

namespace {

// Each grid row covers 16 bytes, one for each column heading written above the rows.
constexpr uint32_t kSmnBytesPerRow = 16;
// pciIdentification keeps the vendor in its low 16 bits and the device in its high 16, so
// 0x14501022 prints as 0x1022:0x1450.
constexpr uint32_t kPciVendorMask = 0xFFFF;
constexpr unsigned kPciDeviceShift = 16;

// The package number in the topology record of the package's first thread; 0 without cores.
int FirstLocationPackage(const CpuPackage& package) {
    const auto& cores = package.GetCores();
    // A package without cores, or whose first core has no threads, reports package 0.
    if (cores.empty() || cores.front()->children.empty()) return 0;
    return cores.front()->children.begin()->second->info.location.package;
}

}  // namespace

void WriteSmnBlock(DumpBuffer& out, uint32_t pciIdentification, uint32_t base, const uint8_t* data,
                   uint32_t size) {
    out.PrintAndWrite("\n\nSMN on PCI 0x%04X:0x%04X\n", pciIdentification & kPciVendorMask,
                      pciIdentification >> kPciDeviceShift);
    out.PrintAndWrite("\n\t\t 0   1   2   3   4   5   6   7   8   9   A   B   C   D   E   F");
    for (uint32_t i = 0; i < size; ++i) {
        // A row address precedes every 16th byte: base 0x13B10000 with 40 bytes gives rows at
        // 0x13B10000, 0x13B10010 and 0x13B10020, the last holding 8 bytes. The sum is made in
        // unsigned long to match %lX.
        if (i % kSmnBytesPerRow == 0) out.PrintAndWrite("\n0x%08lX\t", static_cast<unsigned long>(base) + i);
        out.PrintAndWrite("%02X  ", data[i]);
    }
}

void WriteMailboxSection(DumpBuffer& out, const std::vector<PackageMailboxes>& packages) {
    size_t count = 0;
    // Records are counted over all packages first, so the title appears only when something
    // follows it; a package without records still gets its heading when another package has some.
    for (const auto& package : packages) count += package.records.size();
    if (count == 0) return;
    out.PrintAndWrite("\nMailbox dump:\n%s", kDumpDashes);
    for (const auto& package : packages) {
        out.PrintAndWrite("\n\nMailbox on Package %d\n", package.package);
        for (const auto& record : package.records) {
            out.WriteText("\n");
            out.WriteText(record);
        }
    }
}

void WritePmTables(DumpBuffer& out, const std::vector<std::vector<std::string>>& tablesPerPackage) {
    out.WriteText("\n");
    for (const auto& tables : tablesPerPackage) {
        out.WriteText("\n");
        // Table texts go through WriteText, unbounded by the 1000-byte buffer.
        for (const auto& table : tables) out.WriteText(table);
    }
}

void WriteAmdSections(DumpBuffer& out, const PackageList& packages) {
    out.PrintAndWrite("\nSMN Register dump:\n%s", kDumpDashes);
    std::vector<PackageMailboxes> mailboxes;
    std::vector<std::vector<std::string>> tables;
    for (const auto& package : packages) {
        // Packages that are not AMD add nothing to any section.
        const auto* amd = dynamic_cast<const AmdCpuPackage*>(package.get());
        if (amd == nullptr) continue;
        for (const SmnBlock* block : amd->GetSmnBlocks()) {
            // SMN blocks are written as each package is visited, while replies and tables are
            // collected and written after the loop, so every SMN block comes before the mailbox
            // and table sections.
            WriteSmnBlock(out, block->GetDevice().value, block->GetBase(), block->GetData(), block->GetSize());
        }
        // Every AMD package adds an entry here, even one with no replies.
        PackageMailboxes replies{FirstLocationPackage(*package), {}};
        for (const auto* record : amd->GetMailboxData()) replies.records.push_back(record->ToString());
        mailboxes.push_back(std::move(replies));
        // Only Zen packages add a table list, so the table lists can be fewer than the mailbox
        // entries.
        if (const auto* zen = dynamic_cast<const AmdZenPackage*>(amd)) {
            std::vector<std::string> texts;
            for (const auto& table : zen->GetPmTables()) texts.push_back(table->ToString());
            tables.push_back(std::move(texts));
        }
    }
    WriteMailboxSection(out, mailboxes);
    WritePmTables(out, tables);
}

}  // namespace ardentis
