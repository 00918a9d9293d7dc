/* The kernel services pelmix-core calls. The core calls nothing else: a Linux module glue
 * implements these over the kernel API, host/ inside the program over the kernel's user
 * interfaces, and sim/ over a simulated machine.
 * Every int result is 0 on success and nonzero otherwise unless stated. */
#ifndef PELMIX_GLUE_H
#define PELMIX_GLUE_H

#include "pelmix_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* User memory. A failed copy's nonzero result becomes the handler's status. */
int pelmix_copy_from_user(void *to, const void *from_user, u32 count);
int pelmix_copy_to_user(void *to_user, const void *from, u32 count);

/* Kernel memory. A count of 0 gives a non-null pointer. */
void *pelmix_kmalloc(u32 count);
void pelmix_kfree(void *p);
void *pelmix_memcpy(void *to, const void *from, u32 count); /* null result = failure */
void pelmix_memset(void *to, int value, u32 count);

/* Kernel log with printk formats; the core passes the level marker itself. */
int pelmix_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));

void pelmix_usleep(u32 min_us, u32 max_us);

/* Local interrupts of the executing processor: pelmix_irq_save turns them off and returns
 * how they were, pelmix_irq_restore puts them back. Only around short timed sections. */
u64 pelmix_irq_save(void);
void pelmix_irq_restore(u64 state);

/* Cached mapping of a physical range. Registers behind a mapping are read and written with
 * pelmix_mmio_read32 / pelmix_mmio_write32 (readl/writel), never by plain dereference. */
void *pelmix_ioremap_cache(u64 physical, u32 count);
void pelmix_iounmap(void *mapping);
u32 pelmix_mmio_read32(const volatile void *address);
void pelmix_mmio_write32(volatile void *address, u32 value);

/* ACPI table by four-letter signature; *table points at the table's 36-byte header. */
int pelmix_acpi_get_table(const char *signature, u32 instance, const void **table);

/* PCI device presence: bus, devfn = device * 8 + function. 0 = no such device; other
 * values are passed to the client unchanged. */
u32 pelmix_pci_device_exists(u8 bus, u8 devfn);

/* CPUID on the executing processor: regs = {eax, ebx, ecx, edx} for (leaf, subleaf). */
void pelmix_cpuid(u32 leaf, u32 subleaf, u32 regs[4]);

/* MSRs of the executing processor. */
int ReadMsr(u32 msr, u64 *value);
int WriteMsr(u32 msr, u64 value);

/* Physical memory and memory-mapped registers (ECAM dwords, HPET block, BIOS memory). */
int ReadMemorySpace(u64 physical, void *to, u32 count);
int WriteMemorySpace(u64 physical, const void *from, u32 count);

/* 32-bit port input. */
int ReadPhysicalPort32(u32 port, u32 *value);

#ifndef __cplusplus
char *strstr(const char *haystack, const char *needle);
int strncmp(const char *a, const char *b, pelmix_size_t count);
#endif

#ifdef __cplusplus
}
#endif

#endif
