/* What the pieces of the Linux glue share with each other (the services the core calls are
 * declared in pelmix_glue.h). */
#ifndef PELMIX_LINUX_H
#define PELMIX_LINUX_H

#include <linux/fs.h>

/* ACPI tables handed to the core stay mapped until the module unloads; this gives them back. */
void pelmix_acpi_put_tables(void);

/* The ioctl entry of "/dev/pelmix_drv": runs one request on the calling processor. */
long pelmix_request(struct file *file, unsigned int code, unsigned long user_record);

/* The errno an ioctl answers for a core status (0 only for success). */
long pelmix_status_errno(u32 status);

#endif
