// One line of the device description file "pcidevs.txt", taken apart.
//
// Line format (ids hexadecimal, at most 16 bits each):
//   VVVV=Vendor name                       a vendor; the device lines below belong to it
//   VVVV:DDDD=Device name                  a device of the current vendor
//   VVVV:DDDD:RR=Name                      ... of revision RR only (exactly two digits)
//   VVVV:DDDD:SSSS:ssss=Name               ... with subsystem vendor SSSS and subsystem device ssss
//   VVVV:DDDD:SSSS:ssss:RR=Name            ... both
//   VVVV:DDDD...==suffix                   the last plain device text followed by "suffix"
//   ; comment
// Lines starting with '=', ';', tab or a line end, and lines without a value, are ignored.
#pragma once

#include <cstdint>
#include <string_view>

namespace ardentis {

enum class DescriptionLineKind {
    Ignored,         // comment, blank or malformed line without a vendor-line shape
    Vendor,          // id = vendor ID (never 0)
    RejectedVendor,  // shaped like a vendor line but unusable: id 0, bad or oversized hex, no value
    Device,          // id = device ID
    RejectedDevice,  // shaped like a device line but with bad, missing or extra key fields
};

struct DescriptionLine {
    DescriptionLineKind kind = DescriptionLineKind::Ignored;
    uint32_t id = 0;
    uint32_t revision = 0;   // 0 = any revision
    uint32_t subsystem = 0;  // subsystem device ID << 16 | subsystem vendor ID; 0 = any
    bool continuation = false;  // the value began with '=': text continues the last plain device text
    std::string_view text;      // the value, without the continuation '='; never empty unless continuation
};

// line holds one line of the file without its line end.
DescriptionLine ParseDescriptionLine(std::string_view line);

}  // namespace ardentis
