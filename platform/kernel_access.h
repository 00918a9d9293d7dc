// The process-wide hardware access object for readers that are not handed one.
#pragma once

class IKernelMode;

namespace ardentis {

// The driver client singleton as IKernelMode*; null in a build without the driver client,
// which every reader treats like a failed request.
IKernelMode* ProcessKernelMode();

}  // namespace ardentis
