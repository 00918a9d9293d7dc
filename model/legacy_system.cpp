/*
 * Creates the engine through a replaceable factory and builds one LegacyCpuPackage for each
 * package in the engine's topology index. The system owns the engine, while every package holds it
 * as a raw pointer. Packages are created with consecutive positions from 0, in the map's order.
 */
#include "model/legacy_system.h"

#include "engine/ardentis.h"
#include "engine/create_engine.h"
#include "model/legacy_cpu_package.h"

LegacySystem::LegacySystem(const CpuIdentification& cpuId, IKernelMode* kernel)
    : System(cpuId, kernel), engineFactory(CreateEngine), msrReadable(ardentis::IsProcessMsrReadable) {}

LegacySystem::~LegacySystem() {
    engine.reset();
}

int LegacySystem::CreatePackages() {
    engine = engineFactory(kernel);
    if (!engine) {
        return kSystemNoProcessors;
    }
    const int code = engine->Initialize();
    if (code != kEngineOk) {
        return code;
    }
    int position = 0;
    const auto loads = std::make_shared<CSysInfo>();
    for (const auto& [number, threads] : engine->GetTopologyIndex()->GetPackageMap()) {
        (void)threads;
        auto package = std::make_shared<LegacyCpuPackage>(position, number, &cpuId, engine.get(), kernel);
        package->ShareLoadSampler(loads, position++ == 0);
        package->SetMsrReadableTest(msrReadable);
        packages.push_back(package);
        package->Initialize();
    }
    return kSystemOk;
}
