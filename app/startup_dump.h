// The start-up step that writes the register dump to "./Ardentis-Dump.txt" and reports it.
#pragma once

#include <ostream>
#include <string>

// The title of the register dump, at start-up and with --dump.
extern const char* const kRegisterDumpTitle;

// Prints "Creating register dump... " and then "OK", or "Failed" when the report could not be
// written whole (no hardware model, a file that cannot be written, a section that could not be
// read), with the reason on the next line on standard error. Start-up goes on either way.
// true when the report was written.
bool CreateStartupDump(std::ostream& console);

// The line (without "ardentis: ") for a WriteRegisterDump result other than 0 and its reason.
std::string DumpFailureText(int result, const std::string& reason);
