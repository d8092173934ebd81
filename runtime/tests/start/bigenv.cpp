// Start-up failure: a child of the suite given an environment larger than
// its whole heap ends with 127 after the plain text
// "_main: environment allocation error." on standard error.
//   bigenv PROGRAM   (exit 0 when the child did just that)
#include <cstdio>
#include <cstring>
#include <string>
#include <windows.h>

int main(int argc, char **argv) {
  if (argc != 2) return 2;
  std::string block;
  for (int i = 0; i < 600; ++i) {   // 18 MB of entries against a 16 MB heap
    char name[16];
    snprintf(name, sizeof name, "BIG%03d=", i);
    block += name;
    block.append(30000, 'x');
    block += '\0';
  }
  block += '\0';
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE r, w;
  CreatePipe(&r, &w, &sa, 0);
  SetHandleInformation(r, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = w;
  si.hStdError = w;
  PROCESS_INFORMATION pi{};
  char cl[] = "child";
  if (!CreateProcessA(argv[1], cl, nullptr, nullptr, TRUE, 0, (void *)block.data(), nullptr, &si, &pi)) {
    printf("bigenv: cannot start %s: %lu\n", argv[1], GetLastError());
    return 1;
  }
  CloseHandle(w);
  std::string out;
  char buf[256];
  DWORD n;
  while (ReadFile(r, buf, sizeof buf, &n, nullptr) && n) out.append(buf, n);
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  const char want[] = "_main: environment allocation error.\r\n";
  bool ok = code == 127 && out == want;
  if (!ok) printf("bigenv: exit %lu, output [%s]\n", code, out.c_str());
  return ok ? 0 : 1;
}
