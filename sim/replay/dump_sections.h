// The readers of the dump's sections, one per section, in report order. Each takes the lines
// of its section from the cursor (up to the next section title) into the dump.
#pragma once

#include "sim/replay/dump_cursor.h"
#include "sim/replay/register_dump.h"

namespace replay {

void ReadTimerSection(DumpCursor& lines, RegisterDump& dump);
void ReadProcessorSection(DumpCursor& lines, RegisterDump& dump);
void ReadRegisterSection(DumpCursor& lines, RegisterDump& dump);
void ReadPciSection(DumpCursor& lines, RegisterDump& dump);
// The SMN blocks, then what follows them on AMD machines (mailbox replies, PM tables).
void ReadSmnSection(DumpCursor& lines, RegisterDump& dump);

// After the SMN blocks: the lines of "Mailbox dump" after its title, and one PM table after its
// title line (taken already).
void ReadMailboxes(DumpCursor& lines, RegisterDump& dump);
void ReadPmTable(DumpCursor& lines, RegisterDump& dump, const std::string& title);

// The column header of the hex grids: "0 1 2 ... F".
bool IsGridHeader(const std::string& line);

}  // namespace replay
