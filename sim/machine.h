// A simulated machine as its description builds it: processors with their CPUID leaves,
// MSRs and local APICs, physical memory with the firmware tables, PCI functions behind ECAM
// windows, the HPET, the ACPI PM timer and other I/O ports.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/apic_timer.h"
#include "sim/live_register.h"
#include "sim/load_account.h"

namespace sim {

struct CpuidRegs {
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

// Leaves keyed by (leaf, subleaf); kAnySubleaf answers every sub-leaf of a leaf.
constexpr uint32_t kAnySubleaf = 0xFFFFFFFFu;
using CpuidTable = std::map<std::pair<uint32_t, uint32_t>, CpuidRegs>;

struct MsrCell {
    uint64_t value = 0;
    bool writable = false;
    std::shared_ptr<LiveRegister> live;  // one instance per processor
};

struct Cpu {
    uint32_t apicId = 0;
    CpuidTable cpuid;  // this processor's own leaves, ahead of the machine's template
    std::map<uint32_t, MsrCell> msrs;
    ApicTimer apicTimer;
    LoadAccount load;
    // Taken offline: keeps its number, but no thread runs on it and /proc/stat leaves it out.
    bool online = true;
};

// An SMN index/data register pair of a PCI function: the address written to the index
// register selects the register of the node's SMN space that the data register reaches.
struct SmnPair {
    uint32_t indexRegister = 0, dataRegister = 0;
    uint32_t node = 0;
    uint32_t address = 0;
};

struct PciFunction {
    std::vector<uint8_t> config;  // 256 or 4096 bytes
    std::vector<SmnPair> smnPairs;
    // Live dwords by offset (sim/live_pci_thermal.cpp); they answer ahead of the image.
    std::map<uint32_t, std::shared_ptr<LiveRegister>> live;
};

// The system-management network of one node: constant registers and live ones (a live
// register may answer at several addresses, as an SMU's mailboxes do). Unset registers read 0.
struct SmnSpace {
    std::map<uint32_t, uint32_t> registers;
    std::map<uint32_t, std::shared_ptr<LiveRegister>> live;
};

// Bus, device and function packed as bus << 8 | device << 3 | function.
inline uint32_t PciKey(uint32_t bus, uint32_t device, uint32_t function) {
    return (bus << 8) | (device << 3) | function;
}

struct EcamWindow {
    uint64_t base = 0;
    uint16_t segment = 0;
    uint8_t startBus = 0, endBus = 0;
};

// Memory of the machine, zero until written. The bytes come from calloc, which hands out a
// large block as fresh zero pages without writing them: the megabyte of low memory, say, takes
// host memory in the process the simulation runs in only where the machine's tables are.
struct RamRegion {
    struct Free {
        void operator()(uint8_t* bytes) const { std::free(bytes); }
    };
    uint64_t base = 0;
    uint64_t size = 0;
    std::unique_ptr<uint8_t[], Free> bytes;
};

struct HpetDevice {
    uint64_t base = 0;
    uint32_t periodFs = 0;
    uint64_t configuration = 1;  // enabled
    std::unique_ptr<LiveRegister> counter;
};

struct PmTimerDevice {
    uint32_t port = 0;
    std::unique_ptr<LiveRegister> counter;
};

// A memory-mapped register at a physical address (4 or 8 bytes wide), constant or live. It
// answers ahead of RAM, so a window such as MCHBAR can be RAM with live registers in it.
struct MmioCell {
    uint64_t value = 0;
    unsigned width = 4;
    bool writable = true;
    std::shared_ptr<LiveRegister> live;
};

struct LocalApicConfig {
    bool present = false;
    uint64_t base = 0xFEE00000ull;
    bool x2apic = false;
    double busHz = 100e6;
};

class Machine {
public:
    std::string name;
    std::string description;
    double uptimeSeconds = 1000;  // processor time accounted before the load

    std::vector<Cpu> cpus;
    CpuidTable cpuidTemplate;
    LocalApicConfig apic;

    std::vector<RamRegion> ram;
    std::map<std::string, std::pair<uint64_t, uint32_t>> acpiTables;  // signature -> (address, length)
    std::map<uint32_t, PciFunction> pci;
    std::vector<EcamWindow> ecam;
    std::map<uint32_t, SmnSpace> smn;  // by node
    std::optional<HpetDevice> hpet;
    std::optional<PmTimerDevice> pmTimer;
    std::map<uint32_t, uint32_t> ports;
    std::map<uint64_t, MmioCell> mmio;  // by address

    // CPUID as processor cpu answers it (APIC-ID fields from the processor's APIC ID).
    CpuidRegs Cpuid(int cpu, uint32_t leaf, uint32_t subleaf) const;

    // Host bytes of RAM at [address, address + length), or null when not all RAM.
    uint8_t* RamAt(uint64_t address, uint64_t length);
    const uint8_t* RamAt(uint64_t address, uint64_t length) const;
    RamRegion& AddRam(uint64_t base, uint64_t size);

    // Physical memory and memory-mapped registers; false where nothing answers.
    bool ReadPhysical(int cpu, uint64_t nowNs, uint64_t address, uint8_t* to, uint32_t count);
    bool WritePhysical(int cpu, uint64_t nowNs, uint64_t address, const uint8_t* from, uint32_t count);
    // True when something answers at every byte of the range.
    bool IsMapped(uint64_t address, uint64_t count) const;
    // True when a memory-mapped register lies in the range.
    bool HasRegistersIn(uint64_t address, uint64_t count) const { return AnyCellIn(address, count); }

    bool ReadMsr(int cpu, uint64_t nowNs, uint32_t msr, uint64_t& value);
    bool WriteMsr(int cpu, uint64_t nowNs, uint32_t msr, uint64_t value);
    bool ReadPort32(uint64_t nowNs, uint32_t port, uint32_t& value);
    // A register of a node's SMN space, as an index/data pair reaches it.
    uint32_t ReadSmn(int cpu, uint64_t nowNs, uint32_t node, uint32_t address);
    void WriteSmn(int cpu, uint64_t nowNs, uint32_t node, uint32_t address, uint32_t value);

    bool X2ApicMode(int cpu) const;
    double AverageLoad() const;

private:
    // One 32-bit register of a device at an aligned address; nullopt where no device is.
    std::optional<uint32_t> ReadDeviceDword(int cpu, uint64_t nowNs, uint64_t address);
    bool WriteDeviceDword(int cpu, uint64_t nowNs, uint64_t address, uint32_t value);
    // True when a register or RAM answers at the dword at address.
    bool IsDevice(uint64_t address) const;
    const EcamWindow* EcamWindowAt(uint64_t address) const;
    // The register holding the dword at address and the dword's bit position in it.
    const MmioCell* CellAt(uint64_t address, unsigned& shift) const;
    bool AnyCellIn(uint64_t address, uint64_t count) const;
    uint32_t ReadConfig(int cpu, uint64_t nowNs, uint32_t key, uint32_t offset);
    void WriteConfig(int cpu, uint64_t nowNs, uint32_t key, uint32_t offset, uint32_t value);
    CpuidRegs AmdTopology(CpuidRegs regs, uint32_t apicId) const;
    bool ReadX2ApicMsr(int cpu, uint64_t nowNs, uint32_t msr, uint64_t& value);
    bool WriteX2ApicMsr(int cpu, uint64_t nowNs, uint32_t msr, uint64_t value);
};

}  // namespace sim
