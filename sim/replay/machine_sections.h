// The parts of a converted machine description, in the order the description lists them.
#pragma once

#include <map>
#include <ostream>
#include <string>

#include "sim/replay/clock_estimate.h"
#include "sim/replay/register_dump.h"

namespace replay {

// CPUID of every logical processor, exactly as dumped.
void WriteCpuidLines(std::ostream& out, const RegisterDump& dump);
// The dumped MSRs: constants, and live registers for the counters that move.
void WriteMsrLines(std::ostream& out, const RegisterDump& dump, const ClockEstimate& clocks);
// Local APIC, timers, ACPI tables and the MP table.
void WritePlatformLines(std::ostream& out, const RegisterDump& dump, const ClockEstimate& clocks);
// PCI functions with their images; AMD host bridges as root complexes.
void WriteDeviceLines(std::ostream& out, const RegisterDump& dump);
// AMD nodes: SMN blocks, SMUs with their mailbox replies, and the memory of their PM tables.
void WriteSmuLines(std::ostream& out, const RegisterDump& dump);

// The APIC ID processor cpu reports through CPUID (leaf 0xB, else leaf 1), else the dump's.
uint64_t CpuidApicId(const DumpThread& cpu);
// Whether the first processor's CPUID leaf 1 EDX has the feature bit.
bool HasFeature(const RegisterDump& dump, unsigned edxBit);
// The vendor text of the first processor's CPUID leaf 0 ("GenuineIntel", "AuthenticAMD", ...).
std::string VendorOf(const RegisterDump& dump);
// AMD: the node of each root-complex bus the data-fabric functions (00:18h+N.0, F0x84) name.
std::map<uint32_t, uint32_t> NodesByRootBus(const RegisterDump& dump);
// Whether any PCI configuration image holds a nonzero byte (configuration space was readable).
bool HasPciImages(const RegisterDump& dump);

}  // namespace replay
