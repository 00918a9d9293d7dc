// What one temperature/load line of a package box shows.
#pragma once

#include "model/block.h"
#include "model/thread.h"

#include <string>

class SensorTemperature;

class ITempLoadProvider {
public:
    virtual ~ITempLoadProvider() = default;
    // Null when the line has no temperature.
    virtual SensorTemperature* GetTemperatureSensor() = 0;
    // The line is a group whose members get lines of their own.
    virtual bool HasNestedLines() = 0;
    virtual std::string GetLabel() = 0;
    virtual bool HasLoad() = 0;
    // Null when there is none.
    virtual IUtilization* GetLoadSource() = 0;
    virtual bool HasThreadLoads() = 0;
    virtual std::string GetThreadLoadsText() = 0;
};

// One line per core: the temperature of the core's first thread and the core's load.
class GenericTempLoadProvider : public ITempLoadProvider {
public:
    // label: what the line shows in place of a temperature sensor's name when it has none.
    explicit GenericTempLoadProvider(Block<Thread>* core, std::string label = {});

    SensorTemperature* GetTemperatureSensor() override { return sensor_; }
    bool HasNestedLines() override { return false; }
    std::string GetLabel() override { return label_; }
    bool HasLoad() override { return core_ != nullptr; }
    IUtilization* GetLoadSource() override { return core_; }
    bool HasThreadLoads() override { return false; }
    std::string GetThreadLoadsText() override { return {}; }

private:
    Block<Thread>* core_;
    SensorTemperature* sensor_ = nullptr;
    std::string label_;
};
