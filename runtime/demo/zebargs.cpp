// zebargs: prints the argument vector and the environment exactly as the
// runtime's start-up hands them to main, one per line:
//   argc=N
//   argv[i]=<text>
//   env=<entry>        (with -e)
//   drive=<entry>      (with -e: the per-drive entries kept apart)
// Options (as the first argument only): -e also prints the environment;
// -x N exits with status N after printing.
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <zeb/path.h>

static void put(const char *s) { write(1, s, strlen(s)); }

static void putnum(int v) {
  char b[16];
  int i = 15;
  b[i] = 0;
  unsigned u = v < 0 ? 0u - (unsigned)v : (unsigned)v;
  do { b[--i] = char('0' + u % 10); u /= 10; } while (u);
  if (v < 0) b[--i] = '-';
  put(b + i);
}

int main(int argc, char **argv, char **envp) {
  bool env = argc > 1 && strcmp(argv[1], "-e") == 0;
  int status = 0;
  if (argc > 2 && strcmp(argv[1], "-x") == 0) status = atoi(argv[2]);
  put("argc=");
  putnum(argc);
  put("\n");
  for (int i = 0; i < argc; ++i) {
    put("argv[");
    putnum(i);
    put("]=<");
    put(argv[i]);
    put(">\n");
  }
  if (env) {
    for (char **e = envp; *e; ++e) { put("env=<"); put(*e); put(">\n"); }
    for (char **d = m_drivelist; d && *d; ++d) { put("drive=<"); put(*d); put(">\n"); }
  }
  return status;
}
