/*
 * Reads an MSR through ReadMsr and gives its low 32 bits, or 0 when ReadMsr returns nonzero.
 */
#include "pelmix_glue.h"

u32 probe(u32 msr) {
    u64 value = 0;
    return ReadMsr(msr, &value) == 0 ? (u32)value : 0;
}
