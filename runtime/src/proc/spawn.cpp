// m_spawn: starts a program with an argument vector. The vector goes into an
// inheritable section (the argument block) that a child of the suite reads;
// any other child reads the quoted command line.
#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <zeb/fd.h>
#include <zeb/path.h>
#include <zeb/proc.h>
#include <zeb/win32.h>
#include "../fd/fd_int.h"
#include "../rt.h"
#include "proc_int.h"

m_child *m_children;
int m_nchildren;
unsigned long long m_childutime, m_childstime;
struct m_winmode_rec m_winmode;

namespace {

bool ends_with_ci(const char *s, const char *tail) {
  size_t n = strlen(s), k = strlen(tail);
  return n > k && strcasecmp(s + n - k, tail) == 0;
}

// Entries compare without case first, then byte by byte.
int env_compare(const void *a, const void *b) {
  const unsigned char *x = *(const unsigned char *const *)a, *y = *(const unsigned char *const *)b;
  const unsigned char *p = x, *q = y;
  for (;; ++p, ++q) {
    int c = toupper(*p), d = toupper(*q);
    if (c != d) return c - d;
    if (!c) break;
  }
  return strcmp((const char *)x, (const char *)y);
}

// Copies s with its NUL and returns the position after it.
char *put_entry(char *p, const char *s) {
  size_t n = strlen(s) + 1;
  memcpy(p, s, n);
  return p + n;
}

bool is_path_entry(const char *e) { return strncasecmp(e, "path=", 5) == 0; }

struct Freer {
  void *p;
  ~Freer() { free(p); }
};

}  // namespace

// m_progkind's answers: the index of the suffix in kinds.
enum { KIND_COM, KIND_EXE, KIND_KSH, KIND_BAT, KIND_CMD };

extern "C" int m_progkind(const char *path) {
  static const char *const kinds[] = {".com", ".exe", ".ksh", ".bat", ".cmd"};
  static_assert(sizeof kinds / sizeof *kinds == KIND_CMD + 1);
  if (strlen(path) <= 4) return -1;
  for (int i = 0; i < 5; ++i)
    if (ends_with_ci(path, kinds[i])) return i;
  return -1;
}

// One word of a command line as the system's usual rule splits it: quoted
// when it holds a blank or a TAB or is empty; backslashes doubled only where
// they stand before a double quote or the closing quote; every double quote
// escaped. On Windows 95 the word is written unchanged.
extern "C" int m_quotearg(char *dst, const char *arg) {
  int n = 0;
  auto put = [&](char c) {
    if (dst) dst[n] = c;
    ++n;
  };
  if (m_iswin95()) {
    for (const char *p = arg; *p; ++p) put(*p);
    return n;
  }
  bool quote = !*arg || strpbrk(arg, " \t");
  if (quote) put('"');
  for (const char *p = arg;;) {
    int bs = 0;
    while (*p == '\\') ++bs, ++p;
    if (*p == '"') {
      for (int i = 0; i < bs * 2 + 1; ++i) put('\\');
      put('"');
      ++p;
      continue;
    }
    if (!*p) {
      for (int i = 0; i < (quote ? bs * 2 : bs); ++i) put('\\');
      break;
    }
    for (int i = 0; i < bs; ++i) put('\\');
    put(*p++);
  }
  if (quote) put('"');
  return n;
}

extern "C" char *m_childenv(char *const envp[], void *block) {
  char *const *env = envp ? envp : environ;
  int count = 0;
  const char *path_exact = nullptr, *path_mixed = nullptr;
  for (char *const *e = env; e && *e; ++e) {
    ++count;
    if (strncmp(*e, "PATH=", 5) == 0) path_exact = *e;
    else if (strncmp(*e, "Path=", 5) == 0) path_mixed = *e;
  }
  const char **list = (const char **)malloc((count + 3) * sizeof *list);
  if (!list) return nullptr;
  Freer list_owner{list};
  int n = 0;
  for (char *const *e = env; e && *e; ++e)
    if (!is_path_entry(*e)) list[n++] = *e;
  bool nt = !m_iswin95();
  char *path_copy = nullptr;
  if (path_exact) {
    path_copy = strdup(path_exact);
    if (!path_copy) return nullptr;
    if (nt) memcpy(path_copy, "Path", 4);
    list[n++] = path_copy;
  } else if (path_mixed && nt) {
    list[n++] = path_mixed;
  }
  Freer path_owner{path_copy};
  static char zebargs[20];
  sprintf(zebargs, "ZEBARGS=%08lx", (unsigned long)block);
  list[n++] = zebargs;
  qsort(list, n, sizeof *list, env_compare);

  size_t size = 1;
  for (char **d = m_drivelist; d && *d; ++d) size += strlen(*d) + 1;
  for (int i = 0; i < n; ++i) size += strlen(list[i]) + 1;
  char *out = (char *)malloc(size), *p = out;
  if (!out) return nullptr;
  for (char **d = m_drivelist; d && *d; ++d) p = put_entry(p, *d);
  for (int i = 0; i < n; ++i) p = put_entry(p, list[i]);
  *p = 0;
  return out;
}

// cmd.exe or command.com, with or without a directory and suffix.
static bool is_cmd_interpreter(const char *path) {
  const char *base = path;
  for (const char *p = path; *p; ++p)
    if (*p == '/' || *p == '\\' || *p == ':') base = p + 1;
  return strcasecmp(base, "cmd.exe") == 0 || strcasecmp(base, "cmd") == 0 ||
         strcasecmp(base, "command.com") == 0 || strcasecmp(base, "command") == 0;
}

