/*
 * Gives getc a real function whose address can be taken.
 */
#include <stdio.h>

extern "C" int fgetc(FILE *fp) { return getc(fp); }
