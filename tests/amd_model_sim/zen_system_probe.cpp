/*
 * Gives the simulated-machine tests one AmdSystem built over the process's kernel access, plus
 * lookups on a Zen package. The constructor reads the CPUID identification and initialises the
 * system. The helpers read property text and sensor names, or find a sensor by name.
 */
#include "zen_system_probe.h"

#include "model/cpu_identification.h"
#include "model/property.h"
#include "model/sensor_types.h"
#include "platform/kernel_access.h"

ZenSystemProbe::ZenSystemProbe() {
    IKernelMode* kernel = ardentis::ProcessKernelMode();
    CpuIdentification id;
    ReadCpuIdentification(kernel, id);
    system = std::make_unique<AmdSystem>(id, kernel);
    // Init's result is kept rather than thrown, so SetUp can assert it is 0 before any package is
    // used.
    status = system->Init();
}

// Packages that are not AmdZenPackage are skipped; order follows GetPackages.
std::vector<AmdZenPackage*> ZenSystemProbe::ZenPackages() const {
    std::vector<AmdZenPackage*> packages;
    for (const auto& package : system->GetPackages()) {
        if (auto* zen = dynamic_cast<AmdZenPackage*>(package.get())) {
            packages.push_back(zen);
        }
    }
    return packages;
}

std::string ZenSystemProbe::PropertyText(AmdZenPackage& package, int id) {
    const auto& property = package.GetProperty(id);
    // An absent property yields "", matching the empty expectations in the machine table.
    return property ? property->ToString() : std::string();
}

std::vector<std::string> ZenSystemProbe::SensorNames(AmdZenPackage& package, const InfoFieldType& type) {
    std::vector<std::string> names;
    for (const auto& field : package.GetInfoFields(type)) {
        names.push_back(field->GetName());
    }
    return names;
}

// The first field with that name wins; null when none matches or it is not a TypedSensor.
TypedSensor* ZenSystemProbe::FindSensor(AmdZenPackage& package, const InfoFieldType& type, const std::string& name) {
    for (const auto& field : package.GetInfoFields(type)) {
        if (field->GetName() == name) {
            return dynamic_cast<TypedSensor*>(field.get());
        }
    }
    return nullptr;
}
