// ViaThreadRecord: the raw CPUID and register readings of one logical thread of a VIA/Centaur
// processor.
#pragma once

#include "engine/dynamic_list.h"
#include "engine/gp_reg_info.h"
#include "platform/kernel_mode.h"

#include <cstdint>

struct ViaThreadRecord {
    CpuRegisters cpuid1;
    CpuRegisters cpuidExt1;
    CpuRegisters centaurLeaf1;
    uint32_t signatureRaw = 0;  // CPUID leaf 1 eax
    uint32_t topologyId = 0;    // the topology index's APIC ID of the thread
    uint32_t signature = 0;     // without the stepping
    uint8_t multiplierDivisor = 0;  // 1, or 2 on the Nano class
    CDynamicList<CpuRegisters> cacheLeaves;  // CPUID leaf 4 sub-leaves; owns its entries
    AcpiTemperature acpiTemperature;
    GPRegInfo apicBaseMsr;
    GPRegInfo powerOnConfigMsr;
    GPRegInfo fsbFrequencyMsr;
    GPRegInfo msr10A;
    GPRegInfo msr147;
    GPRegInfo perfStatus;
    GPRegInfo perfControl;
    GPRegInfo clockModulation;
    GPRegInfo temperatureMsr;  // MSR 0x1423, or eax = the temperature of a CPUID leaf
    GPRegInfo powerStatus;     // MSR 0x1107 or 0x110F
    GPRegInfo msr110A;
    GPRegInfo msr1147;
    GPRegInfo msr1153;
    GPRegInfo msr1154;
    CpuRegisters cpuidExt5;
    CpuRegisters cpuidExt6;
    char brandString[48] = {};
    CDynamicList<GPRegInfo> registerList;  // every register slot (not owned)

    // Fills registerList in the order the register dump lists them.
    void RegisterSlots();
};
