// tmpnam when every name it can make is taken: NULL with errno 3 rather
// than a name that exists. The names live in the Linux /tmp (Wine takes
// "/tmp" there whatever the current drive); tmpnamfull.sh makes them once
// this program has said its process id, and removes them afterwards.
//   misc_tmpnamfull HANDSHAKE-DIR
#include <check.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <zeb/win32.h>

int main(int argc, char **argv) {
  if (argc != 2) return 2;
  char pid[8], path[MAX_PATH];
  sprintf(pid, "%04X", (unsigned)(GetCurrentProcessId() & 0xFFFF));
  sprintf(path, "%s\\ready", argv[1]);
  char pidfile[MAX_PATH];
  sprintf(pidfile, "%s\\pid.new", argv[1]);
  HANDLE h = CreateFileA(pidfile, GENERIC_WRITE, 0, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
  DWORD w;
  WriteFile(h, pid, 4, &w, 0);
  CloseHandle(h);
  char final[MAX_PATH];
  sprintf(final, "%s\\pid", argv[1]);
  MoveFileA(pidfile, final);
  int waited = 0;
  while (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES && waited < 1200) {
    Sleep(50);
    ++waited;
  }
  CHECK(waited < 1200);

  char probe[32];
  sprintf(probe, "Z:\\tmp\\%s.zzz", pid);
  CHECK(GetFileAttributesA(probe) != INVALID_FILE_ATTRIBUTES);
  char buf[14] = "unchanged";
  errno = 0;
  CHECK(tmpnam(buf) == 0);
  CHECK_EQ_INT(errno, 3);
  CHECK_EQ_STR(buf, "");

  // One name freed: the next call finds it, wherever the counter stands.
  sprintf(probe, "Z:\\tmp\\%s.cbc", pid);
  CHECK(DeleteFileA(probe));
  char *t = tmpnam(0);
  CHECK(t != 0);
  if (t) CHECK_EQ_STR(t + 9, ".cbc");
  return CHECK_DONE();
}
