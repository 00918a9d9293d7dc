// A package of families 10h to 16h: one die per node, its cores and their threads.
#pragma once

#include "amd/amd_blocks.h"
#include "amd/amd_cpu_package.h"

#include <memory>

class CpuHardwareProvider;
class SystemBusProvider;

class AmdK10Package : public AmdCpuPackage {
public:
    using AmdCpuPackage::AmdCpuPackage;

    void Update(IKernelMode* kernel) override;
    int BuildTopology() override;
    void CreateSensors(IKernelMode* kernel) override;

    // Dies keyed by the topology record's die (the node number on these processors).
    const Block<AmdDie>& GetDies() const { return dies; }
    // Whether the temperatures come from the SMN (family 15h models 60h-7Fh).
    bool UsesSmu() const { return usesSmu; }

private:
    std::shared_ptr<SystemBusProvider> NewBusProvider(const std::shared_ptr<CpuHardwareProvider>& p);
    void CreateTemperatureSensors();
    void AddProperties(const std::shared_ptr<CpuHardwareProvider>& p);

    Block<AmdDie> dies;
    bool usesSmu = false;
};
