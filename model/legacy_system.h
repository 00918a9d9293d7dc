// The system of every processor whose vendor is not AMD: it wraps the per-vendor legacy
// measurement engine (Intel, VIA/Centaur) into packages.
#pragma once

#include "model/system.h"

class LegacySystem : public System {
public:
    using System::System;

    // Creates the engine for the vendor and one package per engine package. Without an
    // engine for the vendor there is nothing to measure: no processors found.
    int CreatePackages() override;
};
