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
// always belongs together; the effective clock is the highest core's. Figures whose sensor has
// no reading are 0.
class GenericCoreFrequencyProvider : public ICoreFrequencyProvider {
public:
    // packages must outlive the provider. measuredClock (thousandths of a MHz, 0 for none): the
    // processor clock measured at start-up, the package's frequency when no multiplier gives one.
    explicit GenericCoreFrequencyProvider(const std::vector<std::shared_ptr<CpuPackage>>* packages,
                                          int64_t measuredClock = 0);

    bool HasEffectiveClock() override { return effectiveClock_; }
    FrequencyInfo GetFrequencyInfo(int packageIndex, int coreIndex) override;
    int64_t GetEffectiveFrequency(int packageIndex, int coreIndex) override;

private:
    const std::vector<std::shared_ptr<CpuPackage>>* packages_;
    std::shared_ptr<SystemBusProvider> busProvider_;
    int64_t measuredClock_;
    bool effectiveClock_ = false;
};
