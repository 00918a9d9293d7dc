// The typed sensor bases: each fixes its category, carries the kind its creator gives it and
// reads its value from the hardware in Update. Units of the value (thousandths): degrees
// Celsius, watts, percent of load, millivolts (so microvolts), MHz, plain multiplier.
#pragma once

#include <string>

#include "model/sensor.h"

class IKernelMode;

// Common part of the typed sensors below; a device list holds them as InfoField, and a refresh
// pass reaches Update through this class.
class TypedSensor : public Sensor {
public:
    virtual int GetKind() const;
    // Reads the hardware (Read) and records whether that gave a reading (IsAvailable); the
    // answer is Read's.
    bool Update(IKernelMode* kernel);

protected:
    TypedSensor(std::string name, const InfoFieldType* type, int kind);

    // Reads the hardware and stores the new value; false when there was nothing to read (the
    // hardware is absent, or the reading failed): what the value then holds is the concrete
    // sensor's choice, and it is not shown as a reading.
    virtual bool Read(IKernelMode* kernel) = 0;

    int kind;
};

class SensorTemperature : public TypedSensor {
public:
    SensorTemperature(std::string name, int kind);

    // At the thermal limit: shown in the warning colour.
    virtual bool IsThrottling() = 0;
    // In the critical state: shown in the critical colour with the "(!) " marker.
    virtual bool IsCritical() = 0;
    // Shown with the "(!) " marker.
    virtual bool HasWarning() = 0;
};

class SensorPower : public TypedSensor {
public:
    SensorPower(std::string name, int kind);
};

class SensorUtilization : public TypedSensor {
public:
    SensorUtilization(std::string name, int kind);
};

class SensorVoltage : public TypedSensor {
public:
    SensorVoltage(std::string name, int kind);
};

class SensorFrequency : public TypedSensor {
public:
    SensorFrequency(std::string name, int kind);
};

class SensorRatio : public TypedSensor {
public:
    SensorRatio(std::string name, int kind);
};
