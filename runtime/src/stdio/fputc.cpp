/*
 * Gives putc a real function whose address can be taken.
 */
#include <stdio.h>

extern "C" int fputc(int c, FILE *fp) { return putc(c, fp); }
