// VIA/Centaur register-to-quantity conversions: temperatures, voltages and the C7 platform
// flags.
#pragma once

#include "platform/kernel_mode.h"

#include <cstdint>

namespace ardentis::via {

// C7 of model 10, CPUID 0xC0000002 eax: whole degrees in bits 31:8, bit 7 rounds up.
uint32_t CelsiusFromC7PowerState(uint32_t eax);

// MSR 0x1423 (or the temperature a CPUID leaf stored in its place): degrees Celsius.
uint32_t CelsiusFromTemperatureRegister(uint32_t eax);

// ACPI fallback: temperature and limit in degrees Celsius (signed 16 bits).
int AcpiCelsius(const AcpiTemperature& acpi);
int AcpiLimitCelsius(const AcpiTemperature& acpi);

// Nano class: 12.5 mV steps above a VID of 7 (bits 6:0); 0 V for VIDs 0 to 7, which name no
// voltage.
float NanoVoltsFromVid(uint32_t vid);
// C7: 0.7 V + 16 mV steps of VID bits 5:0.
float C7VoltsFromVid(uint32_t vid);
// C7 and Nano full pass: the default voltage of perfStatus' high half (VID bits 7:0).
float DefaultVoltsFromPerfStatusHi(uint32_t edx);

// C7 platform flags (0 mobile, 1 desktop, 2 Eden, 3 C7-D) of MSR 0x1153 (model 10) and
// MSR 0x1154 (model 13).
uint8_t PlatformFlagsModel10(uint32_t msr1153Eax);
uint8_t PlatformFlagsModel13(uint32_t msr1154Eax);

}  // namespace ardentis::via
