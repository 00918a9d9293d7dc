// Load sensors: one logical processor, and the whole package.
#pragma once

#include "model/sensor_types.h"

#include <memory>

class IUtilization;
class Thread;

// "Core #c Thread #t Load": the thread's load as its package last sampled it.
class CpuThreadUtilizationSensor : public SensorUtilization {
public:
    // corePosition: the core's place in its package; the thread number comes from its topology.
    CpuThreadUtilizationSensor(std::shared_ptr<Thread> thread, int corePosition);
    bool Read(IKernelMode* kernel) override;

private:
    std::shared_ptr<Thread> thread;
};

// "Package Load": the average of the package's cores.
class CpuPackageUtilizationSensor : public SensorUtilization {
public:
    // package: the package's load view; the package owns this sensor and outlives it.
    explicit CpuPackageUtilizationSensor(IUtilization* package);
    bool Read(IKernelMode* kernel) override;

private:
    IUtilization* package;
};
