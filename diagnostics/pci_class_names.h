// Names of PCI functions by class code, sub-class and programming interface.
#pragma once

#include <cstdint>

namespace ardentis {

// The fixed text naming the combination; "Unknown" for a combination the table does not list.
// The returned text is static and never freed.
const char* PciClassName(uint32_t classCode, uint32_t subClassCode, uint32_t progInterface);

}  // namespace ardentis
