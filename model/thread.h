// One logical processor of the tree: its load, its topology record, its register provider and
// the sensors that answer its clocks (threads of one core share the core's sensors).
#pragma once

#include "model/utilization.h"
#include "platform/thread_index.h"

#include <memory>

class CpuHardwareProvider;
class Sensor;
class SensorTemperature;

class Thread : public IUtilization, public IFrequency {
public:
    int64_t GetUtilization() override { return utilization; }
    int64_t GetFrequency() override { return ValueOf(frequencySensor); }
    int64_t GetEffectiveFrequency() override { return ValueOf(effectiveFrequencySensor); }
    int64_t GetRatio() override { return ValueOf(ratioSensor); }

    int64_t utilization = 0;  // thousandths of a percent
    CThreadIndex::CThreadInfo info;
    std::shared_ptr<CpuHardwareProvider> provider;
    std::shared_ptr<SensorTemperature> temperatureSensor;
    std::shared_ptr<Sensor> effectiveFrequencySensor;
    std::shared_ptr<Sensor> frequencySensor;
    std::shared_ptr<Sensor> ratioSensor;

private:
    static int64_t ValueOf(const std::shared_ptr<Sensor>& sensor);
};
