// A package of family 17h and later: CCDs of core complexes of cores, one SMU node per node,
// the SMU power-management tables, the Tctl/Tdie and CCD temperatures, per-core power, voltage
// and temperature from the tables (or the registers where a table has none), and the Zen
// properties.
#pragma once

#include "amd/amd_blocks.h"
#include "amd/amd_cpu_package.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class PmTableInfo;
class Sensor;
class TypedSensor;
class AmdK17CpuHardwareProvider;

class AmdZenPackage : public AmdCpuPackage {
public:
    AmdZenPackage(int packageNumber, const CpuIdentification* cpuId, std::vector<AmdNodeRecord> nodes,
                  IKernelMode* kernel = nullptr, std::shared_ptr<CThreadIndex> topology = nullptr);
    ~AmdZenPackage() override;

    // Under "CPUIDSDK", "Access_PCI", "Access_ATI_I2C", "AMDRyzenMasterMutex": registers of
    // every thread, core powers, package power, the sensor lists (Temperature, Ratio,
    // Frequency, Voltage, Utilization), then the PM tables and SMU nodes for the next pass;
    // then the bus clock.
    void Update(IKernelMode* kernel) override;
    // SMU nodes, CCDs, complexes, cores and threads with their providers and PM-table slots.
    int BuildTopology() override;
    void CreateSensors(IKernelMode* kernel) override;

    // CCDs keyed by the topology record's die: the CCD number, or the node on family 17h
    // models below 30h and model 50h.
    const Block<AmdCcd>& GetCcds() const { return ccds; }
    // The cores of GetCores(), as the Zen cores they are.
    std::vector<std::shared_ptr<AmdZenCore>> GetZenCores() const;
    // Package power from the package energy counter; empty when unavailable.
    const std::shared_ptr<Sensor>& GetPackagePowerSensor() const { return packagePowerSensor; }
    // Every PM table found, node by node and index by index (register dump).
    const std::vector<std::shared_ptr<PmTableInfo>>& GetPmTables() const { return pmTables; }
    // Table 0 of the SMU behind a root-complex bus; empty when that SMU has none.
    std::shared_ptr<PmTableInfo> GetPmTable(uint64_t bus) const;

    // Whether the topology record's die is the node (not the CCD) on this processor.
    static bool DieIsNode(const CpuIdentification& cpuId);

private:
    enum class PmQuantity { Power, Voltage, Temperature };

    // Every table of every node's SMU, index 0, 1, ... until a read fails.
    void ReadPmTables();
    // Each table read again; a failed read keeps the previous values.
    void RefreshPmTables();
    // The core's PM-table sensor of that quantity when its table has a usable entry for the
    // core's slot; empty otherwise (the caller falls back to the registers).
    std::shared_ptr<TypedSensor> UsablePmSensor(PmQuantity quantity, int corePosition,
                                                const AmdK17CpuHardwareProvider& provider);
    void CreateBusProvider();
    void CreateCoreSensors();
    void CreateTemperatureSensors();
    void CreateNodeTemperatureSensors();
    bool CreateCcdTemperatureSensors();
    void CreateCoreTemperatureSensors();
    void CreatePowerSensors();
    void AddProperties();

    // The provider of the first thread of a core; empty when it has none.
    static std::shared_ptr<AmdK17CpuHardwareProvider> FirstProvider(const Block<Thread>& core);
    // The SMU node reached through the first core of a CCD; empty when it has no core.
    std::shared_ptr<AmdCpuNode> SmuNodeOf(const AmdCcd& ccd) const;
    // The CCDs that hold cores, in CCD order.
    std::vector<AmdCcd*> CcdsWithCores();

    Block<AmdCcd> ccds;
    std::shared_ptr<Sensor> packagePowerSensor;
    std::vector<std::shared_ptr<PmTableInfo>> pmTables;
    std::map<uint64_t, std::shared_ptr<PmTableInfo>> pmTableByBus;
};
