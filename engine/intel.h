// CIntel: the engine for "GenuineIntel" processors. It classifies each logical thread by its
// family-model value (CPUID leaf 1 eax without type, reserved and stepping bits), reads the
// CPUID leaves and MSRs that model has, and turns them into temperature, TjMax, throttling
// and critical flags, core voltage and thermal design power.
#pragma once

#include "engine/ardentis.h"
#include "engine/intel_thread_record.h"
#include "engine/intel_thread_state.h"
#include "engine/pci_enumeration.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

class CIntel : public CArdentis {
public:
    // kernel is not owned; by default the process-wide driver client.
    explicit CIntel(IKernelMode* kernel);
    CIntel();
    ~CIntel() override;

    bool IsCpuidSupported(int index) override;
    bool IsReservedFlag(int index) override;
    bool IsPowerReadingSupported(int index) override;
    bool HasVoltageRegister(int index) override;
    bool HasDigitalThermalSensor(int index) override;
    uint8_t GetTurboAvailable(int index) override;
    void ApplyTemperatureOffsets(const std::vector<int>& offsets) override;
    void RefreshBlocking(bool tripleSampling) override;
    void Refresh() override;
    uint32_t GetCoreRatioState(int index) override;
    float GetTemperature(int index) override;
    int GetTjMax(int index) override;
    float GetDefaultVoltage(int index) override;
    bool IsThermalReadingValid(int index) override;
    bool IsThrottling(int index) override;
    bool IsCritical(int index) override;
    int64_t GetThreadLoad(int index) override;
    EngineText GetBrandString(int index) override;
    uint32_t GetCacheInfo(int index) override;
    int GetCacheLevels(int index) override;
    uint32_t GetCpuidSignature(int index) override;
    uint32_t GetFamilyModel(int index) override;
    uint32_t GetBrandIndex(int index) override;
    const char* GetRevisionName(int index) override;
    EngineText GetProcessorName(int index) override;
    const char* GetSocketName(int index) override;
    float GetVoltage(int index) override;
    float GetPackagePower(int index, uint32_t msr) override;
    float GetTdp(int index) override;
    int GetLithography(int index) override;
    ClockInfo GetClockInfo(int index) override;
    ClockInfo GetClockInfoRaw(int index) override;
    CacheInfo GetCacheDescriptors(int index) override;
    uint32_t GetFeatureFlags(int index) override;
    uint32_t GetExtendedFeatureFlags(int index) override;
    int GetPciScanLimit() override;
    bool IsValidThread(int index) override;
    CDynamicList<GPRegInfo>* GetThreadRegisterList(int index) override;

    // Core-average load of the thread's core from the last pass; -1 when the thread belongs to
    // no core of the map.
    virtual int64_t GetCoreLoad(int index);
    virtual void RunPass(bool full, bool tripleSampling);
    virtual void ComputeThreadStates();
    virtual int DetermineTjMax(int index);
    virtual float DecodeVid(int index, uint32_t vid, bool mobileEncoding);
    virtual float GetCurrentMultiplier(int index);
    virtual void AdjustClockInfo(int index, ClockInfo* info);
    // Overclocking mailbox: data = answer bits 31:0, status = bits 39:32; both unchanged on
    // failure.
    virtual bool ReadOcMailbox(uint8_t command, uint8_t param1, uint8_t param2, uint32_t* data, uint8_t* status);
    // Finds the host bridge and the uncore devices; the number of packages with one.
    virtual uint32_t ScanUncoreDevices();
    // ScanUncoreDevices once (a result of 0 is scanned again next time).
    virtual uint32_t GetUncoreDeviceCount();
    // CPUID leaf 0 reports a highest leaf of 3 or less.
    virtual bool IsCpuidLimited(int index);
    virtual bool SetCpuidLimit(int index, bool limit);
    // CPUID leaf 4 sub-leaves (leaf 2 on older processors); count receives their number.
    virtual std::unique_ptr<CpuRegisters[]> ReadCacheLeaves(int index, uint32_t* count);
    // CPUID leaf 0xB levels into list (owned entries).
    virtual void ReadTopologyLeaves(int index, CDynamicList<GPRegInfo>* list);
    // Writes "[Mobile ]name[ suffix][ (codeName)]" into out (100 bytes).
    virtual void FormatProcessorName(char* out, const char* name, const char* suffix, const char* codeName,
                                     bool mobile);
    virtual bool EnableFrequencyCounters(int index);

    // Model classes of the thread (false for a bad index).
    bool IsNetBurst(int index);
    bool IsP6(int index);
    bool IsPentiumM(int index);
    bool IsCore2(int index);
    bool IsNehalem(int index);
    bool IsHaswell(int index);
    bool IsAtom(int index);
    bool IsOldAtom(int index);
    bool HasPerfStatusVoltage(int index);
    bool IsModernCore(int index);
    bool HasDts(int index);
    bool IsP6Server(int index);

    // The thread's readings and derived state; null for a bad index.
    const IntelThreadRecord* GetRecord(int index);
    const IntelThreadState* GetState(int index);

    // Whether Initialize starts the clock-measurement manager on this machine.
    bool ShouldStartClockManager();
    bool IsClockManagerRunning() const { return clockManager.joinable(); }

    // The enumeration ScanUncoreDevices uses (tests and replaying kernels supply their own).
    void SetPciEnumerator(PciEnumerator enumerator) { pciEnumerator_ = std::move(enumerator); }

protected:
    bool UseMpTableForTopology() override;
    bool AllocateThreadRecords(int count) override;
    void RegisterThreadSlots() override;
    void ReadThreadRegisters(int index, bool full) override;
    CDynamicList<GPRegInfo>* GetTripleSampleList(int index) override;
    void ComputeDerivedStates() override;
    void AfterFirstPass() override;

private:
    uint32_t FamilyModelOf(int index);
    void ReadIdentification(int index);
    void ReadCpuidThroughLimit(int index);
    void ReadEveryPassRegisters(int index);
    void ReadFullPassRegisters(int index);
    void ReadPowerAndTurboRegisters(int index);
    void ReadUncoreRatio(int index);
    void ReadExtendedLeaves(int index);
    void ComputeThreadState(int index);
    void ComputeFeatureBits(int index);
    bool RatioUnlocked(int index);
    bool ExtremeEdition(int index, const char* brand);
    void ComputeDefaultVoltage(int index);
    void ComputePowerLimits(int index);
    // The clock side of the full pass: multipliers, bus clock and rated frequency, and the
    // time-stamp and crystal clocks. They arrive with the clock-measurement threads.
    void ComputeClockFields(int index);
    void ComputeBusClockAndRatedFrequency(int index);
    void ComputeCrystalClock(int index);
    // Initialize step 10: starts the clock-measurement manager thread. The manager and its
    // sampling threads arrive with the clock-measurement change; until then nothing starts.
    void StartClockManager();

    std::unique_ptr<IntelThreadRecord[]> records;
    std::unique_ptr<IntelThreadState[]> states;
    uint32_t uncoreDeviceCount = 0;
    std::thread clockManager;
    std::atomic<bool> clockCountersStale{false};
    std::atomic<bool> stopRequested{false};
    int recordCount_ = 0;
    PciEnumerator pciEnumerator_;
};
