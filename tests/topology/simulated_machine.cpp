#include "simulated_machine.h"

#include "simulated_cpus.h"

#include <cstring>

CpuidEntry VendorLeaf(uint32_t maxLeaf, const char (&vendor)[13]) {
    CpuidEntry entry{0, 0, maxLeaf, 0, 0, 0};
    std::memcpy(&entry.ebx, vendor, 4);
    std::memcpy(&entry.edx, vendor + 4, 4);
    std::memcpy(&entry.ecx, vendor + 8, 4);
    return entry;
}

CpuRegisters SimulatedKernelMode::Answer(int cpu, uint32_t leaf, uint32_t subleaf) const {
    CpuRegisters regs;
    const CpuidEntry* found = nullptr;
    for (const CpuidEntry& entry : machine_.cpuid) {
        if (entry.leaf == leaf && entry.subleaf == subleaf) {
            found = &entry;
            break;
        }
    }
    if (found == nullptr) {
        return regs;
    }
    regs.eax = found->eax;
    regs.ebx = found->ebx;
    regs.ecx = found->ecx;
    regs.edx = found->edx;
    if (cpu < 0 || static_cast<size_t>(cpu) >= machine_.processors.size()) {
        return regs;
    }
    const SimulatedProcessor& processor = machine_.processors[static_cast<size_t>(cpu)];
    switch (leaf) {
    case 0x1:
        if (!machine_.leaf1HasApicId) {
            break;
        }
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

bool SimulatedKernelMode::Cpuid(uint32_t, CpuRegisters* regs, uint32_t leaf, uint32_t subleaf) {
    if (regs == nullptr) {
        return false;
    }
    const int cpu = simcpu::CurrentCpu();
    const uint32_t highest = Answer(cpu, leaf & 0x80000000, 0).eax;
    if (highest == 0 || leaf > highest) {
        return false;
    }
    *regs = Answer(cpu, leaf, subleaf);
    return regs->eax != 0 || regs->ebx != 0 || regs->ecx != 0 || regs->edx != 0;
}

bool SimulatedKernelMode::IsCpuidSupported() {
    return Answer(0, 0, 0).eax != 0;
}

uint8_t* SimulatedKernelMode::ReadImps() {
    if (machine_.mpTable.size() <= 4) {
        return nullptr;
    }
    auto* table = new uint8_t[machine_.mpTable.size()];
    std::memcpy(table, machine_.mpTable.data(), machine_.mpTable.size());
    return table;
}
