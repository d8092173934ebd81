// waitpid with more children than one system wait can watch (64): an older
// child that ends while 64 newer ones run is still collected.
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zeb/proc.h>
#include <zeb/win32.h>
#include "check.h"

int main() {
  char child[MAX_PATH];
  GetModuleFileNameA(nullptr, child, sizeof child);
  strcpy(strrchr(child, '\\'), "\\probe_child.exe");

  char *quick[] = {child, (char *)"exit", (char *)"3", nullptr};
  int first = m_spawn(child, quick, nullptr);
  CHECK(first > 0);

  // 64 children that copy their input, which stays open until we close it.
  int p[2];
  CHECK_EQ_INT(pipe(p), 0);
  int save = dup(0);
  dup2(p[0], 0);
  char *cat[] = {child, (char *)"cat", nullptr};
  int started = 0;
  for (int i = 0; i < 64; ++i)
    if (m_spawn(child, cat, nullptr) > 0) ++started;
  dup2(save, 0);
  close(save);
  close(p[0]);
  CHECK_EQ_INT(started, 64);

  int status = -1, got = 0;
  DWORD until = GetTickCount() + 20000;
  while (got == 0 && GetTickCount() < until) {
    got = waitpid(-1, &status, WNOHANG);
    if (got == 0) Sleep(20);
  }
  CHECK_EQ_INT(got, first);
  CHECK_EQ_INT(status, 0x300);

  close(p[1]);   // the copiers see the end of their input and finish
  int ended = 0;
  for (int i = 0; i < 64; ++i)
    if (wait(&status) > 0 && status == 0) ++ended;
  CHECK_EQ_INT(ended, 64);
  CHECK_EQ_INT(waitpid(-1, &status, WNOHANG), -1);
  return CHECK_DONE();
}
