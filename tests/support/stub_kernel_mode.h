// StubKernelMode: an IKernelMode on which every operation fails. Tests derive from it and
// script only the operations their subject uses.
#pragma once

#include "platform/kernel_mode.h"

// Derived test classes override only the calls their subject makes; every other call reports
// absence or failure. Each bool operation returns false, and GetDriverVersion returns 0. ReadImps
// yields a null pointer, GetBaseClock 0.0f, and both timer reads a value-initialized TimerReading.
// SendSmuMessage returns 0 without touching its argument array, so a derived class scripting
// mailbox traffic must override it explicitly. Arguments are ignored throughout, so output
// parameters are left exactly as the caller passed them. The defaulted virtual destructor lets
// derived stubs be deleted through either base pointer.
class StubKernelMode : public IKernelMode {
public:
    virtual ~StubKernelMode() = default;

    bool Cpuid(uint32_t, CpuRegisters*, uint32_t, uint32_t) override { return false; }
    bool IsCpuidSupported() override { return false; }
    bool ReadMsr(uint32_t, CpuRegisters*) override { return false; }
    bool WriteMsr(uint32_t, CpuRegisters*) override { return false; }
    bool ReadPciConfig(PciConfigRequest*) override { return false; }
    bool WritePciConfig(PciConfigRequest*) override { return false; }
    bool PciDeviceExists(PciAddress*) override { return false; }
    bool PciDeviceExistsStrict(PciAddress*) override { return false; }
    bool ReadPciDeviceRegisters(PCIDevices*) override { return false; }
    bool ReadAcpiTemperature(uint32_t, AcpiTemperature*) override { return false; }
    TimerReading ReadPmTimer() override { return {}; }
    TimerReading ReadHpetTimer() override { return {}; }
    float GetBaseClock(uint32_t) override { return 0.0f; }
    bool IsDriverLoaded() override { return false; }
    bool IsDriverVersionSupported() override { return false; }
    bool IsEmulated() override { return false; }
    uint32_t GetDriverVersion() override { return 0; }
    uint8_t* ReadImps() override { return nullptr; }
    bool IntelInitAltFrequencyCounter() override { return false; }
    bool IntelSetLimitMaxCpuid(bool) override { return false; }
    bool IntelReadOcMailbox(uint8_t, uint8_t, uint8_t, uint64_t*) override { return false; }
    bool IntelReadMchbar(uint32_t, void*, uint32_t) override { return false; }
    bool AmdReadSmn(SmnRequest*, uint32_t, uint32_t) override { return false; }
    bool AmdReadSmnRange(SmnRequest*, uint32_t, uint32_t, uint32_t, void*) override { return false; }
    uint32_t SendSmuMessage(uint32_t, uint32_t*, uint32_t, uint32_t, uint32_t, uint32_t) override { return 0; }
    bool AmdReadPmTable(uint32_t, uint32_t, PmTableBuffer*) override { return false; }
};
