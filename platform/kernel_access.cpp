/*
 * Hands out the CKernelMode singleton as the interface that hardware readers use.
 */
#include "platform/kernel_access.h"

#include "platform/ckernel_mode.h"

IKernelMode* ardentis::ProcessKernelMode() {
    return Singleton<CKernelMode>::Instance();
}
