/* Fixed-width types for pelmix-core. The core is built without the C library: in a kernel
 * build these come from <linux/types.h>, elsewhere from the compiler's own type macros. */
#ifndef PELMIX_TYPES_H
#define PELMIX_TYPES_H

#ifdef __KERNEL__
#include <linux/types.h>
typedef size_t pelmix_size_t;
#else
typedef __UINT8_TYPE__ u8;
typedef __UINT16_TYPE__ u16;
typedef __UINT32_TYPE__ u32;
typedef __UINT64_TYPE__ u64;
typedef __INT8_TYPE__ s8;
typedef __INT16_TYPE__ s16;
typedef __INT32_TYPE__ s32;
typedef __INT64_TYPE__ s64;
typedef __SIZE_TYPE__ pelmix_size_t;
#ifndef __cplusplus
typedef _Bool bool;
#define true 1
#define false 0
#endif
#endif

#ifndef NULL
#ifdef __cplusplus
#define NULL nullptr
#else
#define NULL ((void *)0)
#endif
#endif

#endif
