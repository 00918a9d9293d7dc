// Clock figures for the information box.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CpuPackage;
class SystemBusProvider;

// Thousandths of the multiplier, of a MHz (bus) and of a MHz (core clock); 0 unless set.
struct FrequencyInfo {
    int64_t ratio = 0;
    int64_t bus = 0;
    int64_t frequency = 0;
};

class ICoreFrequencyProvider {
public:
    virtual ~ICoreFrequencyProvider() = default;
    virtual bool HasEffectiveClock() = 0;
    // coreIndex < 0 stands for the whole package.
    virtual FrequencyInfo GetFrequencyInfo(int packageIndex, int coreIndex) = 0;
    virtual int64_t GetEffectiveFrequency(int packageIndex, int coreIndex) = 0;
};

// The package answer is the fastest thread's clock with its own multiplier, so the pair shown
// always belongs together; the effective clock is the highest core's.
class GenericCoreFrequencyProvider : public ICoreFrequencyProvider {
public:
    // packages must outlive the provider.
    explicit GenericCoreFrequencyProvider(const std::vector<std::shared_ptr<CpuPackage>>* packages);

    bool HasEffectiveClock() override { return effectiveClock_; }
    FrequencyInfo GetFrequencyInfo(int packageIndex, int coreIndex) override;
    int64_t GetEffectiveFrequency(int packageIndex, int coreIndex) override;

private:
    const std::vector<std::shared_ptr<CpuPackage>>* packages_;
    std::shared_ptr<SystemBusProvider> busProvider_;
    bool effectiveClock_ = false;
};
