// An IKernelMode that forwards every request to another one (the driver client in the tests on
// simulated machines) and counts the MSR reads that pass through it.
#pragma once

#include "platform/kernel_mode.h"

#include <atomic>

namespace ardentis::test {

// Wraps another kernel mode: each override passes its arguments unchanged to inner_ and returns
// its result, and only ReadMsr does anything more. A test can compare msrReads before and after a
// call to see whether any MSR read was attempted.
class CountingKernelMode final : public IKernelMode {
public:
    // inner_ is borrowed, not deleted here, and nothing checks it, so it must be non-null and
    // outlive this object.
    explicit CountingKernelMode(IKernelMode* inner) : inner_(inner) {}

    // Atomic, so increments made on several threads are not lost and the count can be read while
    // they run; it counts attempts, whatever the inner mode answers.
    std::atomic<int> msrReads{0};

    bool Cpuid(uint32_t cpu, CpuRegisters* regs, uint32_t leaf, uint32_t sub) override {
        return inner_->Cpuid(cpu, regs, leaf, sub);
    }
    bool IsCpuidSupported() override { return inner_->IsCpuidSupported(); }
    bool ReadMsr(uint32_t cpu, CpuRegisters* regs) override {
        // Counted before forwarding, so a read that the inner mode fails still adds one; a zero
        // change therefore means no read was tried at all.
        ++msrReads;
        return inner_->ReadMsr(cpu, regs);
    }
    // MSR writes pass through uncounted, so msrReads measures reads alone.
    bool WriteMsr(uint32_t cpu, CpuRegisters* regs) override { return inner_->WriteMsr(cpu, regs); }
    bool ReadPciConfig(PciConfigRequest* r) override { return inner_->ReadPciConfig(r); }
    bool WritePciConfig(PciConfigRequest* r) override { return inner_->WritePciConfig(r); }
    bool PciDeviceExists(PciAddress* a) override { return inner_->PciDeviceExists(a); }
    bool PciDeviceExistsStrict(PciAddress* a) override { return inner_->PciDeviceExistsStrict(a); }
    bool ReadPciDeviceRegisters(PCIDevices* d) override { return inner_->ReadPciDeviceRegisters(d); }
    bool ReadAcpiTemperature(uint32_t cpu, AcpiTemperature* out) override {
        return inner_->ReadAcpiTemperature(cpu, out);
    }
    TimerReading ReadPmTimer() override { return inner_->ReadPmTimer(); }
    TimerReading ReadHpetTimer() override { return inner_->ReadHpetTimer(); }
    float GetBaseClock(uint32_t windowUs) override { return inner_->GetBaseClock(windowUs); }
    bool IsDriverLoaded() override { return inner_->IsDriverLoaded(); }
    bool IsDriverVersionSupported() override { return inner_->IsDriverVersionSupported(); }
    bool IsEmulated() override { return inner_->IsEmulated(); }
    uint32_t GetDriverVersion() override { return inner_->GetDriverVersion(); }
    uint8_t* ReadImps() override { return inner_->ReadImps(); }
    bool IntelInitAltFrequencyCounter() override { return inner_->IntelInitAltFrequencyCounter(); }
    bool IntelSetLimitMaxCpuid(bool limit) override { return inner_->IntelSetLimitMaxCpuid(limit); }
    bool IntelReadOcMailbox(uint8_t c, uint8_t p1, uint8_t p2, uint64_t* out) override {
        return inner_->IntelReadOcMailbox(c, p1, p2, out);
    }
    bool IntelReadMchbar(uint32_t offset, void* buffer, uint32_t size) override {
        return inner_->IntelReadMchbar(offset, buffer, size);
    }
    bool AmdReadSmn(SmnRequest* r, uint32_t index, uint32_t data) override { return inner_->AmdReadSmn(r, index, data); }
    bool AmdReadSmnRange(SmnRequest* r, uint32_t size, uint32_t index, uint32_t data, void* buffer) override {
        return inner_->AmdReadSmnRange(r, size, index, data, buffer);
    }
    uint32_t SendSmuMessage(uint32_t m, uint32_t* args, uint32_t bus, uint32_t ma, uint32_t ra, uint32_t aa) override {
        return inner_->SendSmuMessage(m, args, bus, ma, ra, aa);
    }
    bool AmdReadPmTable(uint32_t bus, uint32_t table, PmTableBuffer* out) override {
        return inner_->AmdReadPmTable(bus, table, out);
    }

private:
    // Every forwarding method dereferences this pointer directly, so a null inner mode fails on
    // the first call.
    IKernelMode* inner_;
};

}  // namespace ardentis::test
