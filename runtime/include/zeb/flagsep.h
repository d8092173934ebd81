/* The command-option parser: POSIX option parsing with '+' options and
   optional option arguments.
   Option string: letters; "x:" x takes an argument, "x;" x takes an optional
   argument attached to it; a leading ':' is quiet mode (no messages, ':' for
   a missing argument); '+' anywhere allows "+text" options (result '+',
   optarg the text or the next word); '-' anywhere makes a lone "-" the
   option '-'. */
#ifndef _ZEB_OWN_FLAGSEP_H
#define _ZEB_OWN_FLAGSEP_H

#ifdef __cplusplus
extern "C" {
#endif

extern char *optarg;
extern int optind, opterr, optopt;

/* A parser's state; optind 0 restarts it. */
typedef struct {
  char *optarg;
  int optind;
  int opterr;
  int optopt;
  int offset;   /* next option character in argv[optind]; 0: a new word */
} m_flagsepstate;

/* The option character, '+', '-', '?' (unknown option or missing argument),
   ':' (missing argument in quiet mode) or -1 at the end of the options. */
int flagsep(int argc, char *const argv[], const char *optstring);
int m_flagsep(int argc, char *const argv[], const char *optstring, m_flagsepstate *st);

#ifdef __cplusplus
}
#endif
#endif
