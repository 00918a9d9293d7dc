#include "platform/kernel_access.h"

#include "platform/kernel_mode.h"

#if __has_include("platform/ckernel_mode.h")
#include "platform/ckernel_mode.h"

IKernelMode* ardentis::ProcessKernelMode() {
    return Singleton<CKernelMode>::Instance();
}
#else
IKernelMode* ardentis::ProcessKernelMode() {
    return nullptr;
}
#endif
