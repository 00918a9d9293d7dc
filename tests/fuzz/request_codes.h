/* The request codes in the order the dispatch fuzzer's inputs pick them: input byte 0 below
 * 0xF0 is an index into this list (modulo its length). The real-kernel test replays the same
 * corpus through the same list. */
#ifndef ARDENTIS_FUZZ_REQUEST_CODES_H
#define ARDENTIS_FUZZ_REQUEST_CODES_H

#include "driver/pelmix_ioctl.h"

#define FUZZ_REQUEST_CODES                                                                        \
    PELMIX_IOCTL_READ_MSR, PELMIX_IOCTL_WRITE_MSR, PELMIX_IOCTL_READ_PCI, PELMIX_IOCTL_WRITE_PCI,  \
        PELMIX_IOCTL_PCI_EXISTS, PELMIX_IOCTL_DRIVER_VERSION, PELMIX_IOCTL_BASE_CLOCK,             \
        PELMIX_IOCTL_READ_PM_TIMER, PELMIX_IOCTL_READ_HPET, PELMIX_IOCTL_INIT_ALT_FREQ_COUNTER,    \
        PELMIX_IOCTL_LIMIT_MAX_CPUID, PELMIX_IOCTL_OC_MAILBOX, PELMIX_IOCTL_READ_IMPS,             \
        PELMIX_IOCTL_PCI_DEVICE_REGISTERS, PELMIX_IOCTL_AMD_READ_SMN,                              \
        PELMIX_IOCTL_AMD_READ_SMN_RANGE, PELMIX_IOCTL_AMD_READ_PM_TABLE, PELMIX_IOCTL_READ_MCHBAR

/* Input byte 0 from this value on is followed by a raw four-byte request code. */
#define FUZZ_RAW_CODE_MARK 0xF0

#endif
