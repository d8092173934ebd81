/*
 * Takes the basic types from the compiler's own predefined macros, so they match its target.
 */
#ifndef _ZEB_STDDEF_H
#define _ZEB_STDDEF_H
typedef __SIZE_TYPE__ size_t;
typedef __PTRDIFF_TYPE__ ptrdiff_t;
#ifndef __cplusplus
/* Skipped in C++, where wchar_t is a keyword. */
typedef __WCHAR_TYPE__ wchar_t;
#endif
#ifdef __cplusplus
#define NULL nullptr
#else
#define NULL ((void *)0)
#endif
#define offsetof(t, m) __builtin_offsetof(t, m)
#endif
