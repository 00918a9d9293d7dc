// The bus clock as the local APIC timer measures it.
#pragma once

#include <cstdint>

class IKernelMode;

namespace ardentis {

// The local APIC timer counts at the bus (or crystal) clock of a real processor, and the
// kernel's measurement of it over windowUs gives that clock in MHz; 0 when it cannot be
// measured. Inside a virtual machine (CPUID leaf 1 ECX bit 31) the timer counts at the
// hypervisor's rate, 1 GHz under KVM and QEMU, which says nothing of the bus: 0 there too.
float MeasureBusClockOnApicTimer(IKernelMode* kernel, uint32_t windowUs);

}  // namespace ardentis
