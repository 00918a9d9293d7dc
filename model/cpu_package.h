// One physical processor package: its cores and threads, load sampler, topology index, bus
// clock source, sensors and properties. Vendor models derive from it.
#pragma once

#include "model/block.h"
#include "model/device.h"
#include "model/thread.h"
#include "platform/affinity_helper.h"
#include "platform/sys_info.h"
#include "platform/thread_index.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IKernelMode;
class SystemBusProvider;
struct CpuIdentification;

class CpuPackage : public Device, public IUtilization, public IFrequency {
public:
    // source: the vendor model's handle for this package (not owned); legacyTopology: take
    // APIC IDs from the MP table. topology: the machine's topology walk, shared by the packages
    // of one system; without it the package walks the processors itself.
    CpuPackage(uintptr_t source, std::string name, const CpuIdentification* cpuId, bool legacyTopology,
               IKernelMode* kernel, std::shared_ptr<CThreadIndex> topology = nullptr);
    ~CpuPackage() override;

    // One-time set-up under the "CPUIDSDK" lock: topology, sensors, first readings.
    virtual bool Initialize();
    // Refreshes every sensor of the package.
    virtual void Update(IKernelMode* kernel) = 0;
    int64_t GetUtilization() override;
    int64_t GetFrequency() override;
    int64_t GetEffectiveFrequency() override;
    int64_t GetRatio() override;
    virtual std::string FormatName(const std::string& brand) = 0;
    virtual int BuildTopology() = 0;
    virtual void CreateSensors(IKernelMode* kernel) = 0;

    // Samples /proc/stat (unless another package samples for this one) and stores every
    // thread's load.
    void UpdateUtilization();
    // The packages of one system share one load sampler, which the sampling package (the
    // first; the program updates packages in list order) samples once per refresh for all.
    void ShareLoadSampler(std::shared_ptr<CSysInfo> sampler, bool samples);
    // Lets the bus provider measure with the first thread's provider (after Initialize).
    void UpdateBusClock();

    const std::vector<std::shared_ptr<Block<Thread>>>& GetCores() const { return cores; }
    const CpuIdentification* GetCpuIdentification() const { return cpuId; }
    const std::shared_ptr<SystemBusProvider>& GetBusProvider() const { return busProvider; }
    const CThreadIndex& GetThreadIndex() const { return *threadIndex; }
    uintptr_t GetSource() const { return source; }
    bool IsInitialized() const { return initialized; }

protected:
    // Pins the calling thread to each thread's processor and refreshes its provider's registers.
    void RefreshThreadRegisters();
    // The whole refresh of a package whose sensors all read cached registers: the loads; under
    // "CPUIDSDK" and "Access_PCI" every thread's registers and the temperature, ratio,
    // frequency, voltage and load sensors; then the bus clock.
    void UpdateFromRegisters(IKernelMode* kernel);

    IKernelMode* kernel;
    std::shared_ptr<CSysInfo> sysInfo;  // never null
    bool samplesLoads = true;
    const CpuIdentification* cpuId;
    uintptr_t source;
    std::vector<std::shared_ptr<Block<Thread>>> cores;
    std::shared_ptr<SystemBusProvider> busProvider;
    std::shared_ptr<CThreadIndex> threadIndex;  // never null
    AffinityHelper affinity;
    bool initialized = false;
};
