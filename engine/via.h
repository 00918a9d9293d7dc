// CVIA: the engine for "CentaurHauls" processors (IDT WinChip, VIA C3, C7/Eden and Nano). Each
// logical thread is keyed by its signature (CPUID leaf 1 eax without the stepping). The
// temperature comes from MSR 0x1423 or a Centaur CPUID leaf on the C7 and Nano, else from the
// ACPI fallback of the kernel interface; multipliers from the power-on configuration (C3),
// the WinChip clock registers or the performance status; no clock-measurement threads.
#pragma once

#include "engine/ardentis.h"
#include "engine/via_thread_record.h"
#include "engine/via_thread_state.h"

#include <cstdint>
#include <memory>

class CVIA : public CArdentis {
public:
    // kernel is not owned; by default the process-wide driver client.
    explicit CVIA(IKernelMode* kernel);
    CVIA();
    ~CVIA() override;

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
    // Also collects the Centaur leaves from 0xC0000000.
    std::unique_ptr<FunctionInfoList> GetExtendedCpuidLeaves(int index) override;
    uint32_t GetFeatureFlags(int index) override;
    uint32_t GetExtendedFeatureFlags(int index) override;
    int GetPciScanLimit() override;
    bool IsValidThread(int index) override;
    CDynamicList<GPRegInfo>* GetThreadRegisterList(int index) override;

    // The hardware pass: a full pass reads identification and every register, a light pass
    // the performance status and the temperature.
    virtual void RunPass(bool full, bool tripleSampling);
    // Multipliers, clocks, voltages, platform and cache sizes of every thread from its record.
    virtual void ComputeThreadStates();
    // Logical processors sharing the thread's cache of that level (CPUID leaf 4); 0 when the
    // thread reports no such cache.
    virtual uint32_t GetCacheSharing(int index, uint32_t level);
    // Cores per package that CPUID leaf 4 reports with the thread's cache of that level; 0
    // when the thread reports no such cache.
    virtual uint32_t GetCacheCoreSharing(int index, uint32_t level);
    // Writes "[Mobile ]name[-M][ suffix][ (codeName)]" into out (100 bytes); an empty name
    // reads "VIA Processor" (without "-M").
    virtual void FormatProcessorName(char* out, const char* name, const char* suffix, const char* codeName,
                                     bool mobile);

    // The signature is above 0x69F: temperature from MSR 0x1423 or a Centaur CPUID leaf.
    bool HasViaSensor(int index);
    // The multiplier the thread runs at now; 0 when its registers give none.
    float GetCurrentMultiplier(int index);

    // The thread's readings and derived state; null for a bad index.
    const ViaThreadRecord* GetRecord(int index);
    const ViaThreadState* GetState(int index);

    static constexpr size_t kProcessorNameSize = 100;

protected:
    bool UseMpTableForTopology() override;
    bool AllocateThreadRecords(int count) override;
    void RegisterThreadSlots() override;
    void ReadThreadRegisters(int index, bool full) override;
    CDynamicList<GPRegInfo>* GetTripleSampleList(int index) override;
    void ComputeDerivedStates() override;

private:
    void ReadIdentification(int index);
    void ReadCacheLeaves(int index);
    void ReadExtendedLeaves(int index);
    void ReadFullPassRegisters(int index);
    void ReadTemperatureSource(int index);
    void StoreFirstThreadLoad(int index);
    void ComputeThreadState(int index);
    void ComputeFeatureBits(int index);
    void ComputeCacheSizes(int index);
    void ComputeMultipliers(int index);
    float FullPassBusClock(int index);
    const CpuRegisters* CacheLeafOfLevel(int index, uint32_t level);

    std::unique_ptr<ViaThreadRecord[]> records;
    std::unique_ptr<ViaThreadState[]> states;
    int recordCount_ = 0;
};
