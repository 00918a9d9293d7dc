// Reads the device description file ("pcidevs.txt", line format in description_line.h) into a
// vendor list. The file is outside input: every line that does not fit the format is skipped on
// its own, and the lines after it are read as usual.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

#include "diagnostics/device_description.h"

namespace ardentis {

// Longest line kept, its line end included; a longer line is skipped whole.
inline constexpr size_t kMaxDescriptionLineBytes = 1024;

// Appends the vendors of file to vendors (which takes ownership), each with its devices, in
// file order. Device lines before the first vendor line, or after a vendor line that was
// rejected, belong to no vendor and are skipped.
void ReadDescriptions(std::FILE* file, CDynamicList<CVendorDescription>& vendors);
// The same for only the vendors whose ID vendorIds holds. The lines of the other vendors are
// read all the same and kept nowhere: the list holds exactly the entries of those vendors that
// reading the whole file would give (a continuation may follow another vendor's device text).
void ReadDescriptions(std::FILE* file, CDynamicList<CVendorDescription>& vendors,
                      const std::set<uint32_t>& vendorIds);

// Opens path for reading and reads it; false (nothing added) when it cannot be opened.
bool LoadDescriptionFile(const std::string& path, CDynamicList<CVendorDescription>& vendors);
// The same for only the vendors whose ID vendorIds holds.
bool LoadDescriptionFile(const std::string& path, CDynamicList<CVendorDescription>& vendors,
                         const std::set<uint32_t>& vendorIds);

}  // namespace ardentis
