// Pieces every AMD package shares: the register refresh of its threads, the load, multiplier
// and clock sensors of its cores, and the identification properties.
#pragma once

#include "model/block.h"
#include "model/thread.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class AffinityHelper;
class CpuHardwareProvider;
class CpuPackage;
class IKernelMode;
class InfoFieldType;
class SystemBusProvider;

using CoreList = std::vector<std::shared_ptr<Block<Thread>>>;

// The package load; per core the multiplier and clock of its first thread's provider (shared by
// the core's threads) and every thread's load.
void AddCoreLoadAndClockSensors(CpuPackage& package, const CoreList& cores,
                                const std::shared_ptr<SystemBusProvider>& busProvider);
// CPUID, then model name, code name, revision, process node, platform and TDP where the
// provider knows them.
void AddIdentificationProperties(CpuPackage& package, const std::shared_ptr<CpuHardwareProvider>& provider);
// The provider of a core's first thread; empty when it has none.
std::shared_ptr<CpuHardwareProvider> FirstThreadProvider(const Block<Thread>& core);

// The sensors every older AMD package starts from: the measured bus clock (busy waiting), the
// loads, multipliers and clocks of the cores and the identification properties. Returns the
// bus provider.
std::shared_ptr<SystemBusProvider> AddBasicPackageSensors(CpuPackage& package, const CoreList& cores,
                                                          IKernelMode* kernel);
// One core per logical processor, each with the provider newProvider makes for it (when it
// initialises).
void BuildSingleThreadCores(const std::vector<CThreadIndex::CThreadInfo>& records, AffinityHelper& affinity,
                            CoreList& cores, const std::function<std::shared_ptr<CpuHardwareProvider>()>& newProvider);
