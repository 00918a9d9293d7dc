// CArdentis: the per-vendor measurement engine for Intel and VIA/Centaur processors. One
// engine serves the whole machine: it owns the topology, one register record and one derived
// state per logical thread, and refreshes them under the "CPUIDSDK" lock that other hardware
// tools share. Per-thread queries take a logical-thread index (0 .. GetThreadCount() - 1, the
// processor's position in the topology walk: its operating-system number unless processors
// before it were taken offline) and answer 0, false or an empty text for a bad index.
#pragma once

#include "engine/cache_info.h"
#include "engine/clock_info.h"
#include "engine/core_map.h"
#include "engine/debug_event.h"
#include "engine/dynamic_list.h"
#include "engine/function_info.h"
#include "engine/gp_reg_info.h"
#include "platform/affinity_helper.h"
#include "platform/optimal_hw_timer.h"
#include "platform/sys_info.h"
#include "platform/thread_index.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CPUIDMutex;
class IHwTimer;
class IKernelMode;

// Initialize results.
enum : int {
    kEngineOk = 0,
    kEngineDriverMissing = 1,
    kEngineNoProcessors = 2,
    kEngineOutOfMemory = 3,
    kEngineDriverUnsupported = 4,
};

// A text the engine hands out and the caller owns.
using EngineText = std::unique_ptr<char[]>;
using FunctionInfoList = CDynamicList<FunctionInfo>;

class CArdentis {
public:
    // The light pass gives up when the hardware lock is not free within this time.
    static constexpr int kLightPassLockTimeoutMs = 150;
    // The destructor waits this long for the hardware lock before tearing down.
    static constexpr int kTeardownLockTimeoutMs = 2000;
    // Window of the bus-clock measurement of a full pass, in microseconds.
    static constexpr uint32_t kPassBusClockWindowUs = 5000;

    virtual ~CArdentis();

