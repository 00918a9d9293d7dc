/*
 * Answers the kernel-mode calls from a SimulatedMachine: CPUID goes through MachineCpuidAnswer for
 * the processor the calling thread is on, and the MP table is handed out as a copy.
 */
#include "simulated_machine.h"

#include "simulated_cpus.h"

#include <cstring>

CpuRegisters SimulatedKernelMode::Answer(int cpu, uint32_t leaf, uint32_t subleaf) const {
    return MachineCpuidAnswer(machine_, cpu, leaf, subleaf);
}

bool SimulatedKernelMode::Cpuid(uint32_t, CpuRegisters* regs, uint32_t leaf, uint32_t subleaf) {
    if (regs == nullptr) {
        return false;
    }
    const int cpu = simcpu::CurrentCpu();
    // leaf & 0x80000000 names the first leaf of the leaf's range, whose eax is that range's
    // highest leaf.
    const uint32_t highest = Answer(cpu, leaf & 0x80000000, 0).eax;
    if (highest == 0 || leaf > highest) {
        return false;
    }
    *regs = Answer(cpu, leaf, subleaf);
    // An all-zero answer counts as a failed call.
    return regs->eax != 0 || regs->ebx != 0 || regs->ecx != 0 || regs->edx != 0;
}

bool SimulatedKernelMode::IsCpuidSupported() {
    return Answer(0, 0, 0).eax != 0;
}

uint8_t* SimulatedKernelMode::ReadImps() {
    // Four bytes or fewer count as no table; otherwise the caller owns the new[] array.
    if (machine_.mpTable.size() <= 4) {
        return nullptr;
    }
    auto* table = new uint8_t[machine_.mpTable.size()];
    std::memcpy(table, machine_.mpTable.data(), machine_.mpTable.size());
    return table;
}
