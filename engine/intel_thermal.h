// Intel register-to-quantity conversions: temperatures, thermal limits, voltages and power.
#pragma once

#include "engine/gp_reg_info.h"
#include "platform/kernel_mode.h"

#include <cstdint>

namespace ardentis::intel {

// thermStatus: degrees below TjMax.
uint32_t ReadoutBelowTjMax(const GPRegInfo& thermStatus);
// thermStatus: the reading is valid.
bool ThermReadingValid(const GPRegInfo& thermStatus);
// thermStatus: the thermal status flag (at or above the thermal limit).
bool ThermStatusActive(const GPRegInfo& thermStatus);
// Degrees Celsius: tjMax - readout + offset.
float CelsiusFromReadout(int tjMax, uint32_t readout, int offset);

// temperatureTarget: TjMax in degrees Celsius.
int TjMaxCelsiusFromTarget(const GPRegInfo& temperatureTarget);
// temperatureTarget: degrees below TjMax where throttling starts.
uint32_t ThrottleOffsetFromTarget(const GPRegInfo& temperatureTarget);

// ACPI fallback: temperature and limit in degrees Celsius (signed 16 bits).
int AcpiCelsius(const AcpiTemperature& acpi);
int AcpiLimitCelsius(const AcpiTemperature& acpi);

// perfStatus of a modern core: the core voltage in volts.
float VoltsFromPerfStatus(const GPRegInfo& perfStatus);

// How a processor encodes its voltage identifier.
enum class VidEncoding {
    CoreMobile,   // 0.7125 V + 12.5 mV steps (also the later Atoms)
    CoreDesktop,  // 1.6125 V - 12.5 mV steps of the inverted 6-bit code
    Legacy,       // NetBurst and older: 0.7 V + 16 mV steps
};
float VoltsFromVid(uint32_t vid, VidEncoding encoding);

// Thermal design power in whole watts from the RAPL power info and unit registers.
uint32_t TdpWattsFromPowerInfo(const GPRegInfo& packagePowerInfo, const GPRegInfo& raplPowerUnit);
// Thermal design power and current from the turbo power limit register (1/8 units).
uint32_t TdpWattsFromTurboPowerLimit(const GPRegInfo& turboPowerLimit);
uint32_t TdcAmpsFromTurboPowerLimit(const GPRegInfo& turboPowerLimit);

}  // namespace ardentis::intel
