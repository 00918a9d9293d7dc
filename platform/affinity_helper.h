// Pinning the calling thread to one logical processor, and undoing it.
#pragma once

#include <cstdint>
#include <vector>

class IAffinityHelper {
public:
    virtual ~IAffinityHelper() = default;
    // Pushes the calling thread's current affinity onto this object's stack.
    virtual void SaveAffinity() = 0;
    // Pops the newest saved affinity and applies it; nothing when none is saved.
    virtual void RestoreAffinity() = 0;
    // Pins the calling thread to processor cpu; false when the system refuses (or cpu lies
    // beyond the process affinity set).
    virtual bool SetAffinity(uint64_t cpu) = 0;
    // Drops every saved affinity and gives the calling thread the process affinity again.
    virtual void ResetAffinity() = 0;
    // Online processors when the process affinity was captured.
    virtual long GetOnlineCpuCount() = 0;
};

// The process affinity and the online processor count are captured once, by the first
// construction in the process; every object starts from a copy of that affinity.
class AffinityHelper : public IAffinityHelper {
public:
    AffinityHelper();
    ~AffinityHelper() override;

    AffinityHelper(const AffinityHelper&) = delete;
    AffinityHelper& operator=(const AffinityHelper&) = delete;

    void SaveAffinity() override;
    void RestoreAffinity() override;
    bool SetAffinity(uint64_t cpu) override;
    void ResetAffinity() override;
    long GetOnlineCpuCount() override;

    // Capacity in processors of the captured process affinity; 0 when it could not be read.
    static uint32_t GetSetSize();

    // One CPU set, in the words the affinity calls take.
    using CpuSetWords = std::vector<unsigned long>;

private:
    bool Apply();

    CpuSetWords working_;
    std::vector<CpuSetWords> saved_;
};
