// Kinds of the common and legacy sensors, per category (the AMD sensors define their own).
// Power sensors take the kind of their power plane from their creator.
#pragma once

namespace SensorKind {

inline constexpr int TemperatureCore = 1;         // one core
inline constexpr int UtilizationThread = 0;       // one logical processor
inline constexpr int UtilizationPackage = 1;      // the whole package
inline constexpr int VoltageCore = 0;             // core VID
inline constexpr int FrequencyBus = 0;            // bus clock
inline constexpr int FrequencyCore = 1;           // core clock
inline constexpr int FrequencyCoreEffective = 2;  // effective (average active) core clock
inline constexpr int RatioCore = 0;               // core multiplier
// Power planes of the energy-status sensors.
inline constexpr int PowerPackage = 0;
inline constexpr int PowerCores = 1;
inline constexpr int PowerGraphics = 2;
inline constexpr int PowerDram = 4;
inline constexpr int PowerOther = 5;  // any other energy register

}  // namespace SensorKind
