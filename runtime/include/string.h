/*
 * Declares the string and memory calls. The str functions stop at a NUL, while the mem functions
 * work on exactly the byte counts they are given.
 */
#ifndef _ZEB_STRING_H
#define _ZEB_STRING_H
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

size_t strlen(const char *s);
size_t strnlen(const char *s, size_t max);
char *strcpy(char *d, const char *s);
/* Adds no NUL when s has n or more characters; a shorter s is padded with NULs up to n. */
char *strncpy(char *d, const char *s, size_t n);
char *strcat(char *d, const char *s);
/* n limits the characters taken from s and the NUL comes on top, so d needs strlen(d) + n + 1
   bytes. */
char *strncat(char *d, const char *s, size_t n);
int strcmp(const char *a, const char *b);
int strncmp(const char *a, const char *b, size_t n);
int strcasecmp(const char *a, const char *b);
int strncasecmp(const char *a, const char *b, size_t n);
char *strchr(const char *s, int c);
char *strrchr(const char *s, int c);
size_t strspn(const char *s, const char *set);
size_t strcspn(const char *s, const char *set);
char *strpbrk(const char *s, const char *set);
char *strstr(const char *hay, const char *needle);
char *strtok(char *s, const char *delim);
char *strdup(const char *s);
char *strerror(int err);
int strcoll(const char *a, const char *b);
size_t strxfrm(char *d, const char *s, size_t n);

void *memcpy(void *d, const void *s, size_t n);
/* Handles overlapping blocks, which memcpy does not allow. */
void *memmove(void *d, const void *s, size_t n);
void *memset(void *d, int c, size_t n);
int memcmp(const void *a, const void *b, size_t n);
void *memchr(const void *s, int c, size_t n);
void *memccpy(void *d, const void *s, int c, size_t n);

void swab(const void *from, void *to, int n);

#ifdef __cplusplus
}
#endif
#endif
