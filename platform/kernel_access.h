// The process-wide hardware access object for readers that are not handed one.
#pragma once

class IKernelMode;

namespace ardentis {

// The driver client singleton (CKernelMode) as IKernelMode*.
IKernelMode* ProcessKernelMode();

// kernel, or the process-wide object when none is given.
inline IKernelMode* KernelOrProcess(IKernelMode* kernel) {
    return kernel != nullptr ? kernel : ProcessKernelMode();
}

}  // namespace ardentis
