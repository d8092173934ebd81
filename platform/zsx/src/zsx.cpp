// zsx: a small stand-in for the suite's shell, enough for the tests.
//   zsx -c COMMANDS
// COMMANDS are separated by ';', and a command may be a pipeline of commands
// separated by '|'. Words are split like a POSIX shell (single and double
// quotes); a backslash escapes only a quote, '$', ';' or '|', so that Win32
// paths pass as they stand; "< FILE" and "> FILE" (also ">FILE") redirect
// standard input and output. Built-ins: echo, exit [N]. Other commands are
// found on PATH (NAME, then NAME.exe) and started with their argument vector.
// The exit status is that of the last command.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zeb/proc.h>

namespace {

struct Words {
  char *v[256];
  int n = 0;
};

// Splits one command (up to an unquoted ';' or '|') into words; returns the
// position after it and sets *end to the character that ended it (0 at the
// end of the text).
const char *split(const char *s, Words &w, char *&store, char *end) {
  *end = 0;
  while (*s) {
    while (*s == ' ' || *s == '\t') ++s;
    if (!*s) break;
    if (*s == ';' || *s == '|') {
      *end = *s;
      return s + 1;
    }
    char *word = store;
    char q = 0;
    // ">FILE" and "<FILE" are the redirection and its word.
    if (*s == '>' || *s == '<') {
      *store++ = *s++;
      *store++ = 0;
      if (w.n < 255) w.v[w.n++] = word;
      continue;
    }
    while (*s) {
      char c = *s;
      if (!q && (c == ' ' || c == '\t' || c == ';' || c == '|' || c == '<' || c == '>')) break;
      ++s;
      if (q == '\'') {
        if (c == '\'') q = 0; else *store++ = c;
      } else if (c == '\\' && (*s == '"' || *s == '$' || (!q && (*s == '\'' || *s == ';' || *s == '|')))) {
        *store++ = *s++;
      } else if (q == '"') {
        if (c == '"') q = 0; else *store++ = c;
      } else if (c == '\'' || c == '"') {
        q = c;
      } else {
        *store++ = c;
      }
    }
    *store++ = 0;
    if (w.n < 255) w.v[w.n++] = word;
  }
  return s;
}

bool exists(const char *p) {
  struct stat st;
  return stat(p, &st) == 0 && !S_ISDIR(st.st_mode);
}

// NAME or NAME.exe, on PATH unless the name holds a separator.
bool find(const char *name, char *out) {
  if (strlen(name) >= 1024) return false;
  if (strpbrk(name, "/\\:")) {
    strcpy(out, name);
    if (exists(out)) return true;
    strcat(out, ".exe");
    return exists(out);
  }
  const char *path = getenv("PATH");
  char dir[1024];
  for (const char *p = path ? path : ""; ; ) {
    const char *e = strchr(p, ';');
    size_t n = e ? (size_t)(e - p) : strlen(p);
    if (n && n < 600) {
      memcpy(dir, p, n);
      dir[n] = 0;
      snprintf(out, 1100, "%s\\%s", dir, name);
      if (exists(out)) return true;
      strcat(out, ".exe");
      if (exists(out)) return true;
    }
    if (!e) break;
    p = e + 1;
  }
  return false;
}

int run(Words &w, bool wait_for_it = true, int *child = nullptr) {
  const char *in = nullptr, *out = nullptr;
  Words args;
  for (int i = 0; i < w.n; ++i) {
    if (!strcmp(w.v[i], "<") && i + 1 < w.n) in = w.v[++i];
    else if (!strcmp(w.v[i], ">") && i + 1 < w.n) out = w.v[++i];
    else args.v[args.n++] = w.v[i];
  }
  args.v[args.n] = nullptr;
  if (!args.n) return 0;
  int saved[2] = {-1, -1};
  if (in || out) fflush(stdout);
  if (in) {
    int fd = open(in, O_RDONLY);
    if (fd < 0) { fprintf(stderr, "zsx: cannot open %s\n", in); return 1; }
    saved[0] = dup(0);
    dup2(fd, 0);
    close(fd);
  }
  if (out) {
    int fd = open(out, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) {
      fprintf(stderr, "zsx: cannot create %s\n", out);
      if (saved[0] >= 0) {
        dup2(saved[0], 0);
        close(saved[0]);
      }
      return 1;
    }
    saved[1] = dup(1);
    dup2(fd, 1);
    close(fd);
  }
  int status = 0;
  if (!strcmp(args.v[0], "echo")) {
    for (int i = 1; i < args.n; ++i) printf(i > 1 ? " %s" : "%s", args.v[i]);
    printf("\n");
    fflush(stdout);
  } else if (!strcmp(args.v[0], "exit")) {
    exit(args.n > 1 ? atoi(args.v[1]) : 0);
  } else {
    static char prog[1200];
    if (!find(args.v[0], prog)) {
      fprintf(stderr, "zsx: %s: not found\n", args.v[0]);
      status = 127;
    } else {
      int pid = m_spawn(prog, args.v, nullptr);
      int ws = 0;
      if (pid < 0) status = 126;
      else if (!wait_for_it) *child = pid;
      else if (waitpid(pid, &ws, 0) < 0) status = 126;
      else status = (ws & 0xff) ? 128 + (ws & 0xff) : (ws >> 8) & 0xff;
    }
  }
  for (int fd = 0; fd < 2; ++fd)
    if (saved[fd] >= 0) {
      dup2(saved[fd], fd);
      close(saved[fd]);
    }
  return status;
}

int wait_status(int pid) {
  int ws = 0;
  if (waitpid(pid, &ws, 0) < 0) return 126;
  return (ws & 0xff) ? 128 + (ws & 0xff) : (ws >> 8) & 0xff;
}

// A pipeline: each command's output is the next one's input. The commands
// run side by side; the status is the last one's.
int run_pipeline(Words *stage, int n) {
  if (n == 1) return run(stage[0]);
  int pids[64];
  int saved_in = dup(0), saved_out = dup(1);
  // The saved copies stay out of the commands.
  fcntl(saved_in, F_SETFD, FD_CLOEXEC);
  fcntl(saved_out, F_SETFD, FD_CLOEXEC);
  int status = 0;
  for (int i = 0; i < n; ++i) {
    int p[2] = {-1, -1};
    if (i + 1 < n && pipe(p) != 0) {
      fprintf(stderr, "zsx: no pipe\n");
      n = i;
      break;
    }
    fflush(stdout);
    if (p[1] >= 0) {
      dup2(p[1], 1);
      close(p[1]);
    } else {
      dup2(saved_out, 1);
    }
    pids[i] = 0;
    status = run(stage[i], false, &pids[i]);
    if (p[0] >= 0) {
      dup2(p[0], 0);
      close(p[0]);
    }
  }
  fflush(stdout);
  dup2(saved_in, 0);
  dup2(saved_out, 1);
  close(saved_in);
  close(saved_out);
  for (int i = 0; i < n; ++i)
    if (pids[i] > 0) {
      int st = wait_status(pids[i]);
      if (i == n - 1) status = st;
    }
  return status;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3 || strcmp(argv[1], "-c") != 0) {
    fprintf(stderr, "usage: zsx -c COMMANDS\n");
    return 2;
  }
  static char store[65536];
  if (strlen(argv[2]) >= sizeof store / 2) {
    fprintf(stderr, "zsx: command too long\n");
    return 2;
  }
  int status = 0;
  char *st = store;
  for (const char *s = argv[2]; *s;) {
    static Words stage[64];
    int n = 0;
    char end;
    do {
      stage[n].n = 0;
      s = split(s, stage[n], st, &end);
      if (stage[n].n && n < 63) ++n;
    } while (end == '|' && *s);
    if (n) status = run_pipeline(stage, n);
  }
  return status;
}
