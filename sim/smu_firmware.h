// What the SMU firmware of each AMD processor generation provides: the SMN addresses of its
// mailboxes (RSMU, MP1, HSMP: command, response and the first of six argument registers),
// the messages that report and refresh its power-management (PM) table, and the size and
// per-core layout of the table for each table version.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sim {

struct SmuMailboxAddresses {
    uint32_t cmd = 0, rsp = 0, args = 0;
};

// The PM-table messages of a generation, all on the RSMU mailbox; 0 = the firmware has none.
struct SmuTableMessages {
    uint32_t version = 0;                // args[0] = table version
    uint32_t base = 0;                   // args[0] = low, args[1] = high dword of the base
    uint32_t baseHigh = 0, baseLow = 0;  // two messages: args[0] = high, then low dword
    uint32_t poll = 0;                   // writes a fresh table at the base
    // args[0] naming table 1 and table 2 of the two-message form and of the poll message.
    uint32_t table1Arg = 0, table2Arg = 0;
};

struct SmuGeneration {
    const char* name;  // as machine descriptions give it: "matisse", "raven-ridge", ...
    std::optional<SmuMailboxAddresses> rsmu, mp1, hsmp;
    SmuTableMessages table;
};

// The generation of that name; null when there is none.
const SmuGeneration* FindSmuGeneration(const std::string& name);

// A PM table of one version: its size in bytes, the size of the second table (0 = none),
// and where the per-core arrays are (in floats from the start: power at coresAt, voltage at
// coresAt + coreSlots, temperature at coresAt + 2 * coreSlots; coreSlots 0 = not known).
struct PmTableLayout {
    uint32_t size = 0;
    uint32_t table2Size = 0;
    uint32_t coresAt = 0;
    uint32_t coreSlots = 0;
};

// The layout of a version on a generation; nullopt for a version that generation never
// reports.
std::optional<PmTableLayout> FindPmTableLayout(const std::string& generation, uint32_t version);

}  // namespace sim
