// One line of a K10-style package box (families 10h to 16h): a die (node) with its
// temperature and load, or a single sensor without load.
#pragma once

#include "app/temp_load_provider.h"

class AmdDie;

class AmdK10TempLoadProvider : public ITempLoadProvider {
public:
    // The die's temperature sensor and load; label: what the line shows in place of the
    // sensor's name when the die has none (no node found, as in a virtual machine).
    explicit AmdK10TempLoadProvider(AmdDie* die, std::string label = {});
    // A line of one sensor, without load.
    explicit AmdK10TempLoadProvider(SensorTemperature* sensor);

    SensorTemperature* GetTemperatureSensor() override;
    bool HasNestedLines() override { return false; }
    std::string GetLabel() override { return label; }
    bool HasLoad() override { return die != nullptr; }
    IUtilization* GetLoadSource() override;
    bool HasThreadLoads() override { return die != nullptr; }
    // "[ 12%, 3% ]": the load of each core of the die, in core order.
    std::string GetThreadLoadsText() override;

private:
    AmdDie* die = nullptr;
    SensorTemperature* sensor = nullptr;
    std::string label;
};