    // The calling processor's 12-character vendor text.
    virtual EngineText GetVendorString();
    virtual bool IsCpuidSupported(int index) = 0;
    virtual bool IsReservedFlag(int index) = 0;
    virtual bool IsPowerReadingSupported(int index) = 0;
    virtual bool HasVoltageRegister(int index) = 0;
    virtual bool HasDigitalThermalSensor(int index) = 0;
    virtual uint8_t GetTurboAvailable(int index) = 0;
    // kEngineOk (also for a repeated call), kEngineDriverMissing, kEngineDriverUnsupported,
    // kEngineNoProcessors or kEngineOutOfMemory.
    virtual int Initialize();
    virtual void SetMeasureBusClockAlways(bool always);
    virtual void SetUseTjMaxDelta(bool use);
    virtual bool GetUseTjMaxDelta();
    virtual void SetFahrenheit(bool fahrenheit);
    // Degrees added to each thread's temperature, in thread order.
    virtual void ApplyTemperatureOffsets(const std::vector<int>& offsets) = 0;
    virtual int GetCoresPerPackage();
    virtual int GetFirstPackageThreadCount();
    virtual int GetThreadsPerCore();
    virtual int GetCpuidCoresPerPackage();
    virtual int GetCpuidLogicalPerPackage();
    virtual int GetPackageCount();
    virtual int GetTotalCoreCount();
    virtual int GetThreadCount();
    // packages << 16 | cores per package << 8 | threads per core.
    virtual uint32_t GetTopologyCounts();
    // The logical-thread index at that place; -1 when there is none.
    virtual int GetThreadIndex(int package, int core, int smt);
    virtual int GetThreadIndexOfCore(int core, int smt);
    // Full pass, waiting for the hardware lock without limit.
    virtual void RefreshBlocking(bool tripleSampling) = 0;
    // Light pass; nothing happens when the hardware lock is not free within 150 ms.
    virtual void Refresh() = 0;
    virtual uint32_t GetCoreRatioState(int index) = 0;
    virtual float GetTemperature(int index) = 0;  // degrees Celsius
    virtual int GetTjMax(int index) = 0;          // degrees Celsius
    virtual float GetDefaultVoltage(int index) = 0;
    virtual bool IsThermalReadingValid(int index) = 0;
    virtual bool IsThrottling(int index) = 0;
    virtual bool IsCritical(int index) = 0;
    // Average load of the thread's core from the last pass, in percent; -1 for a bad index.
    virtual int64_t GetThreadLoad(int index) = 0;
    virtual EngineText GetBrandString(int index) = 0;
    virtual uint32_t GetCacheInfo(int index) = 0;
    virtual int GetCacheLevels(int index) = 0;
    virtual uint32_t GetCpuidSignature(int index) = 0;
    virtual uint32_t GetFamilyModel(int index) = 0;
    virtual uint32_t GetBrandIndex(int index) = 0;
    virtual const char* GetRevisionName(int index) = 0;  // static text
    virtual EngineText GetProcessorName(int index) = 0;
    // The part of GetProcessorName between the first "(" and the next ")"; null when none.
    virtual EngineText GetCodeName(int index);
    virtual const char* GetSocketName(int index) = 0;  // static text
    virtual float GetVoltage(int index) = 0;           // volts
    virtual float GetPackagePower(int index, uint32_t msr) = 0;
    virtual float GetTdp(int index) = 0;  // watts
    virtual int GetLithography(int index) = 0;  // nanometres
    // MHz: the kernel interface's base-clock measurement over windowUs.
    virtual float GetBusClock(uint32_t windowUs);
    virtual ClockInfo GetClockInfo(int index) = 0;
    virtual ClockInfo GetClockInfoRaw(int index) = 0;
    virtual CacheInfo GetCacheDescriptors(int index) = 0;
    // A copy of every slot of the thread's register list that holds a reading.
    virtual std::unique_ptr<FunctionInfoList> GetMsrList(int index);
    virtual std::unique_ptr<FunctionInfoList> GetCpuidLeaves(int index);
    virtual std::unique_ptr<FunctionInfoList> GetExtendedCpuidLeaves(int index);
    // Affinity mask of the thread's processor (processors 0..63); 0 for a bad index.
    virtual uint64_t GetThreadAffinity(int index);
    virtual uint32_t GetFeatureFlags(int index) = 0;
    virtual uint32_t GetExtendedFeatureFlags(int index) = 0;
    // Scan limit handed to the PCI device enumerator.
    virtual int GetPciScanLimit() = 0;
    virtual void FillProcessorInfo(FunctionInfoList* list, bool refreshOnly);
    virtual bool IsValidThread(int index) = 0;
    // The thread's register list itself (not a copy); null for a bad index.
    virtual CDynamicList<GPRegInfo>* GetThreadRegisterList(int index) = 0;

    bool Cpuid(int index, CpuRegisters* regs, uint32_t leaf, uint32_t subleaf);
    // Reads msr into slot; a failed read zero-fills the slot.
    bool ReadRegister(int index, GPRegInfo* slot, uint32_t msr);
    // ReadRegister, and marks a successful read (ebx = 1).
    bool ReadRegisterMarked(int index, GPRegInfo* slot, uint32_t msr);
    // Builds coreMap from the topology index.
    void MapTopology();

    // MHz of the time-stamp counter over an interval timed by timer.
    static float MeasureCpuClock(IHwTimer* timer, bool busyWait);
    // Whether reading msr on the calling processor succeeded the first time it was asked
    // (process-wide, remembered for the life of the process).
    static bool IsMsrReadable(uint32_t msr);
    // x rounded to the nearest multiple of 1 / 2^shift, halves rounded up; negative x gives 0.
    static float RoundMultiplier(unsigned shift, float x);

