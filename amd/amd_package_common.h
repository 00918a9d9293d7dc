// Pieces every AMD package shares: the register refresh of its threads, the load, multiplier,
// clock and voltage sensors of its cores, and the identification properties.
#pragma once

#include "model/block.h"
#include "model/thread.h"

#include <functional>
#include <memory>
#include <vector>

class AffinityHelper;
class CpuHardwareProvider;
class CpuPackage;
class SystemBusProvider;

using CoreList = std::vector<std::shared_ptr<Block<Thread>>>;

// What a family's packages measure per core beside multiplier, clock and load.
enum class CoreVoltage {
    WhenKnown,  // only where the provider reports a voltage at creation (K8 and older)
    Always,     // every core with a provider (K10 and later)
};

// The package load; per core the multiplier, clock and voltage of its first thread's provider
// (shared by the core's threads) and every thread's load. With effectiveClock every thread
// also gets its effective clock from the APERF/MPERF counters its provider caches.
void AddCoreSensors(CpuPackage& package, AffinityHelper& affinity, const CoreList& cores,
                    const std::shared_ptr<SystemBusProvider>& busProvider, CoreVoltage voltage,
                    bool effectiveClock);
// CPUID, then model name, code name, revision, process node, platform and TDP where the
// provider knows them.
void AddIdentificationProperties(CpuPackage& package, const std::shared_ptr<CpuHardwareProvider>& provider);
// The default multiplier when the provider knows it.
void AddDefaultRatioProperty(CpuPackage& package, const std::shared_ptr<CpuHardwareProvider>& provider);
// The provider of a core's first thread; empty when it has none.
std::shared_ptr<CpuHardwareProvider> FirstThreadProvider(const Block<Thread>& core);
// The provider of the first thread of the first core; empty without cores.
std::shared_ptr<CpuHardwareProvider> FirstCoreProvider(const CoreList& cores);

// The sensors of the K8 and older packages: the bus clock measured by busy waiting, the loads,
// multipliers, clocks and (where known) voltages of the cores, the identification properties
// and the default multiplier. Returns the bus provider.
std::shared_ptr<SystemBusProvider> AddK8StylePackageSensors(CpuPackage& package, AffinityHelper& affinity,
                                                            const CoreList& cores, IKernelMode* kernel);
// One core per logical processor, each with the provider newProvider makes for it (when it
// initialises).
void BuildSingleThreadCores(const std::vector<CThreadIndex::CThreadInfo>& records, AffinityHelper& affinity,
                            CoreList& cores, const std::function<std::shared_ptr<CpuHardwareProvider>()>& newProvider);
