// The five figures of a package's power line, in milliwatts; -1 when missing (no sensor, or a
// sensor without a reading).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CpuPackage;
class Sensor;

class IPowerReportProvider {
public:
    virtual ~IPowerReportProvider() = default;
    virtual int64_t GetPackagePower() = 0;
    virtual int64_t GetCoresPower() = 0;
    virtual int64_t GetGraphicsPower() = 0;
    virtual int64_t GetUncorePower() = 0;
    virtual int64_t GetDramPower() = 0;
    // The package's power list is not empty.
    virtual bool HasPower() = 0;
};

// The energy-status planes of a legacy package; uncore is what the package figure leaves after
// the cores (and the graphics), never below 0.
class LegacyPowerReportProvider : public IPowerReportProvider {
public:
    explicit LegacyPowerReportProvider(CpuPackage* package);

    int64_t GetPackagePower() override;
    int64_t GetCoresPower() override;
    int64_t GetGraphicsPower() override;
    int64_t GetUncorePower() override;
    int64_t GetDramPower() override;
    bool HasPower() override;

private:
    CpuPackage* package_;
    std::shared_ptr<Sensor> packageSensor_;
    std::shared_ptr<Sensor> coresSensor_;
    std::shared_ptr<Sensor> graphicsSensor_;
    std::shared_ptr<Sensor> dramSensor_;
};

// The power line of a Zen package: package power from the package energy counter, cores as
// the sum of the per-core sensors, uncore as what the package leaves after the cores (0 below
// 1 mW). A Zen package has no graphics or DRAM figure.
class AmdZenPowerReportProvider : public IPowerReportProvider {
public:
    explicit AmdZenPowerReportProvider(CpuPackage* package);

    int64_t GetPackagePower() override;
    int64_t GetCoresPower() override;
    int64_t GetGraphicsPower() override;
    int64_t GetUncorePower() override;
    int64_t GetDramPower() override;
    bool HasPower() override;

private:
    CpuPackage* package_;
    std::shared_ptr<Sensor> packageSensor_;
    std::vector<std::shared_ptr<Sensor>> coreSensors_;
};
