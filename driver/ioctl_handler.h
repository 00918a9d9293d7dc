/* The request handlers behind "/dev/pelmix_drv". Each takes the user-space address of its
 * request record (layouts in pelmix_ioctl.h), copies the record in, calls one service,
 * copies the answer back into the same record and returns a status of pelmix_status.h. */
#ifndef PELMIX_IOCTL_HANDLER_H
#define PELMIX_IOCTL_HANDLER_H

#include "pelmix_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Runs the handler of a request code on the record at user_record. An unknown code answers
 * PELMIX_NOT_SUPPORTED. The glue turns status 0 into ioctl result 0 and anything else into
 * an error. */
u32 pelmix_dispatch(u32 code, void *user_record);

/* Re-arms the one-shot base-clock failure messages (done at each module load). */
void ResetBaseClockMessages(void);

/* Largest buffers a request may ask the driver to allocate. SMN ranges and SMU power-management
 * tables (with their 8-byte header) are a few KiB; an MP table is at most 64 KiB. MCHBAR reads
 * are bounded by the window size. */
#define PELMIX_MAX_IMPS_BYTES 0x100000u
#define PELMIX_MAX_SMN_RANGE_BYTES 0x10000u
#define PELMIX_MAX_PM_TABLE_BYTES (0x10000u + PELMIX_PM_TABLE_HEADER_BYTES)
#define PELMIX_PM_TABLE_HEADER_BYTES 8u
#define PELMIX_PCI_CONFIG_BYTES 4096u

u32 ioctl_read_msr(void *user);
u32 ioctl_write_msr(void *user);
u32 ioctl_read_pci(void *user);
u32 ioctl_write_pci(void *user);
u32 ioctl_pci_exist(void *user);
u32 ioctl_get_driver_version(void *user);
u32 ioctl_get_base_clock(void *user);
u32 ioctl_read_pm_timer(void *user);
u32 ioctl_read_hpet_timer(void *user);
u32 ioctl_intel_init_alt_frequency_counter(void *user);
u32 ioctl_intel_set_limit_max_cpuid(void *user);
u32 ioctl_intel_read_oc_mailbox(void *user);
u32 ioctl_read_imps(void *user);
u32 ioctl_read_pci_device_registers(void *user);
u32 ioctl_amd_read_smn(void *user);
u32 ioctl_amd_read_smn_range(void *user);
u32 ioctl_amd_read_pm_tables(void *user);
u32 ioctl_intel_read_mchbar(void *user);

#ifdef __cplusplus
}
#endif

#endif
