// _main: turns a Win32 process start into main(argc, argv, environ).
#include <glob.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <zeb/dir.h>
#include <zeb/path.h>
#include <zeb/slots.h>
#include <zeb/win32.h>
#include "../fd/fd_int.h"
#include "start_int.h"

extern "C" {
char **environ;
char **m_drivelist;
int main(int argc, char **argv, char **envp);
}

namespace {
const char argfail[] = "_main: argument allocation error.";
const char drivefail[] = "_main: current drive allocation error.";
const char envfail[] = "_main: environment allocation error.";

char *copy(const char *s, const char *fail) {
  size_t n = strlen(s) + 1;
  char *c = (char *)malloc(n);
  if (!c) m_startfail(fail);
  memcpy(c, s, n);
  return c;
}

void add(glob_t *v, const char *s) {
  if (m_argvadd(v, s) < 0) m_startfail(argfail);
}

// Character classes of the command-line splitter, TAB (9) to backslash (92).
enum : unsigned char { ORD, SEP, QUOTE, PAT, ESC };
constexpr unsigned char cls_of(int c) {
  return (c == '\t' || c == ' ') ? SEP
         : (c == '"' || c == '\'') ? QUOTE
         : (c == '*' || c == '?' || c == '[') ? PAT
         : c == '\\' ? ESC : ORD;
}
struct ClassTable {
  unsigned char t[84];
  constexpr ClassTable() : t() {
    for (int i = 0; i < 84; ++i) t[i] = cls_of(i + 9);
  }
};
constexpr ClassTable classes;
inline unsigned char cls(unsigned char c) { return c >= 9 && c <= 92 ? classes.t[c - 9] : ORD; }

// Accepts the argument block named by a ZEBARGS value: it must map and carry
// this process's id. The strings are read only within the mapped region.
bool accept_block(const char *hex, glob_t *args) {
  unsigned long h = 0;
  int digits = 0;
  for (const char *p = hex; *p; ++p, ++digits) {
    int c = *p, d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    if (digits >= 8) return false;
    h = h * 16 + d;
  }
  if (!digits) return false;
  unsigned char *view = (unsigned char *)MapViewOfFile((HANDLE)h, FILE_MAP_ALL_ACCESS, 0, 0, 0);
  if (!view) return false;
  MEMORY_BASIC_INFORMATION mi;
  size_t size = VirtualQuery(view, &mi, sizeof mi) ? mi.RegionSize : 0;
  bool ok = size >= 20 && *(unsigned long *)(view + 8) == GetCurrentProcessId();
  long argc = ok ? *(long *)(view + 16) : -1;
  // Every string must end inside the section before any is taken.
  size_t at = 20;
  for (long i = 0; i < argc && ok; ++i) {
    while (at < size && view[at]) ++at;
    ok = at++ < size;
  }
  if (!ok || argc < 0) {
    UnmapViewOfFile(view);
    return false;
  }
  const char *s = (const char *)view + 20;
  for (long i = 0; i < argc; ++i) {
    add(args, s);
    s += strlen(s) + 1;
  }
  return true;
}

// Splits the command line in place into words and appends them, expanding
// the words with unquoted pattern characters through glob. Backslashes in
// front of a double quote follow the system's rule, as other Windows
// programs write them, outside quotes and inside double quotes: 2n of them
// and the quote are n backslashes and the quote with its usual meaning,
// 2n + 1 are n backslashes and a literal quote; other backslashes, and all
// inside single quotes, are ordinary.
void split(char *line, glob_t *args) {
  char *p = line;
  for (;;) {
    while (*p && cls((unsigned char)*p) == SEP) ++p;
    if (!*p) break;
    char *word = p, *out = p;
    char quote = 0;
    bool pattern = false;
    while (*p) {
      unsigned char c = (unsigned char)*p, k = cls(c);
      if (k == ESC && quote != '\'') {
        char *q = p;
        while (*q == '\\') ++q;
        size_t n = (size_t)(q - p);
        if (*q != '"') {
          while (p < q) *out++ = *p++;
          continue;
        }
        for (size_t i = 0; i < n / 2; ++i) *out++ = '\\';
        p = q;
        if (n % 2) {
          *out++ = '"';
          ++p;
        }
        continue;
      }
      if (quote) {
        if (c == (unsigned char)quote) {
          quote = 0;
          ++p;
        } else {
          *out++ = *p++;
        }
        continue;
      }
      if (k == SEP) break;
      if (k == QUOTE) {
        quote = (char)c;
        ++p;
        continue;
      }
      if (k == PAT) pattern = true;
      *out++ = *p++;
    }
    bool more = *p != 0;
    if (more) ++p;
    *out = 0;
    if (pattern) {
      if (glob(word, GLOB_NOCHECK | GLOB_APPEND, 0, args) != 0) m_startfail(argfail);
    } else {
      add(args, word);
    }
    if (!more) break;
  }
}
}  // namespace

extern "C" __attribute__((noreturn)) void _main(void) {
  if (m_fdinit() < 0) m_startfail(argfail);

  char *cmdline = GetCommandLineA();
  if (!cmdline) cmdline = (char *)"";
  bool tabmark = false;
  for (const char *c = cmdline; *c; ++c)
    if (*c == ' ' || *c == '\t') {
      tabmark = *c == '\t';
      break;
    }

  char *envblock = GetEnvironmentStringsA();
  static char empty[2];
  if (!envblock) envblock = empty;

  glob_t args = {};
  bool have_block = false;
  size_t ntilde = 0, ndrive = 0, nenv = 0;
  const char *path_upper = 0, *path_mixed = 0;
  for (char *e = envblock; *e; e += strlen(e) + 1) {
    if (*e == '~') ++ntilde;
    else if (*e == '=') ++ndrive;
    else if (strncmp(e, "ZEBARGS=", 8) == 0) {
      if (!have_block) have_block = accept_block(e + 8, &args);
    } else {
      ++nenv;
      if (strncmp(e, "PATH=", 5) == 0) path_upper = e;
      else if (strncmp(e, "Path=", 5) == 0) path_mixed = e;
    }
  }
  bool from_tilde = !have_block && tabmark && ntilde > 0;

  m_drivelist = (char **)malloc((ndrive + 1) * sizeof(char *));
  if (!m_drivelist) m_startfail(drivefail);
  environ = (char **)malloc((nenv + 2) * sizeof(char *));
  if (!environ) m_startfail(envfail);

  size_t di = 0, ei = 0;
  for (char *e = envblock; *e; e += strlen(e) + 1) {
    if (*e == '~') {
      if (from_tilde) add(&args, e + 1);
    } else if (*e == '=') {
      m_drivelist[di++] = copy(e, drivefail);
    } else if (strncmp(e, "ZEBARGS=", 8) != 0 && strncasecmp(e, "path=", 5) != 0) {
      environ[ei++] = copy(e, envfail);
    }
  }
  if (path_upper) {
    environ[ei++] = copy(path_upper, envfail);
  } else if (path_mixed) {
    char *c = copy(path_mixed, envfail);
    memcpy(c, "PATH", 4);
    environ[ei++] = c;
  }
  environ[ei] = 0;
  m_drivelist[di] = 0;

  if (!have_block && !from_tilde) {
    char *line = copy(cmdline, argfail);
    split(line, &args);
  }
  add(&args, 0);

  if (m_premain && !m_premain()) exit(1);
  exit(main((int)args.gl_pathc, args.gl_first, environ));
}
