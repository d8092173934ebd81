// Starting children: the argument block for children of the suite, the
// quoted command line for others, environments, wait statuses, system and
// popen through cmd.exe and the "-c" interpreter.
#include <check.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zeb/fd.h>
#include <zeb/path.h>
#include <zeb/proc.h>
#include <zeb/win32.h>
#include "pipechild.h"

static char dir[MAX_PATH];        // this test's directory (the probes are here)
static char bindir[MAX_PATH];     // the suite's programs

static void path_of(char *out, const char *d, const char *name) {
  strcpy(out, d);
  strcat(out, "\\");
  strcat(out, name);
}

// The handle value the process would get next: the lowest free slot, which
// a handle left open takes.
static HANDLE free_handle() {
  HANDLE h = nullptr;
  DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &h, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  CloseHandle(h);
  return h;
}

// Runs the vector with standard output on a pipe; returns what it wrote and
// the wait status.
static int capture(const char *prog, char *const argv[], char *out, int size) {
  int p[2];
  if (pipe(p) != 0) return -1;
  int saved = dup(1);
  dup2(p[1], 1);
  close(p[1]);
  int pid = m_spawn(prog, argv, nullptr);
  dup2(saved, 1);
  close(saved);
  int n = 0, r;
  while (n < size - 1 && (r = read(p[0], out + n, size - 1 - n)) > 0) n += r;
  out[n] = 0;
  close(p[0]);
  int status = -1;
  if (pid > 0) waitpid(pid, &status, 0);
  return status;
}

