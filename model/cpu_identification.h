// Processor identification read with CPUID at start-up; every system and package keeps a copy.
#pragma once

#include <cstdint>
#include <string>

class IKernelMode;

struct CpuIdentification {
    uint16_t family = 0;           // base family (signature bits 11..8) + extended family (27..20)
    uint8_t model = 0;             // extended model (19..16) << 4 | base model (7..4)
    uint8_t stepping = 0;          // signature bits 3..0
    uint64_t signature = 0;        // EAX of leaf 1
    uint64_t maxExtendedLeaf = 0;  // EAX of leaf 0x80000000, 0 when that request fails
    int64_t packageType = 0;       // -1 after leaf 1; EBX bits 31..28 of leaf 0x80000001
    std::string vendor;            // EBX, EDX, ECX of leaf 0
    std::string brand;             // leaves 0x80000002..4, without leading/trailing spaces
};

// Fills id from CPUID on the calling thread's processor (processor 0 at start-up); without a
// kernel the record stays zero.
void ReadCpuIdentification(IKernelMode* kernel, CpuIdentification& id);
