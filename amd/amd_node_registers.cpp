/*
 * Reads a node's northbridge registers from the register provider's cache and derives the
 * boost-state count from them. AddressOf keeps only bus, device and function, because the
 * provider's lookup takes the offset separately.
 */
#include "amd/amd_node_registers.h"

#include "amd/amd_id_facts.h"
#include "amd/amd_legacy_decoders.h"
#include "amd/amd_legacy_registers.h"
#include "model/cpu_hardware_provider.h"

namespace amd {

PciAddress AddressOf(const PciConfigRequest& function) {
    PciAddress address;
    address.bus = function.bus;
    address.device = function.device;
    address.function = function.function;
    return address;
}

bool GetNodeRegister(const CpuHardwareProvider& provider, const PciConfigRequest& function, uint16_t offset,
                     uint32_t& out) {
    // A node that was not found (inside a virtual machine) has no registers to read.
    return function.valid && provider.GetPci(AddressOf(function), offset, out);
}

uint64_t BoostStatesOf(const CpuHardwareProvider& provider, const AmdNodeRecord& node) {
    CpuRegisters power;
    uint32_t control = 0;
    // All three checks must pass for a count to be read: the power-management leaf must be cached,
    // its CPB bit set, and F4x15C readable on a found node. If any of them fails, the result is 0,
    // so P0 is taken as the base state.
    if (!provider.GetCpuid(kCpuidPowerManagement, 0, power) || !Bit(power.edx, kPowerEdxCpb) ||
        !GetNodeRegister(provider, node.function4, kF4BoostControl, control)) {
        return 0;
    }
    // The control dword is decoded per family, so the family from the provider's signature is
    // passed along with it.
    return BoostStatesFromControl(control, FamilyOf(provider.GetCpuIdentification().signature));
}

}  // namespace amd
