/*
 * Forwards the process-wide MSR readability question to the platform's IsMsrReadable.
 */
#include "model/msr_readable_test.h"

#include "platform/msr_readable.h"

bool ardentis::IsProcessMsrReadable(uint32_t msr) {
    return IsMsrReadable(msr);
}
