// The process-wide systems: the vendor system and the generic one the register dump asks for.
#include "model/legacy_system.h"
#include "model/system.h"
#include "platform/kernel_access.h"

namespace {

System* vendorSystem = nullptr;

}  // namespace

System* System::Instance() {
    if (vendorSystem == nullptr) {
        IKernelMode* kernel = ardentis::ProcessKernelMode();
        CpuIdentification id;
        ReadCpuIdentification(kernel, id);
        vendorSystem = new LegacySystem(id, kernel);
    }
    return vendorSystem;
}

void DestroySystems() {
    delete vendorSystem;
    vendorSystem = nullptr;
}
