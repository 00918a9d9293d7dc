// One line of a K10-style package box (families 10h to 16h): a die (node) with its
// temperature and load, or a single sensor without load.
#pragma once

#include "app/temp_load_provider.h"

class AmdDie;

class AmdK10TempLoadProvider : public ITempLoadProvider {
public:
    // The die's temperature sensor and load.
    explicit AmdK10TempLoadProvider(AmdDie* die);
    // A line of one sensor, without load.
    explicit AmdK10TempLoadProvider(SensorTemperature* sensor);

    SensorTemperature* GetTemperatureSensor() override;
    bool HasNestedLines() override { return false; }
    std::string GetLabel() override { return {}; }
    bool HasLoad() override { return die != nullptr; }
    IUtilization* GetLoadSource() override;
    bool HasThreadLoads() override { return die != nullptr; }
    // "[ 12%, 3% ]": the load of each core of the die, in core order.
    std::string GetThreadLoadsText() override;

private:
    AmdDie* die = nullptr;
    SensorTemperature* sensor = nullptr;
};
