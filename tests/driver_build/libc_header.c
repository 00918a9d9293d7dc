/*
 * Writes one character through the C library's printf and returns printf's count.
 */
#include <stdio.h>

int probe(void) { return printf("x"); }
