// The AMD system of the simulated machine this process runs on, built through the real path
// (the driver client, the preload library, the driver core and the machine's SMUs).
#pragma once

#include "amd/amd_system.h"
#include "amd/amd_zen_package.h"

#include <memory>
#include <string>
#include <vector>

struct ZenSystemProbe {
    std::unique_ptr<AmdSystem> system;
    int status = -1;

    // Creates and initialises the system.
    ZenSystemProbe();

    std::vector<AmdZenPackage*> ZenPackages() const;
    // The text of the package's property with that id; empty when it has none.
    static std::string PropertyText(AmdZenPackage& package, int id);
    // The names of a category's sensors, in list order.
    static std::vector<std::string> SensorNames(AmdZenPackage& package, const InfoFieldType& type);
    // The sensor of a category with that name; null when there is none.
    static class TypedSensor* FindSensor(AmdZenPackage& package, const InfoFieldType& type, const std::string& name);
};
