// The process-wide systems: the vendor system and the generic one the register dump asks for.
#include "amd/amd_system.h"
#include "model/generic_system.h"
#include "model/legacy_system.h"
#include "model/system.h"
#include "platform/kernel_access.h"

namespace {

System* vendorSystem = nullptr;
GenericSystem* genericSystem = nullptr;

// The model of a vendor's processors: the AMD model for "AuthenticAMD", the legacy engine's
// for every other vendor.
System* NewVendorSystem(const CpuIdentification& id, IKernelMode* kernel) {
    if (id.vendor == "AuthenticAMD") {
        return new AmdSystem(id, kernel);
    }
    return new LegacySystem(id, kernel);
}

}  // namespace

System* System::Instance() {
    if (vendorSystem == nullptr) {
        IKernelMode* kernel = ardentis::ProcessKernelMode();
        CpuIdentification id;
        ReadCpuIdentification(kernel, id);
        vendorSystem = NewVendorSystem(id, kernel);
    }
    return vendorSystem;
}

GenericSystem* GenericSystem::Instance() {
    if (genericSystem == nullptr) {
        IKernelMode* kernel = ardentis::ProcessKernelMode();
        CpuIdentification id;
        ReadCpuIdentification(kernel, id);
        genericSystem = new GenericSystem(id, kernel);
    }
    return genericSystem;
}

void DestroySystems() {
    delete vendorSystem;
    vendorSystem = nullptr;
    delete genericSystem;
    genericSystem = nullptr;
}
