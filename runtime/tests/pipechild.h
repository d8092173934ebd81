// Starting a child by hand with its standard output on a pipe, for the tests
// of what a child receives on its command line and in its argument block.
#ifndef ZEB_TEST_PIPECHILD_H
#define ZEB_TEST_PIPECHILD_H
#include <zeb/win32.h>

namespace pipechild {
// Starts exe with the command line cmdline (and env, when not NULL) under
// the creation flags, standard output on a new pipe whose read end *out
// receives; pi receives the child. False when the system refuses.
inline bool start(const char *exe, char *cmdline, char *env, DWORD flags, PROCESS_INFORMATION *pi,
                  HANDLE *out) {
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE r, w;
  if (!CreatePipe(&r, &w, &sa, 0)) return false;
  SetHandleInformation(r, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = w;
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  BOOL ok = CreateProcessA(exe, cmdline, nullptr, nullptr, TRUE, flags, env, nullptr, &si, pi);
  CloseHandle(w);
  if (!ok) {
    CloseHandle(r);
    return false;
  }
  *out = r;
  return true;
}

// Reads the pipe to its end into buf (size bytes with the NUL) and closes it.
inline void drain(HANDLE r, char *buf, int size) {
  int got = 0;
  DWORD k;
  while (got < size - 1 && ReadFile(r, buf + got, size - 1 - got, &k, nullptr) && k) got += (int)k;
  buf[got] = 0;
  CloseHandle(r);
}
}  // namespace pipechild
#endif
