// Start-up and exit probe for the case table:
//   probe_start env            checks the environment vector's invariants
//   probe_start exit N         exit(N)
//   probe_start abort          abort()
//   probe_start atexit         registers three functions that print in turn
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>
#include <zeb/path.h>

static void put(const char *s) { write(1, s, strlen(s)); }

static int check_env(char **envp) {
  int paths = 0, bad = 0, last_is_path = 0;
  for (char **e = envp; *e; ++e) {
    last_is_path = 0;
    if (**e == '~' || **e == '=' || strncmp(*e, "ZEBARGS=", 8) == 0) {
      put("bad entry: ");
      put(*e);
      put("\n");
      ++bad;
    }
    if (strncasecmp(*e, "path=", 5) == 0) {
      ++paths;
      last_is_path = 1;
      if (strncmp(*e, "PATH=", 5) != 0) {
        put("misspelt: ");
        put(*e);
        put("\n");
        ++bad;
      }
      put("path: ");
      put(*e);
      put("\n");
    }
  }
  if (paths > 1 || (paths == 1 && !last_is_path)) {
    put("PATH not single and last\n");
    ++bad;
  }
  if (envp != environ) ++bad;
  // The per-drive entries are kept apart; the probe's own one is shown.
  for (char **d = m_drivelist; d && *d; ++d) {
    if (**d != '=') ++bad;
    if (strcmp(*d, "=Q:=Q:\\probe") == 0) put("drive: =Q:=Q:\\probe\n");
  }
  const char *g = getenv("ZEBPROBE");
  put("ZEBPROBE=");
  put(g ? g : "(none)");
  put("\n");
  if (getenv("ZEBPROB") || getenv("")) ++bad;
  return bad;
}

static int noops;
static void noop() { ++noops; }
static void a1() {
  put(noops == 30 ? "first registered, after 30 others\n" : "first registered, wrong count\n");
}
static void a3() { put("registered while running\n"); }
static void a2() {
  put("second registered\n");
  atexit(a3);
}

int main(int argc, char **argv, char **envp) {
  if (argc < 2) return 2;
  if (strcmp(argv[1], "env") == 0) return check_env(envp);
  if (strcmp(argv[1], "exit") == 0 && argc > 2) exit(atoi(argv[2]));
  if (strcmp(argv[1], "abort") == 0) abort();
  if (strcmp(argv[1], "atexit") == 0) {
    atexit(a1);
    atexit(a2);
    int n = 2;
    while (atexit(noop) == 0) ++n;
    put(n == 32 ? "32 slots\n" : "wrong slot count\n");
    return 0;
  }
  return 2;
}
