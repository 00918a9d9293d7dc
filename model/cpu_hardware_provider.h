// The register cache of one logical processor: CPUID results, model-specific registers and
// PCI configuration dwords, read once and refreshed before each sensor pass, plus the
// identification texts and limits that the vendor models answer. Sensors read registers only
// from here, never from the hardware.
#pragma once

#include "model/cpu_identification.h"
#include "model/cpuid_cache.h"
#include "model/msr_readable_test.h"
#include "model/register_cache.h"
#include "platform/kernel_mode.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CpuHardwareProvider {
public:
    // kernel: the hardware access of the running program unless a test hands in another.
    explicit CpuHardwareProvider(const CpuIdentification& cpuId, IKernelMode* kernel = nullptr);
    virtual ~CpuHardwareProvider();

    // Fills the CPUID cache on the calling thread's processor; registers nothing else.
    virtual bool Initialize();
    // Re-reads the MSRs and PCI dwords marked for refreshing. Callers pin the thread first.
    virtual void RefreshRegisters();
    virtual int64_t GetCoreVoltage() = 0;      // microvolts
    virtual int64_t GetCoreRatio() = 0;        // current multiplier x 1000
    virtual int64_t GetBaseRatio() = 0;        // default multiplier x 1000
    virtual const std::string& GetName();      // the brand string
    virtual std::string GetCodename() = 0;
    virtual std::string GetRevision() = 0;
    virtual std::string GetPlatform() = 0;     // socket or package
    virtual int64_t GetLithography() = 0;      // nanometres x 1000
    virtual int64_t GetTdp() = 0;              // watts x 1000

    // The index-th cached sub-leaf of leaf.
    bool GetCpuid(uint32_t leaf, uint32_t index, CpuRegisters& out) const;
    // Cached values; false when the register is not in the cache.
    bool GetMsr(uint32_t msr, uint64_t& out) const;
    // Replaces the value of a register already in the cache; adds nothing.
    bool SetMsr(uint32_t msr, uint64_t value);
    bool GetPci(const PciAddress& device, uint16_t offset, uint32_t& out) const;

    // index -> refresh. Keeps the registers that are readable and read now.
    void RegisterMsrs(const std::map<uint32_t, bool>& msrs);
    // packed address (model/pci_packed_address.h) -> refresh. Keeps the dwords read now.
    void RegisterPciRegisters(const std::map<uint32_t, bool>& registers);

    struct CpuidEntry {
        uint32_t leaf;
        uint32_t index;  // position among the leaf's cached sub-leaves
        CpuRegisters regs;
    };
    struct MsrEntry {
        uint32_t index;
        uint64_t value;
    };
    // Copies for the register dump, in leaf and register order.
    std::vector<CpuidEntry> GetCpuidSnapshot() const;
    std::vector<MsrEntry> GetMsrSnapshot() const;

    const CpuIdentification& GetCpuIdentification() const { return cpuId; }
    IKernelMode* GetKernel() const { return kernel; }
    // Replaces the process-wide readability answer (tests, machines without the driver).
    void SetMsrReadableTest(ardentis::MsrReadableTest test) { msrReadable = std::move(test); }

protected:
    bool ReadMsr(uint32_t msr, uint64_t& out);
    bool ReadPci(uint32_t packed, uint32_t& out);

    CpuIdentification cpuId;
    IKernelMode* kernel;
    ardentis::MsrReadableTest msrReadable;
    ardentis::CpuidCache cpuidCache;
    RegisterCache<uint64_t> msrCache;
    RegisterCache<uint32_t> pciCache;
};
