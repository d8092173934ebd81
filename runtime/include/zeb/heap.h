/* The library's own heap calls beside malloc, free, realloc and calloc. */
#ifndef _ZEB_OWN_HEAP_H
#define _ZEB_OWN_HEAP_H

#ifdef __cplusplus
extern "C" {
#endif

/* malloc that reports and ends the program when memory runs out. */
void *m_malloc(unsigned n);
/* strdup that reports when memory runs out (and returns NULL). */
char *m_strdup(const char *s);
/* Moves the break by increment bytes: the old break, or NULL. */
void *m_sbrk(int increment);

#ifdef __cplusplus
}
#endif
#endif
