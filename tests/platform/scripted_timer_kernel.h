// A machine whose driver answers only the timer requests, from a script: each timer is
// present or not, hands out a list of counts and then keeps advancing by a fixed step.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/kernel_mode.h"

struct TimerScript {
    bool present = false;
    uint32_t frequencyHz = 0;
    std::deque<uint64_t> counts;  // handed out first, one per reading
    uint64_t step = 0;            // then the counter advances by this much per reading
    uint64_t next = 0;
    int readings = 0;

    TimerReading Read() {
        ++readings;
        if (!present) {
            return {};
        }
        uint64_t count = next;
        if (!counts.empty()) {
            count = counts.front();
            counts.pop_front();
            next = count;
        }
        next += step;
        return TimerReading{count, frequencyHz, true};
    }
};

class ScriptedTimerKernel : public IKernelMode {
public:
    TimerScript pm;
    TimerScript hpet;

    TimerReading ReadPmTimer() override { return pm.Read(); }
    TimerReading ReadHpetTimer() override { return hpet.Read(); }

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
    float GetBaseClock(uint32_t) override { return 0.0f; }
    bool IsDriverLoaded() override { return pm.present || hpet.present; }
    bool IsDriverVersionSupported() override { return IsDriverLoaded(); }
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
