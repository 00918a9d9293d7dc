/*
 * Walks the processors once into a CThreadIndex and builds one GenericCpuPackage per package from
 * it. All the packages share one load sampler, with true passed only for the first, and each
 * package is initialized after it is stored.
 */
#include "model/generic_system.h"

#include "model/generic_cpu_package.h"
#include "platform/thread_index.h"

int GenericSystem::CreatePackages() {
    // One walk of the processors serves every package.
    const auto topology = std::make_shared<CThreadIndex>(kernel, false);
    const auto loads = std::make_shared<CSysInfo>();
    for (size_t i = 0; i < topology->GetPackageCount(); ++i) {
        auto package = std::make_shared<GenericCpuPackage>(static_cast<int>(i), &cpuId, kernel, topology);
        package->ShareLoadSampler(loads, i == 0);
        packages.push_back(package);
        package->Initialize();
    }
    return kSystemOk;
}
