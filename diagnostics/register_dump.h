// The register dump: a plain-text report of everything the program can read about the
// machine's processors and PCI devices, written once at start-up for users to send in.
#pragma once

#include <cstdio>
#include <string>

// WriteRegisterDump results besides 0 (written) and error numbers.
inline constexpr int kDumpNoModel = -1;     // no hardware model: nothing written
inline constexpr int kDumpIncomplete = -2;  // written, but a section could not be read

// Writes the report to path under title, whole or not at all (platform/replace_file.h: a file
// there stays as it was when anything fails; a symbolic link there is never written through).
// 0 when written; -1 when no hardware model could be initialised (no file is touched); an error
// number (a positive value) when the file cannot be written, with the one-line reason in
// *reason when given; kDumpIncomplete (with the missing section in *reason) when a section
// could not be read, the rest being written. Uses the vendor system when it is initialised, otherwise the generic
// system, which it initialises when needed and which then lives on.
int WriteRegisterDump(const std::string& path, const std::string& title, std::string* reason = nullptr);

// The same report into an open stream (left open, flushed); 0 when written, -1 without a
// hardware model, kDumpIncomplete when a section could not be read, the error number when the
// stream fails.
int WriteRegisterDump(FILE* file, const std::string& title);
