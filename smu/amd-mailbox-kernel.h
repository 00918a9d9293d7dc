// The kernel access interface the program's build of the SMU mailbox library goes through.
#pragma once

class IKernelMode;

namespace ardentis {

// Every CPUID, PCI configuration read and SMU message of the library goes through kernel
// from now on; null goes back to the driver client (the default). Returns the previous one.
IKernelMode* UseAmdMailboxKernel(IKernelMode* kernel);

}  // namespace ardentis
