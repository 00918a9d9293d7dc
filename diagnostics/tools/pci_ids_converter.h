// Turns the PCI ID database (the pci.ids text format) into the program's device description
// file "pcidevs.txt" (line format in diagnostics/description_line.h):
//   vendor     "vvvv  Name"              ->  "vvvv=Name"
//   device     "\tdddd  Name"            ->  "vvvv:dddd=Name"
//   subsystem  "\t\tssss tttt  Name"     ->  "vvvv:dddd:ssss:tttt=Name"
// The class section (from a "C " header to the next vendor line) and comments are left out.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

namespace ardentis {

// Converts in to out; returns the number of vendor, device and subsystem lines written.
size_t ConvertPciIds(std::istream& in, std::ostream& out);

// The description value for a database name: surrounding blanks trimmed; a name that begins with
// '=' (which the description file reads as a continuation) gets a blank before it; cut at a
// character boundary to maxBytes. Empty when nothing remains.
std::string DescriptionValue(std::string_view name, size_t maxBytes);

}  // namespace ardentis