int main() {
  GetModuleFileNameA(nullptr, dir, sizeof dir);
  *strrchr(dir, '\\') = 0;
  strcpy(bindir, dir);
  strcpy(strrchr(bindir, '\\'), "\\bin");
  char zebargs[MAX_PATH], cmdprobe[MAX_PATH], child[MAX_PATH], zsx[MAX_PATH];
  path_of(zebargs, bindir, "zebargs.exe");
  path_of(zsx, bindir, "zsx.exe");
  path_of(cmdprobe, dir, "probe_cmdline.exe");
  path_of(child, dir, "probe_child.exe");
  static char out[65536], want[65536];

  // The words a child receives, byte for byte.
  static const char *const words[] = {"a b", "", "q\"uote", "back\\slash", "trail\\", "two\\\\", "\\\"x",
                                      "  lead", "tab\there", "\"", "\\", "a b\\c", "x\\\\\"y", "end"};
  const int nw = sizeof words / sizeof *words;
  {
    char *argv[nw + 2];
    argv[0] = zebargs;
    for (int i = 0; i < nw; ++i) argv[i + 1] = (char *)words[i];
    argv[nw + 1] = nullptr;
    int status = capture(zebargs, argv, out, sizeof out);
    CHECK_EQ_INT(status, 0);
    sprintf(want, "argc=%d\nargv[0]=<%s>\n", nw + 1, zebargs);
    for (int i = 0; i < nw; ++i) sprintf(want + strlen(want), "argv[%d]=<%s>\n", i + 1, words[i]);
    CHECK_EQ_STR(out, want);

    // A child that is not of the suite splits the command line itself.
    argv[0] = cmdprobe;
    status = capture(cmdprobe, argv, out, sizeof out);
    CHECK_EQ_INT(status, 0);
    want[0] = 0;
    for (int i = 0; i < nw; ++i) sprintf(want + strlen(want), "<%s>\r\n", words[i]);
    CHECK_EQ_STR(out, want);
  }

  // The same words quoted by m_quotearg, as for a child outside the suite,
  // come back whole through start-up's own splitting of the command line
  // (zebargs started without an argument block).
  {
    static char cmd[4096];
    strcpy(cmd, "zebargs");
    for (int i = 0; i < nw; ++i) {
      strcat(cmd, " ");
      cmd[strlen(cmd) + m_quotearg(cmd + strlen(cmd), words[i])] = 0;
    }
    PROCESS_INFORMATION pi;
    HANDLE r;
    CHECK(pipechild::start(zebargs, cmd, nullptr, 0, &pi, &r));
    pipechild::drain(r, out, sizeof out);
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    sprintf(want, "argc=%d\nargv[0]=<zebargs>\n", nw + 1);
    for (int i = 0; i < nw; ++i) sprintf(want + strlen(want), "argv[%d]=<%s>\n", i + 1, words[i]);
    CHECK_EQ_STR(out, want);
  }

  // Quoting, word by word.
  struct Q { const char *arg, *quoted; };
  static const Q quotes[] = {
    {"plain", "plain"}, {"", "\"\""}, {"a b", "\"a b\""}, {"a\"b", "a\\\"b"},
    {"a b\\c", "\"a b\\c\""}, {"a b\\", "\"a b\\\\\""}, {"x\\\"", "x\\\\\\\""},
    {"c:\\dir\\", "c:\\dir\\"}, {"t\tab", "\"t\tab\""},
  };
  for (const Q &q : quotes) {
    char buf[64];
    int n = m_quotearg(buf, q.arg);
    buf[n] = 0;
    CHECK_EQ_STR(buf, q.quoted);
    CHECK_EQ_INT(m_quotearg(nullptr, q.arg), n);
  }

  // Program kinds.
  struct K { const char *name; int kind; };
  static const K kinds[] = {{"a.com", 0}, {"A.EXE", 1}, {"x.Ksh", 2}, {"run.bat", 3}, {"r.cmd", 4},
                            {".exe", -1}, {"prog", -1}, {"a.exe.txt", -1}};
  for (const K &k : kinds) CHECK_EQ_INT(m_progkind(k.name), k.kind);

  // Wait statuses.
  struct S { const char *how, *arg; int status; };
  static const S statuses[] = {{"exit", "3", 0x300}, {"exit", "0", 0}, {"segv", nullptr, 11},
                               {"code", "258", 258}, {"code", "0xC000001D", 4}, {"code", "0xC0000090", 8},
                               {"code", "0xC000013A", 2}, {"code", "0xE0000001", 6}};
  for (const S &s : statuses) {
    char *argv[] = {child, (char *)s.how, (char *)s.arg, nullptr};
    int pid = m_spawn(child, argv, nullptr);
    CHECK(pid > 0);
    int status = -1;
    CHECK_EQ_INT(waitpid(pid, &status, 0), pid);
    CHECK_EQ_INT(status, s.status);
  }
  {
    int status;
    CHECK_EQ_INT(waitpid(-1, &status, WNOHANG), -1);  // no children
    char *argv[] = {child, (char *)"exit", (char *)"5", nullptr};
    int a = m_spawn(child, argv, nullptr);
    argv[2] = (char *)"6";
    int b = m_spawn(child, argv, nullptr);
    int got = 0;
    for (int i = 0; i < 2; ++i) {
      int pid = wait(&status);
      if (pid == a) { CHECK_EQ_INT(status, 0x500); got |= 1; }
      if (pid == b) { CHECK_EQ_INT(status, 0x600); got |= 2; }
    }
    CHECK_EQ_INT(got, 3);
  }

  // Interpreted kinds without their interpreter; a program that is not there.
  {
    char **saved = environ;
    static char *bare[] = {(char *)"X=1", nullptr};
    environ = bare;
    char *argv[] = {(char *)"job", nullptr};
    static const char *const names[] = {"job.ksh", "job.bat", "job.CMD"};
    for (const char *n : names) {
      errno = 0;
      CHECK_EQ_INT(m_spawn(n, argv, nullptr), -1);
      CHECK_EQ_INT(errno, 5);
    }
    environ = saved;
    errno = 0;
    CHECK_EQ_INT(m_spawn("no_such_program.exe", argv, nullptr), -1);
    CHECK(errno != 0);
  }

  // A batch file runs through COMSPEC with "/c".
  {
    FILE *bat = fopen("t_exit7.bat", "w");
    CHECK(bat != nullptr);
    if (bat) {
      fputs("@exit 7\n", bat);
      fclose(bat);
      char *argv[] = {(char *)"t_exit7.bat", nullptr};
      int pid = m_spawn("t_exit7.bat", argv, nullptr);
      CHECK(pid > 0);
      int status = -1;
      if (pid > 0) waitpid(pid, &status, 0);
      CHECK_EQ_INT(status, 0x700);
    }
  }

  // Starting and collecting children leaves no handle open in the parent:
  // not the section, the thread, the process nor a failed start's pieces.
  {
    HANDLE before = nullptr, after = nullptr;
    char *argv[] = {child, (char *)"exit", (char *)"0", nullptr};
    for (int i = 0; i < 2; ++i) {  // the first round settles one-time handles
      before = free_handle();
      for (int k = 0; k < 5; ++k) {
        int pid = m_spawn(child, argv, nullptr);
        int status;
        CHECK(pid > 0 && waitpid(pid, &status, 0) == pid);
        m_spawn("no_such_program.exe", argv, nullptr);
      }
      after = free_handle();
    }
    CHECK(after == before);
  }

  // The child's environment block.
  {
    static char *env[] = {(char *)"b=1", (char *)"A=2", (char *)"path=x", (char *)"PATH=/bin",
                          (char *)"a=3", (char *)"Path=y", nullptr};
    char *block = m_childenv(env, (void *)0x1234);
    CHECK(block != nullptr);
    const char *p = block;
    for (char **d = m_drivelist; d && *d; ++d) {
      CHECK_EQ_STR(p, *d);
      p += strlen(p) + 1;
    }
    static const char *const sorted[] = {"A=2", "a=3", "b=1", "Path=/bin", "ZEBARGS=00001234"};
    for (const char *s : sorted) {
      CHECK_EQ_STR(p, s);
      p += strlen(p) + 1;
    }
    CHECK_EQ_INT(*p, 0);
    free(block);
  }

  // system and popen through both kinds of interpreter.
  {
    static char shell_zsx[MAX_PATH + 8];
    sprintf(shell_zsx, "SHELL=%s", zsx);
    char **saved = environ;
    static char *env[] = {shell_zsx, nullptr};
    environ = env;
    m_shellsel();
    CHECK_EQ_STR(m_shellsw, "-c");
    CHECK_EQ_INT(system("exit 3"), 0x300);
    CHECK(system(nullptr) != 0);
    char missing[MAX_PATH + 32];
    sprintf(missing, "SHELL=%s\\none\\zsx.exe", dir);
    env[0] = missing;
    CHECK_EQ_INT(system(nullptr), 0);
    env[0] = shell_zsx;
    FILE *fp = popen("echo hi there", "r");
    CHECK(fp != nullptr);
    char line[100] = "";
    CHECK(fp && fgets(line, sizeof line, fp) != nullptr);
    CHECK_EQ_STR(line, "hi there\n");
    CHECK_EQ_INT(fp ? pclose(fp) : -1, 0);
    CHECK_EQ_INT(pclose(fp), -1);
    {
      HANDLE before = nullptr, after = nullptr;
      for (int i = 0; i < 2; ++i) {
        before = free_handle();
        for (int k = 0; k < 3; ++k) {
          FILE *f = popen("exit 0", "r");
          CHECK(f && pclose(f) == 0);
          f = popen("exit 0", "w");
          CHECK(f && pclose(f) == 0);
        }
        after = free_handle();
      }
      CHECK(after == before);
    }
    // pclose gives the interpreter's wait status in both directions.
    fp = popen("exit 5", "r");
    CHECK_EQ_INT(fp ? pclose(fp) : -1, 0x500);
    fp = popen("exit 6", "w");
    CHECK_EQ_INT(fp ? pclose(fp) : -1, 0x600);

    // The child holds its pipe end and the descriptors it is given, not the
    // copy popen keeps of the caller's own: with our standard output on a
    // pipe whose other copies are closed, the pipe has no writer left while
    // the child still runs.
    {
      int o[2], i[2];
      CHECK(pipe(o) == 0 && pipe(i) == 0);
      int so = dup(1), si = dup(0);
      dup2(o[1], 1);
      close(o[1]);
      dup2(i[0], 0);
      close(i[0]);
      char cmd[MAX_PATH * 2];
      sprintf(cmd, "%s cat", child);
      FILE *f = popen(cmd, "r");
      dup2(so, 1);
      close(so);
      dup2(si, 0);
      close(si);
      CHECK(f != nullptr);
      DWORD avail = 0;
      BOOL alive = PeekNamedPipe(m_fdtab[o[0]], nullptr, 0, nullptr, &avail, nullptr);
      CHECK(!alive && GetLastError() == ERROR_BROKEN_PIPE);
      close(i[1]);  // the child's input ends
      CHECK_EQ_INT(f ? pclose(f) : -1, 0);
      close(o[0]);
    }

    // Writing into a child: it copies its input into a file.
    char cmd[MAX_PATH * 2];
    sprintf(cmd, "%s cat > popen_out.txt", child);
    fp = popen(cmd, "w");
    CHECK(fp != nullptr);
    if (fp) {
      fputs("line one\nline two\n", fp);
      CHECK_EQ_INT(pclose(fp), 0);
    }
    FILE *in = fopen("popen_out.txt", "rb");
    CHECK(in != nullptr);
    if (in) {
      int n = (int)fread(out, 1, 100, in);
      out[n] = 0;
      fclose(in);
      CHECK_EQ_STR(out, "line one\r\nline two\r\n");
    }
    CHECK(popen("echo x", "q") == nullptr);

    // Without SHELL the interpreter is COMSPEC with "/c"; the command, which
    // holds a blank, reaches it as one word.
    {
      static char comspec_probe[MAX_PATH + 16];
      sprintf(comspec_probe, "COMSPEC=%s", cmdprobe);
      static char *env2[] = {comspec_probe, nullptr};
      environ = env2;
      int p[2];
      CHECK(pipe(p) == 0);
      int so = dup(1);
      dup2(p[1], 1);
      close(p[1]);
      int status = system("echo \"hi\" there");
      dup2(so, 1);
      close(so);
      int n = 0, r;
      while ((r = read(p[0], out + n, 200)) > 0) n += r;
      out[n] = 0;
      close(p[0]);
      CHECK_EQ_INT(status, 0);
      CHECK_EQ_STR(out, "</c>\r\n<echo \"hi\" there>\r\n");
      environ = env;
    }

    // cmd.exe takes "/c".
    const char *comspec = nullptr;
    for (char **e = saved; *e; ++e)
      if (strncasecmp(*e, "COMSPEC=", 8) == 0) comspec = *e + 8;
    CHECK(comspec != nullptr);
    if (comspec) {
      CHECK_EQ_INT(m_system("exit 4", comspec, nullptr), 0x400);
      fp = m_popen("echo via cmd", "r", comspec, nullptr);
      CHECK(fp != nullptr);
      line[0] = 0;
      if (fp) {
        fgets(line, sizeof line, fp);
        CHECK_EQ_INT(pclose(fp), 0);
      }
      CHECK_EQ_STR(line, "via cmd\n");
      // The command reaches cmd.exe as it stands: quotes keep "&" and a
      // blank in a redirected file name.
      fp = m_popen("echo \"a&b\"", "r", comspec, nullptr);
      CHECK(fp != nullptr);
      line[0] = 0;
      if (fp) {
        fgets(line, sizeof line, fp);
        CHECK_EQ_INT(pclose(fp), 0);
      }
      CHECK_EQ_STR(line, "\"a&b\"\n");
      remove("spawn q t.txt");
      CHECK_EQ_INT(m_system("echo x>\"spawn q t.txt\"", comspec, nullptr), 0);
      FILE *q = fopen("spawn q t.txt", "r");
      CHECK(q != nullptr);
      if (q) {
        line[0] = 0;
        fgets(line, sizeof line, q);
        fclose(q);
        CHECK_EQ_STR(line, "x\n");
      }
      remove("spawn q t.txt");
    }
    environ = saved;
  }
  return CHECK_DONE();
}
