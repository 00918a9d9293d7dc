/* Status codes of pelmix-core handlers and services (u32; 0 is success). */
#ifndef PELMIX_STATUS_H
#define PELMIX_STATUS_H

#define PELMIX_SUCCESS 0x00000000u
#define PELMIX_UNSUCCESSFUL 0xC0000001u        /* operation failed (timer not available) */
#define PELMIX_ACCESS_DENIED 0xC0000022u       /* MSR not allowed, MCHBAR offset out of range */
#define PELMIX_BUFFER_TOO_SMALL 0xC0000023u    /* the answer carries the size needed */
#define PELMIX_NOT_SUPPORTED 0xC00000BBu       /* not on this processor, or not initialised */
#define PELMIX_OUT_OF_RANGE 0xC000028Cu        /* PCI address, table index, unknown SMU bus */
#define PELMIX_TIMEOUT 0x80000011u             /* a hardware mailbox did not answer in time */
#define PELMIX_UNKNOWN_TABLE_VERSION 0xC0000058u /* PM table version without a known size */
#define PELMIX_NO_RESOURCES 0xC00000A0u        /* range not mapped or buffer not allocated */
#define PELMIX_OC_MAILBOX_ERROR 0xE0000000u    /* OR'ed with an OC mailbox completion code */
#define PELMIX_INVALID_SIZE 0xC0000206u        /* a record size taken from user space is refused */
#define PELMIX_ENOMEM ((u32)-12)
#define PELMIX_EINVAL ((u32)-22)

#endif
