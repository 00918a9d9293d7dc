// CKernelMode: the pelmix driver client, the program's one IKernelMode. Every operation that
// needs the driver is one request on "/dev/pelmix_drv" (platform/driver_request.h); CPUID
// runs in user space. Reached through Singleton<CKernelMode>; tests may construct their own.
#pragma once

#include "platform/kernel_mode.h"
#include "platform/singleton.h"

#include <cstdint>

class CPUIDMutex;

class CKernelMode : public IKernelMode, public Singleton<CKernelMode> {
public:
    // Records whether the device node exists and whether its driver is recent enough; those
    // answers stay fixed for the object's life.
    CKernelMode();

    bool Cpuid(uint32_t cpuIndex, CpuRegisters* regs, uint32_t leaf, uint32_t subleaf) override;
    bool IsCpuidSupported() override;
    bool ReadMsr(uint32_t cpuIndex, CpuRegisters* regs) override;
    bool WriteMsr(uint32_t cpuIndex, CpuRegisters* regs) override;
    bool ReadPciConfig(PciConfigRequest* request) override;
    bool WritePciConfig(PciConfigRequest* request) override;
    bool PciDeviceExists(PciAddress* address) override;
    bool PciDeviceExistsStrict(PciAddress* address) override;
    bool ReadPciDeviceRegisters(PCIDevices* device) override;
    bool ReadAcpiTemperature(uint32_t cpuIndex, AcpiTemperature* out) override;
    TimerReading ReadPmTimer() override;
    TimerReading ReadHpetTimer() override;
    float GetBaseClock(uint32_t windowUs) override;
    bool IsDriverLoaded() override;
    bool IsDriverVersionSupported() override;
    bool IsEmulated() override;
    uint32_t GetDriverVersion() override;
    uint8_t* ReadImps() override;
    bool IntelInitAltFrequencyCounter() override;
    bool IntelSetLimitMaxCpuid(bool limit) override;
    bool IntelReadOcMailbox(uint8_t command, uint8_t param1, uint8_t param2, uint64_t* out) override;
    bool IntelReadMchbar(uint32_t offset, void* buffer, uint32_t size) override;
    bool AmdReadSmn(SmnRequest* request, uint32_t indexRegister, uint32_t dataRegister) override;
    bool AmdReadSmnRange(SmnRequest* request, uint32_t size, uint32_t indexRegister,
                         uint32_t dataRegister, void* buffer) override;
    uint32_t SendSmuMessage(uint32_t message, uint32_t* args, uint32_t bus, uint32_t messageAddress,
                            uint32_t responseAddress, uint32_t argumentAddress) override;
    bool AmdReadPmTable(uint32_t pciBus, uint32_t tableIndex, PmTableBuffer* out) override;

    virtual ~CKernelMode();

    // SMN registers through a PCI configuration index/data pair (ReadPciConfig/WritePciConfig).
    // 0 on success, kSmuConfigAccessFailed when a configuration access fails.
    uint32_t ReadSmnViaPci(uint32_t bus, uint32_t device, uint32_t function, uint32_t indexRegister,
                           uint32_t dataRegister, uint32_t address, uint32_t* out);
    uint32_t WriteSmnViaPci(uint32_t bus, uint32_t device, uint32_t function, uint32_t indexRegister,
                            uint32_t dataRegister, uint32_t address, uint32_t value);

    // How long a request waits for each named lock it needs (platform/lock_kind.h).
    static constexpr int kRequestLockTimeoutMs = 1000;
    // Drivers reporting this version or older are not supported.
    static constexpr uint32_t kNewestUnsupportedVersion = 0x20300;

    // SendSmuMessage results other than the SMU's own response codes.
    static constexpr uint32_t kSmuOk = 0;
    static constexpr uint32_t kSmuConfigAccessFailed = 0x21000001;
    static constexpr uint32_t kSmuNoResponse = 0x80000011;
    static constexpr int kSmuResponsePolls = 8192;
    static constexpr int kSmuArgumentCount = 6;

private:
    uint32_t WaitSmuResponse(uint32_t* args, bool readArguments, uint32_t bus, uint32_t responseAddress,
                             uint32_t argumentAddress);
    uint32_t PostSmuMessage(uint32_t message, const uint32_t* args, uint32_t bus, uint32_t messageAddress,
                            uint32_t responseAddress, uint32_t argumentAddress);
    bool ReadPciDeviceState(PciAddress* address, uint32_t* state);
    uint32_t MeasureBaseClockCount(uint32_t rate);

    bool m_bEmulated = false;
    bool m_bDriverVersionSupported = false;
    bool m_bDriverPresent = false;
    uint32_t m_ulBaseClk = 0;  // last accepted base-clock count; 0 = none yet
    CPUIDMutex* m_pDriverLock = nullptr;  // "ArdentisDriver", opened for the client's life, never locked
};