extern "C" int m_spawn(const char *path, char *const argv[], char *const envp[]) {
  // The program that really runs, and the vector it gets.
  int kind = m_progkind(path);
  const char *interp = nullptr, *sw = nullptr;
  if (kind == KIND_KSH) {
    interp = getenv("SHELL");
    sw = "--";
  } else if (kind == KIND_BAT || kind == KIND_CMD) {
    interp = getenv("COMSPEC");
    if (!interp) interp = getenv("ComSpec");
    sw = "/c";
  }
  if (interp == nullptr && (kind == KIND_KSH || kind == KIND_BAT || kind == KIND_CMD)) {
    errno = EACCES;
    return -1;
  }
  int argc = 0;
  while (argv[argc]) ++argc;
  const char **args = (const char **)malloc((argc + 3) * sizeof *args);
  if (!args) {
    errno = ENOMEM;
    return -1;
  }
  Freer args_owner{args};
  int nargs = 0;
  if (interp) {
    args[nargs++] = interp;
    args[nargs++] = sw;
    path = interp;
  }
  for (int i = 0; i < argc; ++i) args[nargs++] = argv[i];
  args[nargs] = nullptr;

  char *appname = strdup(path);
  if (!appname) {
    errno = ENOMEM;
    return -1;
  }
  Freer app_owner{appname};
  for (char *p = appname; *p; ++p)
    if (*p == '/') *p = '\\';

  // Sizes of the command line and of the block.
  size_t quoted = 2, raw = 0;
  for (int i = 0; i < nargs; ++i) {
    quoted += m_quotearg(nullptr, args[i]) + 1;
    raw += strlen(args[i]) + 1;
  }
  char *cmdline = (char *)malloc(quoted + 1);
  if (!cmdline) {
    errno = ENOMEM;
    return -1;
  }
  Freer cmd_owner{cmdline};
  DWORD blocksize = 20 + (DWORD)raw;
  if (blocksize < sizeof(PROCESS_INFORMATION) + 4) blocksize = sizeof(PROCESS_INFORMATION) + 4;
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE section = CreateFileMappingA(INVALID_HANDLE_VALUE, &sa, PAGE_READWRITE | SEC_COMMIT, 0, blocksize, nullptr);
  if (!section) return m_maperr();
  char *view = (char *)MapViewOfFile(section, FILE_MAP_ALL_ACCESS, 0, 0, 0);
  if (!view) {
    m_maperr();
    CloseHandle(section);
    return -1;
  }
  *(int *)(view + 16) = nargs;
  char *dst = view + 20, *c = cmdline;
  // cmd.exe takes the text after "/c" as it stands, less one pair of outer
  // quotes, and knows no backslash escapes: the command goes in one pair of
  // quotes, unchanged.
  bool raw_command = nargs == 3 && strcasecmp(args[1], "/c") == 0 && is_cmd_interpreter(args[0]);
  for (int i = 0; i < nargs; ++i) {
    dst = put_entry(dst, args[i]);
    if (i) *c++ = ' ';
    char *word = c;
    if (raw_command && i == 2) {
      size_t k = strlen(args[i]);
      *c++ = '"';
      memcpy(c, args[i], k);
      c += k;
      *c++ = '"';
      continue;
    }
    c += m_quotearg(c, args[i]);
    if (i == 0)
      for (char *p = word; p < c; ++p)
        if (*p == '/') *p = '\\';
  }
  *c = 0;
  if (c - cmdline >= 32760) cmdline[32760] = 0;

  char *envblock = m_childenv(envp, section);
  if (!envblock) {
    UnmapViewOfFile(view);
    CloseHandle(section);
    errno = ENOMEM;
    return -1;
  }
  Freer env_owner{envblock};

  STARTUPINFOA si;
  memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  HANDLE nuls[3] = {nullptr, nullptr, nullptr};
  if (!m_winmode.instance) {
    m_stdhandles();
  } else if (m_winmode.show) {
    m_winmode.flags |= CREATE_NEW_CONSOLE;
  } else {
    si.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
    si.wShowWindow = (WORD)m_winmode.show;
    HANDLE *std[3] = {&si.hStdInput, &si.hStdOutput, &si.hStdError};
    for (int fd = 0; fd < 3; ++fd) {
      HANDLE h = fd < m_fdcount ? m_fdtab[fd] : nullptr;
      if (!h || h == INVALID_HANDLE_VALUE) {
        h = nuls[fd] = CreateFileA("nul", fd ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   &sa, OPEN_EXISTING, 0, nullptr);
      }
      *std[fd] = h;
    }
  }
  // The child starts suspended so that the block holds its process id before
  // its start-up reads it.
  DWORD flags = m_createflags | m_winmode.flags;
  PROCESS_INFORMATION *pi = (PROCESS_INFORMATION *)view;
  BOOL ok = CreateProcessA(appname, cmdline, nullptr, nullptr, TRUE, flags | CREATE_SUSPENDED, envblock,
                           nullptr, &si, pi);
  if (!ok) m_maperr();
  for (HANDLE h : nuls)
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  int pid = -1;
  if (ok) {
    m_child *rec = (m_child *)malloc(sizeof *rec);
    if (!rec) {
      TerminateProcess(pi->hProcess, 1);
      CloseHandle(pi->hThread);
      CloseHandle(pi->hProcess);
      errno = ENOMEM;
    } else {
      ResumeThread(pi->hThread);
      CloseHandle(pi->hThread);
      rec->pid = (int)pi->dwProcessId;
      rec->process = pi->hProcess;
      rec->reaped = 0;
      rec->exitcode = 0;
      rec->next = m_children;
      m_children = rec;
      ++m_nchildren;
      pid = rec->pid;
    }
  }
  UnmapViewOfFile(view);
  CloseHandle(section);
  return pid;
}
