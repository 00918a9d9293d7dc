/*
 * Answers CPUID for one simulated processor. It finds the first table entry matching leaf and
 * subleaf, then writes that processor's APIC, core and node IDs into the registers that carry
 * them.
 */
#include "simulated_machine.h"

#include <cstring>

// The 12-character vendor string is split across EBX, EDX and ECX in that order.
CpuidEntry VendorLeaf(uint32_t maxLeaf, const char (&vendor)[13]) {
    CpuidEntry entry{0, 0, maxLeaf, 0, 0, 0};
    std::memcpy(&entry.ebx, vendor, 4);
    std::memcpy(&entry.edx, vendor + 4, 4);
    std::memcpy(&entry.ecx, vendor + 8, 4);
    return entry;
}

CpuRegisters MachineCpuidAnswer(const SimulatedMachine& machine, int cpu, uint32_t leaf, uint32_t subleaf) {
    CpuRegisters regs;
    const CpuidEntry* found = nullptr;
    for (const CpuidEntry& entry : machine.cpuid) {
        if (entry.leaf == leaf && entry.subleaf == subleaf) {
            found = &entry;
            break;
        }
    }
    // Any leaf or subleaf absent from the table returns untouched registers.
    if (found == nullptr) {
        return regs;
    }
    regs.eax = found->eax;
    regs.ebx = found->ebx;
    regs.ecx = found->ecx;
    regs.edx = found->edx;
    // A processor index outside the machine gets the shared table values with no per-processor
    // IDs.
    if (cpu < 0 || static_cast<size_t>(cpu) >= machine.processors.size()) {
        return regs;
    }
    const SimulatedProcessor& processor = machine.processors[static_cast<size_t>(cpu)];
    switch (leaf) {
    case 0x1:
        if (!machine.leaf1HasApicId) {
            break;
        }
        // Only the low 8 bits of the APIC ID fit into EBX bits 31..24. For example, APIC ID 0x1F5
        // becomes 0xF5.
        regs.ebx = (regs.ebx & 0x00FFFFFF) | ((processor.apicId & 0xFF) << 24);
        break;
    case 0xB:
    case 0x80000026:
        regs.edx = processor.apicId;
        break;
    case 0x8000001E:
        regs.eax = processor.apicId;
        regs.ebx = (regs.ebx & ~0xFFu) | processor.amdCoreId;
        regs.ecx = (regs.ecx & ~0xFFu) | processor.amdNodeId;
        break;
    default:
        break;
    }
    return regs;
}
