/* Log lines of the core: kernel debug level ("\0017") and the "pelmix: " prefix. */
#ifndef PELMIX_LOG_H
#define PELMIX_LOG_H

#include "pelmix_glue.h"

#define PELMIX_KERN_DEBUG "\001" "7"
#define PELMIX_LOG(format, ...) pelmix_printf(PELMIX_KERN_DEBUG "pelmix: " format, ##__VA_ARGS__)

#endif
