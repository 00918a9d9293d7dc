/* ACPI tables by signature. The core keeps pointers into the tables it is given, so every
 * table stays mapped until the module unloads and is then handed back to ACPI. */
#include <linux/acpi.h>
#include <linux/errno.h>
#include <linux/kernel.h>
#include <linux/mutex.h>

#include "pelmix_glue.h"
#include "pelmix_linux.h"

/* The core asks for a handful of tables (FACP, HPET, MCFG, ...). */
#define PELMIX_ACPI_TABLES_KEPT 16

static DEFINE_MUTEX(kept_lock);
static struct acpi_table_header *kept[PELMIX_ACPI_TABLES_KEPT];
static unsigned int kept_count;

/* Keeps the table's reference, or gives it back at once when that table is already kept or
 * there is no room to keep it; false for no room. */
static bool keep_table(struct acpi_table_header *table)
{
	unsigned int i;
	bool room = true;

	mutex_lock(&kept_lock);
	for (i = 0; i < kept_count; i++) {
		if (kept[i] == table)
			break;
	}
	if (i < kept_count || kept_count == ARRAY_SIZE(kept)) {
		room = i < kept_count;
		acpi_put_table(table);
	} else {
		kept[kept_count++] = table;
	}
	mutex_unlock(&kept_lock);
	return room;
}

int pelmix_acpi_get_table(const char *signature, u32 instance, const void **table)
{
#ifdef CONFIG_ACPI
	struct acpi_table_header *header;
	acpi_status status;

	if (acpi_disabled || !signature || !table)
		return -ENODEV;
	status = acpi_get_table((char *)signature, instance, &header);
	if (ACPI_FAILURE(status) || !header)
		return -ENOENT;
	if (!keep_table(header))
		return -ENOMEM;
	*table = header;
	return 0;
#else
	return -ENODEV;
#endif
}

void pelmix_acpi_put_tables(void)
{
#ifdef CONFIG_ACPI
	mutex_lock(&kept_lock);
	while (kept_count > 0)
		acpi_put_table(kept[--kept_count]);
	mutex_unlock(&kept_lock);
#endif
}
