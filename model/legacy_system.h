// The system of every processor whose vendor is not AMD: it wraps the per-vendor legacy
// measurement engine (Intel, VIA/Centaur) into packages.
#pragma once

#include "model/msr_readable_test.h"
#include "model/system.h"

#include <functional>
#include <memory>

class CArdentis;

class LegacySystem : public System {
public:
    // Builds the engine for the machine's vendor; null when the vendor has none.
    using EngineFactory = std::function<std::unique_ptr<CArdentis>(IKernelMode* kernel)>;

    LegacySystem(const CpuIdentification& cpuId, IKernelMode* kernel);
    // Deletes the engine (stopping its measurement threads) before the packages go.
    ~LegacySystem() override;

    // Creates the engine for the vendor and one package per engine package. The engine's
    // failure code when it cannot start; no processors found when the vendor has no engine.
    int CreatePackages() override;

    // Replace the vendor's engine and the readability answer the providers use (machines
    // described by tests or replayed from dumps).
    void SetEngineFactory(EngineFactory factory) { engineFactory = std::move(factory); }
    void SetMsrReadableTest(ardentis::MsrReadableTest test) { msrReadable = std::move(test); }

    CArdentis* GetEngine() const { return engine.get(); }

private:
    EngineFactory engineFactory;
    ardentis::MsrReadableTest msrReadable;
    std::unique_ptr<CArdentis> engine;
};
