// The sections of the register dump, in report order. Each writes its text through the dump
// buffer; register_dump.cpp calls them one after the other.
#pragma once

#include "model/cpu_hardware_provider.h"

#include <memory>
#include <string>
#include <vector>

class CpuPackage;
class IHwTimer;
class IKernelMode;
class PciDeviceList;
class System;
struct PCIDevices;

namespace ardentis {

class DumpBuffer;

using PackageList = std::vector<std::shared_ptr<CpuPackage>>;

// The rule under every section title: 51 dashes.
extern const char kDumpDashes[];

// Title, dashes and the processor, core and thread counts of the model.
void WriteDumpHeader(DumpBuffer& out, const std::string& title, System& system);
// "Timer information": one line per timer whose Calibrate() succeeds, written as one block.
void WriteTimerSection(DumpBuffer& out, IHwTimer& ctl, IHwTimer& hpet, IHwTimer& pm);
// "Processor information": identification, properties and clocks of every package.
void WriteProcessorSection(DumpBuffer& out, PackageList& packages, IKernelMode* kernel);
// "Register information": per logical processor its APIC ID, topology, CPUID and MSR tables.
void WriteRegisterSection(DumpBuffer& out, const PackageList& packages);
// The CPUID table of one logical processor, with rows of zeros for the leaves missing from the
// cache of each range.
void WriteCpuidTable(DumpBuffer& out, const std::vector<CpuHardwareProvider::CpuidEntry>& snapshot);
// The MSR table of one logical processor; nothing when no MSR is cached.
void WriteMsrTable(DumpBuffer& out, const std::vector<CpuHardwareProvider::MsrEntry>& snapshot);
// "PCI Register dump": scans the list with names and prints every function. false (and a line
// saying so in the section) when the scan could not take its locks.
bool WritePciSection(DumpBuffer& out, PciDeviceList& devices);
// One function: its names, identification and the hex grid of its configuration space.
void WritePciDevice(DumpBuffer& out, const PCIDevices& device);
// "SMN Register dump", the SMU mailbox replies and the SMU power-management tables.
void WriteAmdSections(DumpBuffer& out, const PackageList& packages);

}  // namespace ardentis
