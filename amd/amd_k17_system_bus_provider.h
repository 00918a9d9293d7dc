// The bus clock of Zen processors: a measured 25 MHz reference is the 100 MHz bus it feeds.
#pragma once

#include "model/system_bus_provider.h"

class AmdK17SystemBusProvider : public SystemBusProvider {
public:
    explicit AmdK17SystemBusProvider(IKernelMode* kernel = nullptr);

    // Four times a measured clock above 23 and below 28 MHz; any other clock as measured.
    float GetBusClock() override;
};
