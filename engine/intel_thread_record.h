// IntelThreadRecord: the raw CPUID and register readings of one logical thread. A triple is
// three consecutive slots a triple-sampling pass fills one after another; every other pass
// uses slot 0.
#pragma once

#include "engine/dynamic_list.h"
#include "engine/gp_reg_info.h"
#include "platform/kernel_mode.h"

#include <cstdint>
#include <memory>

using RegisterTriple = GPRegInfo[3];

struct UncoreDeviceAddress {
    PciAddress address;
    bool valid = false;
};

struct IntelThreadRecord {
    CpuRegisters cpuid1;
    CpuRegisters cpuidExt1;
    uint32_t signatureRaw = 0;  // CPUID leaf 1 eax
    uint32_t topologyId = 0;    // the topology index's APIC ID of the thread
    uint32_t signature = 0;     // without bits 15:12
    uint32_t familyModel = 0;   // without bits 15:12 and 3:0
    uint32_t cacheLeafCount = 0;
    uint32_t leaf6Eax = 0;
    uint8_t brandIndex = 0;
    float effectiveClock = 0.0f;  // MHz, written by the clock-measurement threads
    std::unique_ptr<CpuRegisters[]> cacheLeaves;
    CDynamicList<GPRegInfo> topologyLeaves;  // owns its entries
    PciConfigRequest uncoreDevice;           // valid: the device was found
    UncoreDeviceAddress uncoreDevice2;
    AcpiTemperature acpiTemperature;
    GPRegInfo previousPackageEnergy;  // packageEnergy as the last full pass read it
    CpuRegisters cpuid15;
    CpuRegisters cpuid16;
    GPRegInfo platformIdMsr;
    GPRegInfo apicBaseMsr;
    GPRegInfo powerOnConfigMsr;
    GPRegInfo busFrequencyIdMsr;
    GPRegInfo microcodeMsr;
    RegisterTriple mperf = {};
    RegisterTriple aperf = {};
    GPRegInfo fsbFrequencyMsr;
    GPRegInfo platformInfoMsr;
    GPRegInfo extConfigMsr;
    GPRegInfo cacheControlMsr;
    GPRegInfo ocMailboxMsr;
    RegisterTriple perfStatus = {};
    GPRegInfo perfControl;
    GPRegInfo clockModulation;
    GPRegInfo thermInterrupt;
    RegisterTriple thermStatus = {};
    GPRegInfo miscEnable;
    GPRegInfo temperatureTarget;
    GPRegInfo turboPowerLimitMsr;
    GPRegInfo turboRatioLimit;
    GPRegInfo turboRatioLimit1;
    GPRegInfo turboRatioLimit2;
    RegisterTriple packageThermStatus = {};
    GPRegInfo packageThermInterrupt;
    RegisterTriple fixedCounter1 = {};
    RegisterTriple fixedCounter2 = {};
    GPRegInfo perfCapabilities;
    GPRegInfo fixedCounterControl;
    GPRegInfo globalStatus;
    GPRegInfo globalControl;
    GPRegInfo raplPowerUnit;
    GPRegInfo packagePowerLimit;
    RegisterTriple packageEnergy = {};
    GPRegInfo packagePowerInfo;
    RegisterTriple dramEnergy = {};
    RegisterTriple pp0Energy = {};
    RegisterTriple pp1Energy = {};
    GPRegInfo turboActivationRatio;
    GPRegInfo perfLimitReasons;  // MSR 0x690 or 0x64F
    char brandString[48] = {};
    CDynamicList<GPRegInfo> registerList;  // every register slot, ascending MSR number
    CDynamicList<GPRegInfo> tripleList;    // slot 0 of every triple

    // Fills registerList and tripleList (not owning).
    void RegisterSlots();
};
