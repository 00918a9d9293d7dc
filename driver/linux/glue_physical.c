/* Physical memory and memory-mapped registers read or written once: PCI configuration
 * dwords (ECAM), the HPET block, the BIOS areas holding the MP table. Each access maps the
 * range, moves whole aligned dwords with readl/writel (registers answer to their width) and
 * single bytes around them, and unmaps it. */
#include <linux/errno.h>
#include <linux/io.h>

#include "pelmix_glue.h"
#include "physical_range.h"

#define DWORD_BYTES 4u

enum direction { FROM_DEVICE, TO_DEVICE };

static void move_dword(void __iomem *at, u8 *bytes, enum direction direction)
{
	u32 value;

	if (direction == FROM_DEVICE) {
		value = readl(at);
		memcpy(bytes, &value, DWORD_BYTES);
	} else {
		memcpy(&value, bytes, DWORD_BYTES);
		writel(value, at);
	}
}

static void move_byte(void __iomem *at, u8 *byte, enum direction direction)
{
	if (direction == FROM_DEVICE)
		*byte = readb(at);
	else
		writeb(*byte, at);
}

static int move(u64 physical, u8 *bytes, u32 count, enum direction direction)
{
	void __iomem *mapping;
	u32 offset = 0;

	if (count == 0)
		return 0;
	mapping = pelmix_map_registers(physical, count);
	if (!mapping)
		return -EFAULT;
	while (offset < count) {
		if ((physical + offset) % DWORD_BYTES == 0 && count - offset >= DWORD_BYTES) {
			move_dword(mapping + offset, bytes + offset, direction);
			offset += DWORD_BYTES;
		} else {
			move_byte(mapping + offset, bytes + offset, direction);
			offset++;
		}
	}
	iounmap(mapping);
	return 0;
}

int ReadMemorySpace(u64 physical, void *to, u32 count)
{
	return move(physical, to, count, FROM_DEVICE);
}

int WriteMemorySpace(u64 physical, const void *from, u32 count)
{
	/* Only read from when moving to the device. */
	return move(physical, (u8 *)from, count, TO_DEVICE);
}
