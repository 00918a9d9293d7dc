/*
 * Implements the root device. Init checks the driver, lets the vendor model create packages, then
 * adds them as CPU children and counts their cores. The destructor waits on the hardware lock
 * before dropping the packages.
 */
#include "model/system.h"

#include "model/cpu_package.h"
#include "platform/hardware_lock.h"
#include "platform/kernel_mode.h"

namespace {

constexpr int kTeardownWaitMs = 2000;

}  // namespace

System::System(const CpuIdentification& cpuId, IKernelMode* kernel)
    : Device(DeviceType::System, "System"), kernel(kernel), cpuId(cpuId) {}

System::~System() {
    {
        // The lock object lives only in this block, so it is taken or timed out and then released
        // before the packages are cleared.
        HardwareLock wait(LockKind::CpuidSdk, kTeardownWaitMs);
    }
    packages.clear();
}

int System::Init() {
    // A repeated call reports success without creating the packages again.
    if (initialized) {
        return kSystemOk;
    }
    if (kernel == nullptr || !kernel->IsDriverLoaded()) {
        return kSystemDriverNotLoaded;
    }
    if (!kernel->IsDriverVersionSupported()) {
        return kSystemDriverVersionUnsupported;
    }
    const int code = CreatePackages();
    if (code != kSystemOk) {
        return code;
    }
    // Reset so that the count is rebuilt from the packages just created.
    coreCount = 0;
    auto& cpus = children[DeviceType::CPU.value];
    for (const auto& package : packages) {
        cpus.push_back(package);
        coreCount += static_cast<int64_t>(package->GetCores().size());
    }
    // With no cores, initialized stays false, so a later call runs CreatePackages again.
    initialized = coreCount != 0;
    return initialized ? kSystemOk : kSystemNoProcessors;
}
