// The tests' marker program: run as a scheduled item, it appends one line
// to marker.log beside itself: its working directory, a tab, and its
// command line after the program name, as it received it; and it writes
// the show state it was started with (none: -1) into marker.show.
#include <windows.h>

#include <string>

int main() {
  char self[MAX_PATH] = "", dir[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, self, sizeof self);
  GetCurrentDirectoryA(sizeof dir, dir);
  std::string log = self;
  log = log.substr(0, log.find_last_of('\\') + 1) + "marker.log";
  // The command line without the program's own name (quoted or not).
  const char *cmd = GetCommandLineA();
  if (*cmd == '"') {
    ++cmd;
    while (*cmd && *cmd != '"') ++cmd;
    if (*cmd) ++cmd;
  } else {
    while (*cmd && *cmd != ' ' && *cmd != '\t') ++cmd;
  }
  while (*cmd == ' ' || *cmd == '\t') ++cmd;
  std::string line = std::string(dir) + "\t" + cmd + "\r\n";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  GetStartupInfoA(&si);
  const std::string show = std::to_string(si.dwFlags & STARTF_USESHOWWINDOW ? si.wShowWindow : -1);
  HANDLE sh = CreateFileA((log.substr(0, log.size() - 3) + "show").c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                          nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (sh != INVALID_HANDLE_VALUE) {
    DWORD put = 0;
    WriteFile(sh, show.data(), static_cast<DWORD>(show.size()), &put, nullptr);
    CloseHandle(sh);
  }
  // Several markers may finish at once: the log is opened for appending,
  // retried while another holds it.
  for (int i = 0; i < 200; ++i) {
    HANDLE h = CreateFileA(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      DWORD put = 0;
      WriteFile(h, line.data(), static_cast<DWORD>(line.size()), &put, nullptr);
      CloseHandle(h);
      return 0;
    }
    Sleep(10);
  }
  return 1;
}
