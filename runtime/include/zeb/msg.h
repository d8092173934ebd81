/* Catalog messages and error reports.
   A catalog message is "NNN##text": the message number NNN in set 1 of the
   "zeb" catalog, and the default text used when the catalog lacks it. A text
   beginning with '!' asks the error routine to add the system's error text. */
#ifndef _ZEB_OWN_MSG_H
#define _ZEB_OWN_MSG_H
#include <nl_types.h>
#include <stdarg.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The program name that starts every report; NULL: no prefix. */
extern char *m_progname;

/* The text of a catalog message, or s itself when it is not one. */
char *m_strmsg(const char *s);
/* Message msgno of the catalog, or deftext; errno is kept. */
char *m_msgtext(int msgno, const char *deftext, const char *comment);
/* Sets the catalog name for the next lookup (NULL: "zeb") and closes the
   open catalog. */
void m_catname(const char *name);
void m_msgclose(void);

/* The failure value of catopen. */
#define M_CATFAIL ((m_catd)-1)
/* The path of the catalog file (heap) or NULL. oflag 1: the locale is the
   LC_MESSAGES one, otherwise LANG's. */
char *m_catpath(const char *name, int oflag);

/* Reports through the program's error routine (which may end the program). */
void m_error(const char *msg, ...) __attribute__((__format__(__printf__, 1, 2)));
/* The two error routines: m_errmsg ends the program with status 1,
   m_errmsg_noexit returns the errno it saved. */
int m_errmsg(const char *msg, va_list ap) __attribute__((__format__(__printf__, 1, 0)));
int m_errmsg_noexit(const char *msg, va_list ap) __attribute__((__format__(__printf__, 1, 0)));
/* fmt formatted, then ": " and the text of errno, on standard error. */
int m_warn(const char *fmt, ...) __attribute__((__format__(__printf__, 1, 2)));

/* The command name of a program path: lower case, no directory, no suffix.
   Works in place. */
char *m_cmdname(char *path);
/* 1 for a yes answer, 0 for a no answer, -1 for neither. */
int m_yesno(const char *answer);

#ifdef __cplusplus
}
#endif
#endif
