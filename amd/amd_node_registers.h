// A node's northbridge registers as a register provider caches them, and what the providers
// and the AMD properties derive from them alike.
#pragma once

#include "amd/amd_node_record.h"

#include <cstdint>

class CpuHardwareProvider;

namespace amd {

// Bus, device and function of one of a node's functions.
PciAddress AddressOf(const PciConfigRequest& function);

// The provider's cached dword of the function at offset.
bool GetNodeRegister(const CpuHardwareProvider& provider, const PciConfigRequest& function, uint16_t offset,
                     uint32_t& out);

// Boosted P-states ahead of the base one: F4x15C of the node when the processor has core
// performance boost (CPUID 8000_0007h EDX bit 9); 0 otherwise or when F4x15C is not cached.
uint64_t BoostStatesOf(const CpuHardwareProvider& provider, const AmdNodeRecord& node);

}  // namespace amd
