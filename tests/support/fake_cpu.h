// A processor described by its CPUID answers and MSR contents, served through FakeKernelMode.
#pragma once

#include "support/fake_kernel_mode.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>

struct FakeCpu {
    std::map<std::pair<uint32_t, uint32_t>, CpuRegisters> cpuid;  // (leaf, sub-leaf)
    std::map<uint32_t, uint64_t> msrs;
    std::map<uint32_t, int> cpuidRequests;  // leaf -> requests seen

    void Leaf(uint32_t leaf, uint32_t subleaf, uint32_t eax, uint32_t ebx = 0, uint32_t ecx = 0, uint32_t edx = 0) {
        cpuid[{leaf, subleaf}] = CpuRegisters{eax, ebx, ecx, edx};
    }

    // Leaf 0 with the highest standard leaf and the vendor text.
    void Vendor(uint32_t maxLeaf, const char* vendor) {
        CpuRegisters regs{maxLeaf, 0, 0, 0};
        std::memcpy(&regs.ebx, vendor, 4);
        std::memcpy(&regs.edx, vendor + 4, 4);
        std::memcpy(&regs.ecx, vendor + 8, 4);
        cpuid[{0, 0}] = regs;
    }

    // Leaves 0x80000002..4 holding text (up to 48 bytes, zero-padded).
    void Brand(const std::string& text) {
        char bytes[48] = {};
        std::memcpy(bytes, text.data(), std::min<size_t>(text.size(), sizeof bytes));
        for (uint32_t i = 0; i < 3; ++i) {
            CpuRegisters regs;
            std::memcpy(&regs, bytes + 16 * i, 16);
            cpuid[{0x80000002 + i, 0}] = regs;
        }
    }

    // Wires this description into kernel; the description must outlive it.
    void Attach(FakeKernelMode& kernel) {
        kernel.cpuid = [this](CpuRegisters* regs, uint32_t leaf, uint32_t subleaf) {
            ++cpuidRequests[leaf];
            const auto it = cpuid.find({leaf, subleaf});
            if (it == cpuid.end()) {
                *regs = CpuRegisters{};
                return false;
            }
            *regs = it->second;
            return true;
        };
        kernel.readMsr = [this](CpuRegisters* regs) {
            const auto it = msrs.find(regs->ecx);
            if (it == msrs.end()) {
                return false;
            }
            regs->eax = static_cast<uint32_t>(it->second);
            regs->edx = static_cast<uint32_t>(it->second >> 32);
            return true;
        };
    }
};
