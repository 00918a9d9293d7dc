/*
 * Provides the sensors and properties that the legacy package reads straight from the engine for
 * one thread index. Each one converts the engine's degrees or multiplier into thousandths, or
 * formats them as text. The bus provider falls back to the engine's derived bus clock when no
 * measurement is possible.
 */
#include "model/legacy_sensors.h"

#include "engine/ardentis.h"
#include "model/format_string.h"
#include "model/property_ids.h"
#include "model/sensor_kinds.h"

namespace {

// Each bus clock update gives the engine 5000 microseconds, that is 5 ms, to measure in.
constexpr uint32_t kBusClockWindowUs = 5000;

std::string ThermalName(int corePosition, int cpu, CArdentis* engine) {
    // The absolute name requires both a digital sensor and a TjMax above 0. The name is fixed
    // once, at construction.
    const bool absolute = engine->HasDigitalThermalSensor(cpu) && engine->GetTjMax(cpu) > 0;
    std::string name;
    return FormatString(name, absolute ? "Core #%d Temperature" : "Core #%d TjMax delta Temperature", corePosition);
}

std::string Degrees(int degrees) {
    std::string text;
    // The value is widened to long long so that it matches the %lld format.
    return FormatString(text, "%lld", static_cast<long long>(degrees));
}

}  // namespace

LegacyCoreThermalSensor::LegacyCoreThermalSensor(int corePosition, int cpu, CArdentis* engine)
    : SensorTemperature(ThermalName(corePosition, cpu, engine), SensorKind::TemperatureCore),
      cpu(cpu),
      engine(engine) {}

bool LegacyCoreThermalSensor::Read(IKernelMode*) {
    // Degrees to thousandths: 45.5 becomes 45500, and anything below a thousandth is cut.
    value = static_cast<int64_t>(engine->GetTemperature(cpu) * 1000.0f);
    return value != 0;
}

bool LegacyCoreThermalSensor::IsThrottling() {
    return engine->IsThrottling(cpu);
}

bool LegacyCoreThermalSensor::IsCritical() {
    const bool critical = engine->IsCritical(cpu);
    if (critical) {
        // The latch is set only from inside IsCritical, so HasWarning stays false until some call
        // has seen a critical answer. Nothing clears it afterwards.
        criticalLatched = true;
    }
    return critical;
}

bool LegacyCoreThermalSensor::HasWarning() {
    return criticalLatched;
}

LegacySystemBusProvider::LegacySystemBusProvider(CArdentis* engine, IKernelMode* kernel)
    : SystemBusProvider(true, false, kernel), engine(engine) {}

void LegacySystemBusProvider::Update(const std::shared_ptr<CpuHardwareProvider>&) {
    // The measuring window is the only input; the provider argument is never used.
    busClock = engine->GetBusClock(kBusClockWindowUs);
    if (busClock == 0.0f) {
        // Nothing to measure the bus against (no local APIC timer, as on a VIA C3): the bus
        // clock the engine derives from the measured processor clock and the multiplier.
        busClock = engine->GetClockInfo(0).busClock;
    }
}

LegacyEngineProperty::LegacyEngineProperty(const char* name, int id, int cpu, CArdentis* engine)
    : ValueProperty(name, &InfoFieldType::Miscellaneous, id), cpu(cpu), engine(engine) {}

bool LegacyEngineProperty::IsAvailable() {
    // Always available: the package decides by itself whether to add these properties.
    return true;
}

LegacyCpuTurboClockRatioProperty::LegacyCpuTurboClockRatioProperty(int cpu, CArdentis* engine)
    : LegacyEngineProperty(PropertyName::TurboMultiplier, PropertyId::TurboMultiplier, cpu, engine) {}

std::string LegacyCpuTurboClockRatioProperty::ToString() {
    std::string text;
    return FormatString(text, "x%.2f", static_cast<double>(engine->GetClockInfo(cpu).turboMultiplier));
}

int64_t LegacyCpuTurboClockRatioProperty::GetValue() {
    // Thousandths, as ValueProperty requires: 39.0 becomes 39000.
    return static_cast<int64_t>(engine->GetClockInfo(cpu).turboMultiplier * 1000.0f);
}

LegacyTCaseMaxProperty::LegacyTCaseMaxProperty(int cpu, CArdentis* engine)
    : LegacyEngineProperty(PropertyName::TCaseMax, PropertyId::TemperatureLimit, cpu, engine) {}

std::string LegacyTCaseMaxProperty::ToString() {
    // TCaseMax and TjMax read the same engine value; only their name and id differ.
    return Degrees(engine->GetTjMax(cpu));
}

int64_t LegacyTCaseMaxProperty::GetValue() {
    // Widened before multiplying: 100 degrees becomes 100000.
    return int64_t{engine->GetTjMax(cpu)} * 1000;
}

LegacyTJunctionMaxProperty::LegacyTJunctionMaxProperty(int cpu, CArdentis* engine)
    : LegacyEngineProperty(PropertyName::TjMax, PropertyId::TjMax, cpu, engine) {}

std::string LegacyTJunctionMaxProperty::ToString() {
    return Degrees(engine->GetTjMax(cpu));
}

int64_t LegacyTJunctionMaxProperty::GetValue() {
    return int64_t{engine->GetTjMax(cpu)} * 1000;
}
