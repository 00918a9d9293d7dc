/* The pelmix module: the driver core set up at load, the device node "/dev/pelmix_drv"
 * (root only) and the core released at unload. */
#include <linux/capability.h>
#include <linux/compat.h>
#include <linux/fs.h>
#include <linux/miscdevice.h>
#include <linux/module.h>
#include <linux/security.h>

#include "pelmix_core.h"
#include "pelmix_linux.h"

#define PELMIX_DEVICE_NAME "pelmix_drv"
#define PELMIX_DEVICE_MODE 0600

/* The node gives raw MSR, PCI configuration and physical memory access: root only, like
 * /dev/mem and /dev/cpu/N/msr, and not at all where the kernel is locked down. */
static int pelmix_open(struct inode *inode, struct file *file)
{
	if (!capable(CAP_SYS_RAWIO))
		return -EPERM;
	if (security_locked_down(LOCKDOWN_DEV_MEM))
		return -EPERM;
	return nonseekable_open(inode, file);
}

static const struct file_operations pelmix_fops = {
	.owner = THIS_MODULE,
	.open = pelmix_open,
	.unlocked_ioctl = pelmix_request,
	.compat_ioctl = compat_ptr_ioctl,
	.llseek = no_llseek,
};

static struct miscdevice pelmix_device = {
	.minor = MISC_DYNAMIC_MINOR,
	.name = PELMIX_DEVICE_NAME,
	.fops = &pelmix_fops,
	.mode = PELMIX_DEVICE_MODE,
};

static int __init pelmix_init(void)
{
	int result;

	/* The core finds its tables and timers before the first request can arrive. */
	init_blob();
	result = misc_register(&pelmix_device);
	if (result) {
		deinit_blob();
		pelmix_acpi_put_tables();
	}
	return result;
}

static void __exit pelmix_exit(void)
{
	misc_deregister(&pelmix_device);
	deinit_blob();
	pelmix_acpi_put_tables();
}

module_init(pelmix_init);
module_exit(pelmix_exit);

MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("pelmix: processor, PCI and timer registers for the Ardentis monitor");
