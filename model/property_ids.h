// Property ids and the names shown beside them. The id decides where the information element
// places a property; several classes share an id when they answer the same question for
// different processors.
#pragma once

namespace PropertyId {

inline constexpr int ProcessorModel = 1;
inline constexpr int CodeName = 2;
inline constexpr int Platform = 3;
inline constexpr int Revision = 4;
inline constexpr int Cpuid = 5;
inline constexpr int ProcessNode = 6;          // value: nanometres x 1000
inline constexpr int ThermalDesignPower = 7;   // value: watts x 1000
inline constexpr int TjMax = 8;                // value: degrees Celsius x 1000
inline constexpr int TemperatureLimit = 9;     // value: TCaseMax or the HTC limit
inline constexpr int BaseMultiplier = 10;      // value
inline constexpr int TurboMultiplier = 11;     // value

}  // namespace PropertyId

namespace PropertyName {

inline constexpr const char* ProcessorModel = "Processor Model";
inline constexpr const char* CodeName = "Processor Code Name";
inline constexpr const char* Platform = "Platform";
inline constexpr const char* Revision = "Revision";
inline constexpr const char* Cpuid = "CPUID";
inline constexpr const char* ProcessNode = "Process Node";
inline constexpr const char* ThermalDesignPower = "Thermal Design Power";
inline constexpr const char* TjMax = "Maximum Junction Temperature (TjMax)";
inline constexpr const char* TCaseMax = "Maximum Case Temperature (TCaseMax)";
inline constexpr const char* HtcTemperatureLimit = "Hardware Thermal Control Temperature Limit";
inline constexpr const char* BaseMultiplier = "Base Core Multiplier";
inline constexpr const char* TurboMultiplier = "Turbo Core Multiplier";
inline constexpr const char* BoostMultiplier = "Boost Core Multiplier";
inline constexpr const char* CompactBoostMultiplier = "Compact Core Boost Multiplier";

}  // namespace PropertyName
