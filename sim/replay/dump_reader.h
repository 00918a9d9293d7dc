// Reads the text of a register dump ("Ardentis-Dump.txt", as the program writes it at start-up)
// back into a RegisterDump.
#pragma once

#include <string>

#include "sim/replay/dump_text.h"
#include "sim/replay/register_dump.h"

namespace replay {

// Throws DumpError naming the first line it cannot use: a text that is not a register dump,
// a dump that ends early, a line that does not parse. Values the dump shows as "<measured>"
// (masked copies) read as absent.
RegisterDump ReadRegisterDump(const std::string& text);

}  // namespace replay
