/* Temporary names, configuration values and console helpers. */
#ifndef _ZEB_OWN_MISC_H
#define _ZEB_OWN_MISC_H

#ifdef __cplusplus
extern "C" {
#endif

/* Writes the next temporary-name suffix PPPP.xyz (8 characters and the NUL)
   into buf. */
char *m_tmpsuffix(char *buf);
/* The terminal's rows and columns: the console window's, overridden by
   LINES and COLUMNS. */
int m_termsize(int *rows, int *cols);
/* The default command search path, built once. */
char *default_path(void);
/* The window of this process's console, found by a title of its own; NULL
   without one. */
void *find_console_window(void);
/* Whether the processor has SSE2 and the system keeps its registers. */
int m_has_sse2(void);

#ifdef __cplusplus
}
#endif
#endif
