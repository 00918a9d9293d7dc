// A package of the legacy system: the engine's cores, with the engine's temperatures, the
// providers' clocks and multipliers, energy-based power and effective clocks.
#pragma once

#include "model/cpu_package.h"
#include "model/msr_readable_test.h"

class CArdentis;

class LegacyCpuPackage : public CpuPackage {
public:
    // The engine takes APIC IDs from the MP table for processors before family 15.
    static bool UsesLegacyTopology(const CpuIdentification& cpuId);

    // position: the package's place in the engine's package list, which is also its source;
    // packageNumber: its number in the engine's topology. engine: shared by every package, not
    // owned; the package shows the engine's topology walk.
    LegacyCpuPackage(int position, int packageNumber, const CpuIdentification* cpuId, CArdentis* engine,
                     IKernelMode* kernel = nullptr);

    // Light engine pass (the first package's, for every package), register refresh on every
    // thread, then the sensors in the order multiplier, clocks, voltage, temperature, power,
    // load; the bus clock last.
    void Update(IKernelMode* kernel) override;
    std::string FormatName(const std::string& brand) override;
    // The cores of this package, in the engine's core order, numbered from 0.
    int BuildTopology() override;
    void CreateSensors(IKernelMode* kernel) override;

    // Readability answer handed to the providers this package creates.
    void SetMsrReadableTest(ardentis::MsrReadableTest test) { msrReadable = std::move(test); }

private:
    void AddEnergySensors(const std::shared_ptr<CpuHardwareProvider>& provider, IKernelMode* kernel);
    void AddProperties();

    CArdentis* engine;
    int packageNumber;
    ardentis::MsrReadableTest msrReadable;
};
