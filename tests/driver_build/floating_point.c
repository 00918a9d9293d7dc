/*
 * Scales a tick count by 1.5 in double arithmetic and truncates it to u32.
 */
#include "pelmix_types.h"

u32 probe(u32 ticks) { return (u32)(ticks * 1.5); }
