/* The request interface of "/dev/pelmix_drv", shared by the driver core and its client.
 * Codes follow the Linux _IOC encoding with type 'K'; the direction and size bits are part of
 * each code as listed, even where a request carries other bytes (see each record). */
#ifndef PELMIX_IOCTL_H
#define PELMIX_IOCTL_H

#define PELMIX_DEVICE_PATH "/dev/pelmix_drv"
#define PELMIX_DRIVER_VERSION 0x20301u

#define PELMIX_IOCTL_READ_MSR 0xC0084B01u             /* 0x01 */
#define PELMIX_IOCTL_WRITE_MSR 0x40104B02u            /* 0x02 */
#define PELMIX_IOCTL_READ_PCI 0xC0104B04u             /* 0x04 */
#define PELMIX_IOCTL_WRITE_PCI 0x40144B05u            /* 0x05 */
#define PELMIX_IOCTL_PCI_EXISTS 0xC0104B06u           /* 0x06 */
#define PELMIX_IOCTL_DRIVER_VERSION 0x80044B0Fu       /* 0x0F */
#define PELMIX_IOCTL_BASE_CLOCK 0xC0044B11u           /* 0x11 */
#define PELMIX_IOCTL_READ_PM_TIMER 0x800C4B14u        /* 0x14 */
#define PELMIX_IOCTL_READ_HPET 0x800C4B15u            /* 0x15 */
#define PELMIX_IOCTL_INIT_ALT_FREQ_COUNTER 0x00004B16u /* 0x16 */
#define PELMIX_IOCTL_LIMIT_MAX_CPUID 0x40044B17u      /* 0x17 */
#define PELMIX_IOCTL_OC_MAILBOX 0xC0084B18u           /* 0x18 */
#define PELMIX_IOCTL_READ_IMPS 0xC0084B19u            /* 0x19 */
#define PELMIX_IOCTL_PCI_DEVICE_REGISTERS 0xC0104B1Au /* 0x1A */
#define PELMIX_IOCTL_AMD_READ_SMN 0xC01C4B1Bu         /* 0x1B */
#define PELMIX_IOCTL_AMD_READ_SMN_RANGE 0xC0084B1Du   /* 0x1D */
#define PELMIX_IOCTL_AMD_READ_PM_TABLE 0x80084B1Eu    /* 0x1E */
#define PELMIX_IOCTL_READ_MCHBAR 0xC0084B1Fu          /* 0x1F */

/* The request number is the low byte of the code. */
#define PELMIX_IOCTL_NR(code) ((code) & 0xFFu)

#endif
