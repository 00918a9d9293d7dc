/* PCI device presence as the kernel's PCI core knows it (segment 0). */
#include <linux/pci.h>

#include "pelmix_glue.h"

#define PELMIX_DEVICE_PRESENT 1u

u32 pelmix_pci_device_exists(u8 bus, u8 devfn)
{
	struct pci_dev *device = pci_get_domain_bus_and_slot(0, bus, devfn);

	if (!device)
		return 0;
	pci_dev_put(device);
	return PELMIX_DEVICE_PRESENT;
}
