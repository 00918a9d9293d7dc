// The start-up step that writes the register dump to "./Ardentis-Dump.txt" and reports it.
#pragma once

#include <ostream>

// The title of the register dump, at start-up and with --dump.
extern const char* const kRegisterDumpTitle;

// Prints "Creating register dump... " and then "OK", or "Failed" when the report could not be
// written (no hardware model, or a file that cannot be opened). Start-up goes on either way.
// true when the report was written.
bool CreateStartupDump(std::ostream& console);
