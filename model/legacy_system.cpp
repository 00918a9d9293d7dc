#include "model/legacy_system.h"

int LegacySystem::CreatePackages() {
    // No engine exists for any vendor yet.
    return kSystemNoProcessors;
}
