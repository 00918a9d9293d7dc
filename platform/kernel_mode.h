// The one path to hardware: IKernelMode and the records that cross it. The running program's
// only implementation is CKernelMode (the pelmix driver client); CPUID runs in user space.
#pragma once

#include <cstdint>

struct PCIDevices;

// CPUID: eax = leaf, ecx = sub-leaf in. MSRs: index in ecx, value in edx (high) : eax (low).
struct CpuRegisters {
    uint32_t eax = 0;
    uint32_t ebx = 0;
    uint32_t ecx = 0;
    uint32_t edx = 0;
};

struct PciConfigRequest {
    uint32_t bus = 0;
    uint32_t device = 0;
    uint32_t function = 0;
    uint32_t offset = 0;
    uint32_t value = 0;
    bool valid = false;
};

struct PciAddress {
    uint32_t bus = 0;
    uint32_t device = 0;
    uint32_t function = 0;
};

// value carries the SMN address in and the data word out.
struct SmnRequest {
    uint32_t bus = 0;
    uint32_t device = 0;
    uint32_t function = 0;
    uint32_t value = 0;
    bool valid = false;
};

// Layout of the 16-byte reply of the timer requests; valid lives in byte 12.
struct TimerReading {
    uint64_t count = 0;
    uint32_t frequencyHz = 0;
    bool valid = false;
};

// data is allocated with new[] and freed by the caller.
struct PmTableBuffer {
    uint8_t* data = nullptr;
    uint32_t size = 0;
};

struct AcpiTemperature {
    bool valid = false;
    uint16_t value1 = 0;
    uint16_t value2 = 0;
};

class IKernelMode {
public:
    virtual bool Cpuid(uint32_t cpuIndex, CpuRegisters* regs, uint32_t leaf, uint32_t subleaf) = 0;
    virtual bool IsCpuidSupported() = 0;
    virtual bool ReadMsr(uint32_t cpuIndex, CpuRegisters* regs) = 0;
    virtual bool WriteMsr(uint32_t cpuIndex, CpuRegisters* regs) = 0;
    virtual bool ReadPciConfig(PciConfigRequest* request) = 0;
    virtual bool WritePciConfig(PciConfigRequest* request) = 0;
    virtual bool PciDeviceExists(PciAddress* address) = 0;
    virtual bool PciDeviceExistsStrict(PciAddress* address) = 0;
    virtual bool ReadPciDeviceRegisters(PCIDevices* device) = 0;
    virtual bool ReadAcpiTemperature(uint32_t cpuIndex, AcpiTemperature* out) = 0;
    virtual TimerReading ReadPmTimer() = 0;
    virtual TimerReading ReadHpetTimer() = 0;
    virtual float GetBaseClock(uint32_t windowUs) = 0;
    virtual bool IsDriverLoaded() = 0;
    virtual bool IsDriverVersionSupported() = 0;
    virtual bool IsEmulated() = 0;
    virtual uint32_t GetDriverVersion() = 0;
    virtual uint8_t* ReadImps() = 0;
    virtual bool IntelInitAltFrequencyCounter() = 0;
    virtual bool IntelSetLimitMaxCpuid(bool limit) = 0;
    virtual bool IntelReadOcMailbox(uint8_t command, uint8_t param1, uint8_t param2, uint64_t* out) = 0;
    virtual bool IntelReadMchbar(uint32_t offset, void* buffer, uint32_t size) = 0;
    virtual bool AmdReadSmn(SmnRequest* request, uint32_t indexRegister, uint32_t dataRegister) = 0;
    virtual bool AmdReadSmnRange(SmnRequest* request, uint32_t size, uint32_t indexRegister,
                                 uint32_t dataRegister, void* buffer) = 0;
    virtual uint32_t SendSmuMessage(uint32_t message, uint32_t* args, uint32_t bus, uint32_t messageAddress,
                                    uint32_t responseAddress, uint32_t argumentAddress) = 0;
    virtual bool AmdReadPmTable(uint32_t pciBus, uint32_t tableIndex, PmTableBuffer* out) = 0;
};
