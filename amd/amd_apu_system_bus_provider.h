// The reference clock of family 12h and 14h APUs: their local APIC timer, which the driver
// measures, runs at twice the clock the multipliers refer to.
#pragma once

#include "model/system_bus_provider.h"

class AmdApuSystemBusProvider : public SystemBusProvider {
public:
    // Measures through the driver first, like the common provider (skipMeasurement false).
    explicit AmdApuSystemBusProvider(bool waitOnTimer, IKernelMode* kernel = nullptr);

    // Half the measured clock, MHz.
    float GetBusClock() override;
};