    // The engine answers readability questions with query instead of the process-wide cache
    // (a replaying kernel interface keeps its own answers).
    void SetMsrReadabilityQuery(std::function<bool(uint32_t)> query) { msrReadable_ = std::move(query); }

    bool IsInitialized() const { return initialized; }
    CThreadIndex* GetTopologyIndex() const { return threadIndex.get(); }
    // The same walk, for the packages that show the engine's processors.
    const std::shared_ptr<CThreadIndex>& GetSharedTopologyIndex() const { return threadIndex; }
    const CoreMap& GetCoreMap() const { return coreMap; }
    // The cores of one package (by the topology's package number), in core-map order.
    const std::vector<const CoreMap::value_type*>& GetCoresOfPackage(int package) const;
    // The logical-thread index of operating-system processor cpu; -1 when it was not walked.
    int IndexOfProcessor(uint32_t cpu) const;
    bool SupportsEffectiveClock() const { return supportsEffectiveClock; }
    bool ReportsTCase() const { return reportsTCase; }
    float GetEngineBusClock() const { return busClock; }

    CArdentis(const CArdentis&) = delete;
    CArdentis& operator=(const CArdentis&) = delete;

protected:
    // kernel is not owned; null behaves like a missing driver.
    explicit CArdentis(IKernelMode* kernel);

    // Vendor parts of Initialize and of the hardware pass.
    virtual bool UseMpTableForTopology() = 0;
    // Allocates and zero-fills count register records and states; false when out of memory.
    virtual bool AllocateThreadRecords(int count) = 0;
    // Points every thread's register list and triple-sample list at its slots.
    virtual void RegisterThreadSlots() = 0;
    // The per-thread reads of a pass; the calling thread is pinned to index.
    virtual void ReadThreadRegisters(int index, bool full) = 0;
    // The first slot of every sample triple of the thread; null when it has none.
    virtual CDynamicList<GPRegInfo>* GetTripleSampleList(int index) = 0;
    // The derived-state computation of a full pass.
    virtual void ComputeDerivedStates() = 0;
    // Runs after the first full pass of Initialize.
    virtual void AfterFirstPass() {}

    // The hardware pass shared by both engines: lock, load sample, per-thread reads, core
    // loads, (full) triple sampling, derived states and bus clock.
    void RunHardwarePass(bool full, bool tripleSampling);
    // Whether msr is readable, through the injected query or the process-wide cache.
    bool MsrReadable(uint32_t msr);
    // The thread's topology entry; null when the index is unknown.
    const CThreadIndex::CThreadInfo* ThreadInfoOf(int index) const;

    // Read by the clock-sampling threads of the Intel engine while the main thread may set it.
    std::atomic<float> busClock{0.0f};
    float measuredClock = 0.0f;
    bool measureBusClockAlways = false;
    std::vector<int64_t> threadLoad;
    bool initialized = false;
    IKernelMode* kernel;
    CSysInfo sysInfo;
    std::unique_ptr<CPUIDMutex> hardwareLock;
    std::shared_ptr<CThreadIndex> threadIndex;
    AffinityHelper affinity;
    bool supportsEffectiveClock = false;
    bool reportsTCase = false;
    bool useTjMaxDelta = false;
    bool fahrenheit = false;
    CoreMap coreMap;
    PackageCores packageCores;
    OptimalHwTimer timer;
    DebugEvent<CArdentis> debugEvent;

    // After the pass pinned the calling thread to a processor, before it reads there.
    virtual void OnPinned() {}
    // The core's load into threadLoad of every thread of the core, when index is the core's
    // first online thread.
    virtual void StoreCoreLoad(int index);
    // Whether the thread at index stands for its core (its first online thread).
    bool StandsForCore(int index) const;
    // threadLoad of every thread of a core.
    void SetCoreThreadLoads(const std::vector<CThreadIndex::CThreadInfo>& threads, int64_t load);

private:
    void SampleTriples();

    std::function<bool(uint32_t)> msrReadable_;
};
