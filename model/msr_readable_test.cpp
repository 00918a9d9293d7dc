#include "model/msr_readable_test.h"

#if __has_include("platform/msr_readable.h")
#include "platform/msr_readable.h"

bool ardentis::IsProcessMsrReadable(uint32_t msr) {
    return IsMsrReadable(msr);
}
#else
// A build without the driver client reads no MSR.
bool ardentis::IsProcessMsrReadable(uint32_t) {
    return false;
}
#endif
