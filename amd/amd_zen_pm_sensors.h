// Per-core power, voltage and temperature from an SMU power-management table: each sensor
// reads one entry of the table's copy (PmTableInfo), at the array offset of the table's
// layout plus the core's slot. The Zen package tries them first for every core and keeps one
// only when IsUsable() says so.
#pragma once

#include "amd/pm_table_layout.h"
#include "model/sensor_types.h"

#include <cstdint>
#include <memory>
#include <string>

class PmTableInfo;

// What a PM sensor reads: its name ("%d" for the core position), kind, the layout's array
// and the factor from the table's unit to the sensor's.
struct PmTableEntryKind {
    const char* nameFormat;
    int kind;
    uint32_t PmTableLayout::*array;
    float scale;
};

// One entry of a PM table as a sensor of category Base; Derived names the entry with its
// kEntry. offset: one of the layout's array offsets (negative for an unsupported layout), kept
// for the sensor's life even when the table's version changes; coreSlot: the core's slot in
// the table (its pmCoreIndex).
template <class Derived, class Base>
class AmdZenPmSensor : public Base {
public:
    AmdZenPmSensor(std::string name, int kind, int32_t offset, int64_t coreSlot, std::shared_ptr<PmTableInfo> table);

    // Core corePosition (its place in the package's cores, for the name) at coreSlot of the
    // table's current layout.
    static std::shared_ptr<Derived> ForCore(int corePosition, int64_t coreSlot, std::shared_ptr<PmTableInfo> table);

    // value = (int64)(entry x scale), the product taken in single precision; false (value
    // unchanged) when the entry lies outside the table or holds no number that fits.
    bool Read(IKernelMode* kernel) override;
    // True when the entry lies inside the table and reads as a value above 0. Asked once,
    // right after construction.
    bool IsUsable();

    int32_t GetOffset() const { return offset; }
    int64_t GetCoreSlot() const { return coreSlot; }
    const std::shared_ptr<PmTableInfo>& GetTable() const { return table; }

private:
    int32_t offset;
    int64_t coreSlot;
    std::shared_ptr<PmTableInfo> table;
};

// "Core #c Power", kind 1, watts x 1000.
class AmdZenPmPowerSensor : public AmdZenPmSensor<AmdZenPmPowerSensor, SensorPower> {
public:
    static constexpr PmTableEntryKind kEntry = {"Core #%d Power", 1, &PmTableLayout::powerOffset, 1000.0f};
    using AmdZenPmSensor::AmdZenPmSensor;
};

// "Core #c Voltage", kind 0, volts x 1000000.
class AmdZenPmVoltageSensor : public AmdZenPmSensor<AmdZenPmVoltageSensor, SensorVoltage> {
public:
    static constexpr PmTableEntryKind kEntry = {"Core #%d Voltage", 0, &PmTableLayout::voltageOffset, 1000000.0f};
    using AmdZenPmSensor::AmdZenPmSensor;
};

// "Core #c Temperature", kind 1, degrees x 1000. Never throttles, is never critical and never
// warns: the table carries no limit of the core.
class AmdZenPmTempSensor : public AmdZenPmSensor<AmdZenPmTempSensor, SensorTemperature> {
public:
    static constexpr PmTableEntryKind kEntry = {"Core #%d Temperature", 1, &PmTableLayout::temperatureOffset,
                                                1000.0f};
    using AmdZenPmSensor::AmdZenPmSensor;

    bool IsThrottling() override;
    bool IsCritical() override;
    bool HasWarning() override;
};
