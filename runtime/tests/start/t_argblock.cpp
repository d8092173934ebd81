// A parent writes an argument block by hand, as start-up reads it, and
// starts zebargs with it; a block naming another process is refused.
#include <stdio.h>
#include <string.h>
#include <unistd.h>
#include <zeb/win32.h>
#include "check.h"
#include "pipechild.h"

namespace {
char zebargs[MAX_PATH];

// Runs zebargs with a block of args and the command line cmdline; when
// foreign is set the block's process id is changed before the child runs.
// claim, when not negative, replaces the count in the block; handle, when
// given, is named by ZEBARGS instead of the section. Returns what the child
// printed.
void run(const char *const *args, int n, const char *cmdline, bool foreign, char *out, int size,
         long claim = -1, HANDLE handle = 0) {
  SECURITY_ATTRIBUTES sa = {sizeof sa, 0, TRUE};
  HANDLE sec = CreateFileMappingA(INVALID_HANDLE_VALUE, &sa, PAGE_READWRITE | SEC_COMMIT, 0, 4096, 0);
  unsigned char *view = (unsigned char *)MapViewOfFile(sec, FILE_MAP_ALL_ACCESS, 0, 0, 0);
  *(long *)(view + 16) = n;
  char *p = (char *)view + 20;
  for (int i = 0; i < n; ++i) {
    strcpy(p, args[i]);
    p += strlen(args[i]) + 1;
  }
  // Environment: this one plus the block's entry.
  if (claim >= 0) *(long *)(view + 16) = claim;
  static char env[32768];
  char *e = env;
  e += sprintf(e, "ZEBARGS=%08lx", (unsigned long)(handle ? handle : sec)) + 1;
  for (char **v = environ; *v; ++v) e += sprintf(e, "%s", *v) + 1;
  *e = 0;

  char line[256];
  strcpy(line, cmdline);
  PROCESS_INFORMATION *pi = (PROCESS_INFORMATION *)view;
  HANDLE r = nullptr;
  bool ok = pipechild::start(zebargs, line, env, CREATE_SUSPENDED, pi, &r);
  CHECK(ok);
  if (!ok) return;
  HANDLE proc = pi->hProcess, thread = pi->hThread;
  if (foreign) *(unsigned long *)(view + 8) += 4;
  ResumeThread(thread);
  pipechild::drain(r, out, size);
  WaitForSingleObject(proc, INFINITE);
  CloseHandle(proc);
  CloseHandle(thread);
  UnmapViewOfFile(view);
  CloseHandle(sec);
}
}  // namespace

int main() {
  GetModuleFileNameA(0, zebargs, sizeof zebargs);
  char *slash = strrchr(zebargs, '\\');
  strcpy(slash, "\\..\\bin\\zebargs.exe");
  static char out[4096];

  // Every byte of every argument arrives; the command line is ignored.
  static const char *const args[] = {"first", "", "two words", "q\"uote\\", "*.none", "tab\there"};
  run(args, 6, "zebargs not these", false, out, sizeof out);
  CHECK_EQ_STR(out,
               "argc=6\nargv[0]=<first>\nargv[1]=<>\nargv[2]=<two words>\n"
               "argv[3]=<q\"uote\\>\nargv[4]=<*.none>\nargv[5]=<tab\there>\n");

  // A block for another process id: the command line is used instead.
  run(args, 6, "zebargs from the line", true, out, sizeof out);
  CHECK_EQ_STR(out, "argc=4\nargv[0]=<zebargs>\nargv[1]=<from>\nargv[2]=<the>\nargv[3]=<line>\n");

  // Blocks that can't be used: the child falls back to its command line.
  static const char fallback[] = "argc=2\nargv[0]=<zebargs>\nargv[1]=<fallback>\n";
  run(args, 2, "zebargs fallback", false, out, sizeof out, 1000000);   // count beyond the section
  CHECK_EQ_STR(out, fallback);
  SECURITY_ATTRIBUTES sa = {sizeof sa, 0, TRUE};
  HANDLE ev = CreateEventA(&sa, TRUE, FALSE, 0);   // another kind of object
  run(args, 2, "zebargs fallback", false, out, sizeof out, -1, ev);
  CHECK_EQ_STR(out, fallback);
  CloseHandle(ev);
  // A value that names nothing in the child (as a closed handle does).
  run(args, 2, "zebargs fallback", false, out, sizeof out, -1, (HANDLE)0x7ffffff0);
  CHECK_EQ_STR(out, fallback);

  // No arguments at all.
  run(args, 0, "zebargs x", false, out, sizeof out);
  CHECK_EQ_STR(out, "argc=0\n");
  return CHECK_DONE();
}
