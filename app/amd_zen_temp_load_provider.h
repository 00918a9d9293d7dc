// The lines of a Zen package box: a CCD (with its load, or as the heading of its cores' own
// lines when the SMU table gives every core a temperature), or a single package sensor (Tctl,
// Tdie) without load.
#pragma once

#include "app/temp_load_provider.h"

class AmdCcd;

class AmdZenTempLoadProvider : public ITempLoadProvider {
public:
    // The CCD's line: its temperature sensor; nested core lines when the first core of its
    // first complex reads its temperature from the PM table, the CCD's load otherwise.
    explicit AmdZenTempLoadProvider(AmdCcd* ccd);
    // A line of one sensor, without load.
    explicit AmdZenTempLoadProvider(SensorTemperature* sensor);

    SensorTemperature* GetTemperatureSensor() override;
    bool HasNestedLines() override { return perCoreReadings; }
    std::string GetLabel() override { return {}; }
    bool HasLoad() override;
    IUtilization* GetLoadSource() override;
    bool HasThreadLoads() override { return HasLoad(); }
    // "CCX #n: [ 12%, 3% ]" per complex, one complex per line.
    std::string GetThreadLoadsText() override;

    AmdCcd* GetCcd() const { return ccd; }

private:
    AmdCcd* ccd = nullptr;
    SensorTemperature* sensor = nullptr;
    bool perCoreReadings = false;
};
