// The process-wide hardware access object for readers that are not handed one.
#pragma once

class IKernelMode;

namespace ardentis {

// The driver client singleton (CKernelMode) as IKernelMode*.
IKernelMode* ProcessKernelMode();

}  // namespace ardentis
