/* Strings, sorting and search: the library's own calls. */
#ifndef _ZEB_OWN_STRING_H
#define _ZEB_OWN_STRING_H

#ifdef __cplusplus
extern "C" {
#endif

/* Swaps the two 16-bit halves of each of n/4 32-bit words. */
void m_swabw(const void *from, void *to, int n);
/* Binary search over indexes 0..n-1: probe answers <0, 0 or >0 as the key
   lies before, at or after the entry at index; the index found, or -1. */
int m_bsearch(int n, int (*probe)(int index));

#ifdef __cplusplus
}
#endif
#endif
