// The root of the hardware tree: exactly one per process, chosen by processor vendor.
#pragma once

#include "model/cpu_identification.h"
#include "model/device.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CpuPackage;
class IKernelMode;

// Status codes of System::Init (and of the vendor models' CreatePackages).
enum SystemStatus : int {
    kSystemOk = 0,
    kSystemDriverNotLoaded = 1,
    kSystemNoProcessors = 2,
    kSystemOutOfMemory = 3,
    kSystemDriverVersionUnsupported = 4,
};

class System : public Device {
public:
    System(const CpuIdentification& cpuId, IKernelMode* kernel);
    // Waits up to 2000 ms for the "CPUIDSDK" lock before the packages (and any measurement
    // threads of the vendor model) are destroyed.
    ~System() override;

    // The vendor system, created on first call from a fresh identification.
    static System* Instance();

    // Checks the driver, creates the packages and counts their cores. 0 on success (also when
    // already initialised); 1 driver not loaded; 4 driver version not supported; the vendor
    // model's non-zero code; 2 no cores found.
    int Init();

    std::vector<std::shared_ptr<CpuPackage>>& GetPackages() { return packages; }
    const CpuIdentification& GetCpuIdentification() const { return cpuId; }
    IKernelMode* GetKernel() const { return kernel; }
    int64_t GetCoreCount() const { return coreCount; }
    bool IsInitialized() const { return initialized; }
    // What the model could not read although the machine has it, one sentence each, for the
    // user (standard error); empty when everything was found.
    const std::vector<std::string>& GetNotices() const { return notices; }

    // Fills packages; 0 = success.
    virtual int CreatePackages() = 0;

protected:
    IKernelMode* kernel;
    CpuIdentification cpuId;
    bool initialized = false;
    std::vector<std::shared_ptr<CpuPackage>> packages;
    int64_t coreCount = 0;
    std::vector<std::string> notices;
};

// Deletes the vendor system, then the generic system when one exists.
void DestroySystems();
