// With Wine reporting Windows 95: command-line words go unquoted, the child's
// PATH entry keeps its spelling and a lone "Path=" entry is dropped, and the
// argument block still carries the vector.
#include <check.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <zeb/path.h>
#include <zeb/proc.h>
#include <zeb/win32.h>

// The entries of a child's environment block after the drive entries.
static const char *after_drives(const char *p) {
  for (char **d = m_drivelist; d && *d; ++d) p += strlen(p) + 1;
  return p;
}

int main() {
  static const char *const words[] = {"a b", "", "q\"x", "t\\", "tab\there"};
  for (const char *w : words) {
    char buf[32];
    int n = m_quotearg(buf, w);
    buf[n] = 0;
    CHECK_EQ_STR(buf, w);
    CHECK_EQ_INT(m_quotearg(nullptr, w), n);
  }

  struct Env { char *entries[4]; const char *sorted[4]; };
  static Env envs[] = {
    {{(char *)"PATH=/bin", (char *)"b=1", (char *)"path=x", nullptr}, {"b=1", "PATH=/bin", "ZEBARGS=00000010", nullptr}},
    {{(char *)"Path=/x", (char *)"b=1", nullptr}, {"b=1", "ZEBARGS=00000010", nullptr}},
  };
  for (Env &e : envs) {
    char *block = m_childenv(e.entries, (void *)0x10);
    CHECK(block != nullptr);
    if (!block) continue;
    const char *p = after_drives(block);
    for (const char *const *s = e.sorted; *s; ++s) {
      CHECK_EQ_STR(p, *s);
      p += strlen(p) + 1;
    }
    CHECK_EQ_INT(*p, 0);
    free(block);
  }

  char child[MAX_PATH];
  GetModuleFileNameA(nullptr, child, sizeof child);
  strcpy(strrchr(child, '\\') + 1, "probe_child.exe");
  char *argv[] = {child, (char *)"exit", (char *)"3", nullptr};
  int pid = m_spawn(child, argv, nullptr);
  CHECK(pid > 0);
  int status = -1;
  CHECK_EQ_INT(waitpid(pid, &status, 0), pid);
  CHECK_EQ_INT(status, 0x300);
  return CHECK_DONE();
}
