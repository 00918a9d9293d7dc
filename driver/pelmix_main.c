/* Module entry points of pelmix-core, called by the kernel glue. */
#include "pelmix_core.h"

void init_blob(void)
{
}

void deinit_blob(void)
{
}
