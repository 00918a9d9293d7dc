// What the legacy package shows from the engine directly: core temperatures, the engine's
// bus clock, and the thermal and turbo limits.
#pragma once

#include "model/property.h"
#include "model/sensor_types.h"
#include "model/system_bus_provider.h"

class CArdentis;

// "Core #c Temperature", or "Core #c TjMax delta Temperature" when the processor has no
// digital sensor with a known TjMax. Degrees Celsius x 1000.
class LegacyCoreThermalSensor : public SensorTemperature {
public:
    // corePosition: the core's place in the package; cpu: the engine's thread index.
    LegacyCoreThermalSensor(int corePosition, int cpu, CArdentis* engine);
    // False when the engine has no temperature (0).
    bool Read(IKernelMode* kernel) override;
    bool IsThrottling() override;
    // The engine's answer; once it was critical the sensor keeps its warning.
    bool IsCritical() override;
    bool HasWarning() override;

private:
    bool criticalLatched = false;
    int cpu;
    CArdentis* engine;
};

// The bus clock the engine measures (its argument is not needed).
class LegacySystemBusProvider : public SystemBusProvider {
public:
    explicit LegacySystemBusProvider(CArdentis* engine, IKernelMode* kernel = nullptr);
    void Update(const std::shared_ptr<CpuHardwareProvider>& provider) override;

private:
    CArdentis* engine;
};

// Common part of the legacy limits: a value property answered by the engine for one thread.
class LegacyEngineProperty : public ValueProperty {
public:
    bool IsAvailable() override;

protected:
    LegacyEngineProperty(const char* name, int id, int cpu, CArdentis* engine);

    int cpu;
    CArdentis* engine;
};

// "Turbo Core Multiplier": "x39.00".
class LegacyCpuTurboClockRatioProperty : public LegacyEngineProperty {
public:
    LegacyCpuTurboClockRatioProperty(int cpu, CArdentis* engine);
    std::string ToString() override;
    int64_t GetValue() override;
};

// "Maximum Case Temperature (TCaseMax)": whole degrees.
class LegacyTCaseMaxProperty : public LegacyEngineProperty {
public:
    LegacyTCaseMaxProperty(int cpu, CArdentis* engine);
    std::string ToString() override;
    int64_t GetValue() override;
};

// "Maximum Junction Temperature (TjMax)": whole degrees.
class LegacyTJunctionMaxProperty : public LegacyEngineProperty {
public:
    LegacyTJunctionMaxProperty(int cpu, CArdentis* engine);
    std::string ToString() override;
    int64_t GetValue() override;
};
