// A vendor-neutral system with register caches but no temperature, clock or power sensors;
// the register dump uses it when the vendor system could not start.
#pragma once

#include "model/system.h"

class GenericSystem : public System {
public:
    using System::System;

    // The generic system, created on first call from a fresh identification; Init is left
    // to the caller. DestroySystems deletes it.
    static GenericSystem* Instance();

    // One package per package of the topology index.
    int CreatePackages() override;
};
