// Common part of the register providers of families 0Fh to 16h: the node whose northbridge
// functions hold the package's PCI registers, the package name, and the boost-state count.
#pragma once

#include "amd/amd_legacy_registers.h"
#include "amd/amd_node_record.h"
#include "model/cpu_hardware_provider.h"

#include <map>
#include <string>

class AmdNorthbridgeCpuHardwareProvider : public CpuHardwareProvider {
public:
    // The brand string without graphics, core count, "Processor" and "(tm)", computed once.
    const std::string& GetName() override;

    const AmdNodeRecord& GetNode() const { return node; }

    // Packed addresses (model/pci_packed_address.h) of the node's function 3, 4 and 5 registers.
    uint32_t Function3Register(uint16_t offset) const;
    uint32_t Function4Register(uint16_t offset) const;
    uint32_t Function5Register(uint16_t offset) const;
    // Cached dwords of those functions.
    bool GetFunction3(uint16_t offset, uint32_t& out) const;
    bool GetFunction4(uint16_t offset, uint32_t& out) const;
    bool GetFunction5(uint16_t offset, uint32_t& out) const;

    // CPUID 8000_0007h EDX, 0 when that leaf is not cached.
    uint32_t PowerManagementFeatures() const;
    // Boosted P-states ahead of the base one: F4x15C when the processor has core performance
    // boost; 0 otherwise or when F4x15C is not cached.
    uint64_t BoostStates() const;
    // Family (base + extended) of the provider's signature.
    unsigned Family() const;

protected:
    AmdNorthbridgeCpuHardwareProvider(const CpuIdentification& cpuId, const AmdNodeRecord& node,
                                      IKernelMode* kernel);

    // The multiplier of P-state register base + boost states through decode; 0 when absent,
    // and when the processor boosts but no node tells how many of its P-states are boosted.
    template <typename Decode>
    int64_t BasePstateRatio(Decode decode) const {
        if (!node.function3.valid && amd::Bit(PowerManagementFeatures(), amd::kPowerEdxCpb)) {
            return 0;
        }
        uint64_t pstate = 0;
        const uint64_t index = amd::kMsrPstate0 + BoostStates();
        return GetMsr(static_cast<uint32_t>(index), pstate) ? decode(pstate) : 0;
    }

    // The current fid/did/vid register (C001_0071h) through decode; 0 when absent.
    template <typename Decode>
    int64_t CurrentPstateValue(Decode decode) const {
        uint64_t status = 0;
        return GetMsr(amd::kMsrCofVidStatus, status) ? decode(status) : 0;
    }

    // Caches these node registers; a node that was not found (node.function3 not valid, as
    // inside a virtual machine) has none, and the provider reads the processor's own registers
    // only.
    void RegisterNodeRegisters(const std::map<uint32_t, bool>& registers);

    // Families 11h, 12h and 14h: cores of F3xE8 x P0 current x P0 voltage; 0 when absent.
    int64_t SingleNodeTdp() const;

    // The P-state MSRs of families 10h to 16h: current, control and status refreshed; HWCR,
    // the current limit, P0 to lastPstate and the COFVID control read once. With
    // clockCounters also MPERF and APERF, refreshed.
    static std::map<uint32_t, bool> PstateMsrs(uint32_t lastPstate, bool clockCounters);

    AmdNodeRecord node;

private:
    std::string name;
    bool nameDone = false;
};
