// A simulated machine behind IKernelMode: CPUID answers per logical processor (the one the
// calling thread is pinned to, see simulated_cpus.h) and an optional MP configuration table.
#pragma once

#include "support/stub_kernel_mode.h"

#include <cstdint>
#include <string>
#include <vector>

struct CpuidEntry {
    uint32_t leaf;
    uint32_t subleaf;
    uint32_t eax;
    uint32_t ebx;
    uint32_t ecx;
    uint32_t edx;
};

// One logical processor, in operating-system numbering.
struct SimulatedProcessor {
    uint32_t apicId;
    uint8_t amdCoreId = 0;  // CPUID 0x8000001E ebx 7..0
    uint8_t amdNodeId = 0;  // CPUID 0x8000001E ecx 7..0
};

// Leaves are answered the same on every processor, except the fields that carry the
// processor's identity: leaf 1 ebx 31..24, leaves 0xB and 0x80000026 edx, and leaf 0x8000001E
// (eax, ebx 7..0, ecx 7..0).
struct SimulatedMachine {
    std::string name;
    std::vector<CpuidEntry> cpuid;
    std::vector<SimulatedProcessor> processors;
    std::vector<uint8_t> mpTable;  // empty: none
    // Processors before the Pentium 4 leave leaf 1 ebx 31..24 zero.
    bool leaf1HasApicId = true;
};

// Leaf 0 with the highest standard leaf and the 12-character vendor text.
CpuidEntry VendorLeaf(uint32_t maxLeaf, const char (&vendor)[13]);

// The registers processor cpu (operating-system number) answers for a leaf, with its own
// identity fields; all zero for a leaf the machine does not describe.
CpuRegisters MachineCpuidAnswer(const SimulatedMachine& machine, int cpu, uint32_t leaf, uint32_t subleaf);

class SimulatedKernelMode : public StubKernelMode {
public:
    explicit SimulatedKernelMode(SimulatedMachine machine) : machine_(std::move(machine)) {}

    // As the driver client: runs only leaves within the highest leaf of their range and
    // reports success when any register is nonzero.
    bool Cpuid(uint32_t cpuIndex, CpuRegisters* regs, uint32_t leaf, uint32_t subleaf) override;
    bool IsCpuidSupported() override;
    uint8_t* ReadImps() override;

    const SimulatedMachine& Machine() const { return machine_; }

private:
    CpuRegisters Answer(int cpu, uint32_t leaf, uint32_t subleaf) const;

    SimulatedMachine machine_;
};
