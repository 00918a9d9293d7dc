// The maximum junction temperature (TjMax) of an Intel processor, from its temperature-target
// register where it has one and from fixed per-model values where it does not.
#pragma once

#include <cstdint>

namespace ardentis::intel {

struct TjMaxInputs {
    uint32_t familyModel = 0;
    uint32_t signature = 0;
    bool hasDts = false;            // CPUID leaf 6: digital thermal sensor
    int acpiLimit = 0;              // ACPI fallback limit, for processors without one
    int targetTjMax = 0;            // temperatureTarget's TjMax field
    bool extConfigLowTjMax = false; // extConfigMsr bit 30
    bool mobile = false;
    bool extremeEdition = false;
    float busClock = 0.0f;          // MHz
    int coresPerPackage = 0;
};

// Degrees Celsius; 0 when the processor is not known.
int DetermineTjMaxCelsius(const TjMaxInputs& in);

}  // namespace ardentis::intel
