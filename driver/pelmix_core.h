/* Entry points of pelmix-core that the kernel glue calls: module load and unload, and one
 * handler per request (each takes the user-space address of the request record and
 * returns a status of pelmix_status.h). */
#ifndef PELMIX_CORE_H
#define PELMIX_CORE_H

#include "pelmix_types.h"
#include "pelmix_status.h"

#ifdef __cplusplus
extern "C" {
#endif

void init_blob(void);
void deinit_blob(void);

#ifdef __cplusplus
}
#endif

#endif
