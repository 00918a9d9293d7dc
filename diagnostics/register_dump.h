// The register dump: a plain-text report of everything the program can read about the
// machine's processors and PCI devices, written once at start-up for users to send in.
#pragma once

#include <cstdio>
#include <string>

// Writes the report to path (created or truncated) under title. 0 when written; -1 when no
// hardware model could be initialised (no file is created); the C library's error number (a
// positive value) when the file cannot be opened. Uses the vendor system when it is initialised,
// otherwise the generic system, which it initialises when needed and which then lives on.
int WriteRegisterDump(const std::string& path, const std::string& title);

// The same report into an open stream (left open, flushed); 0 when written, -1 without a
// hardware model, the error number when the stream fails.
int WriteRegisterDump(FILE* file, const std::string& title);
