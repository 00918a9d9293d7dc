// An IKernelMode for unit tests: every operation fails (false, 0, null) unless a test sets
// the matching hook or field.
#pragma once

#include "support/stub_kernel_mode.h"

#include <cstdint>
#include <functional>

// Each override consults its hook and fails when the hook is empty or the pointer is null. AMD SMN
// reads always fail, and every SMU message returns one fixed status.
class FakeKernelMode : public StubKernelMode {
public:
    bool driverLoaded = true;
    bool versionSupported = true;
    std::function<bool(CpuRegisters*, uint32_t, uint32_t)> cpuid;
    std::function<bool(CpuRegisters*)> readMsr;
    std::function<bool(PciConfigRequest*)> readPci;
    std::function<bool(PciConfigRequest*)> writePci;
    std::function<TimerReading()> pmTimer;
    std::function<TimerReading()> hpetTimer;
    std::function<uint8_t*()> imps;
    std::function<bool(bool)> setLimitMaxCpuid;
    std::function<bool(uint32_t, AcpiTemperature*)> acpiTemperature;
    std::function<bool(uint8_t, uint8_t, uint8_t, uint64_t*)> ocMailbox;
    float baseClockMhz = 0.0f;
    // When set, answers GetBaseClock (with its window) instead of baseClockMhz.
    std::function<float(uint32_t)> baseClock;

    bool Cpuid(uint32_t, CpuRegisters* regs, uint32_t leaf, uint32_t subleaf) override {
        if (regs == nullptr || !cpuid) return false;
        // Eax and ecx are preset to the leaf and sub-leaf, so a hook that returns without writing
        // leaves them holding the request.
        regs->eax = leaf;
        regs->ecx = subleaf;
        return cpuid(regs, leaf, subleaf);
    }
    bool IsCpuidSupported() override {
        CpuRegisters r;
        // CPUID counts as supported only when leaf 0 answers with a nonzero eax.
        return Cpuid(0, &r, 0, 0) && r.eax != 0;
    }
    bool ReadMsr(uint32_t, CpuRegisters* regs) override { return regs != nullptr && readMsr && readMsr(regs); }
    bool ReadPciConfig(PciConfigRequest* r) override { return r != nullptr && readPci && readPci(r); }
    bool WritePciConfig(PciConfigRequest* r) override { return r != nullptr && writePci && writePci(r); }
    bool ReadAcpiTemperature(uint32_t zone, AcpiTemperature* out) override {
        if (out == nullptr) return false;
        *out = AcpiTemperature{};
        return acpiTemperature && acpiTemperature(zone, out);
    }
    TimerReading ReadPmTimer() override { return pmTimer ? pmTimer() : TimerReading{}; }
    TimerReading ReadHpetTimer() override { return hpetTimer ? hpetTimer() : TimerReading{}; }
    float GetBaseClock(uint32_t windowUs) override { return baseClock ? baseClock(windowUs) : baseClockMhz; }
    bool IsDriverLoaded() override { return driverLoaded; }
    bool IsDriverVersionSupported() override { return versionSupported; }
    uint8_t* ReadImps() override { return imps ? imps() : nullptr; }
    bool IntelSetLimitMaxCpuid(bool limit) override { return setLimitMaxCpuid && setLimitMaxCpuid(limit); }
    bool IntelReadOcMailbox(uint8_t command, uint8_t p1, uint8_t p2, uint64_t* out) override {
        return out != nullptr && ocMailbox && ocMailbox(command, p1, p2, out);
    }
    bool AmdReadSmn(SmnRequest* r, uint32_t, uint32_t) override {
        // The request is marked invalid whenever one is given, and the read always fails.
        if (r != nullptr) r->valid = false;
        return false;
    }
    bool AmdReadSmnRange(SmnRequest* r, uint32_t, uint32_t, uint32_t, void*) override {
        if (r != nullptr) r->valid = false;
        return false;
    }
    uint32_t SendSmuMessage(uint32_t, uint32_t*, uint32_t, uint32_t, uint32_t, uint32_t) override {
        // Every message gets this same status, whatever its arguments.
        return 0x21000001;
    }
};
