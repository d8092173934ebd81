// zlaunch: the tests' Win32 launcher. Starts one program with an environment
// and command line set on the Win32 side (Wine rewrites PATH, TEMP and others
// on the way in), optionally with standard input from a file, and reports the
// child's full 32-bit exit code.
//
//   zlaunch [-E] [-e NAME=VALUE]... [-u NAME]... [-i FILE] [-s FILE]
//           [-l COMMANDLINE] [--] PROGRAM [ARGS...]
//
//   -E      start from an empty environment instead of this one
//   -e      set a variable (NAME=VALUE; NAME= sets it empty)
//   -u      remove a variable (every spelling of its name)
//   -i      standard input from FILE
//   -s      write the child's exit code to FILE as 0x%08lx
//   -l      use COMMANDLINE as it stands instead of quoting PROGRAM and ARGS
// zlaunch exits with the child's exit code (Wine passes its low 8 bits on);
// Ctrl-C on the console does not end it.
#include <windows.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <algorithm>

static std::string quote(const std::string &a) {
  if (!a.empty() && a.find_first_of(" \t\"") == std::string::npos) return a;
  std::string r = "\"";
  size_t bs = 0;
  for (char c : a) {
    if (c == '\\') { ++bs; continue; }
    if (c == '"') r.append(bs * 2 + 1, '\\');
    else r.append(bs, '\\');
    bs = 0;
    r += c;
  }
  r.append(bs * 2, '\\');
  r += '"';
  return r;
}

// Ctrl-C typed on the console reaches every program there: the launcher
// stays to report the child's exit code, and the child decides for itself.
static BOOL WINAPI stay(DWORD event) { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT; }

static bool same_name(const std::string &entry, const std::string &name) {
  size_t eq = entry.find('=', 1);
  std::string n = entry.substr(0, eq);
  return n.size() == name.size() && _stricmp(n.c_str(), name.c_str()) == 0;
}

int main(int argc, char **argv) {
  bool empty = false;
  std::vector<std::string> sets, unsets;
  const char *in = nullptr, *statfile = nullptr, *raw = nullptr;
  int i = 1;
  for (; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--") { ++i; break; }
    if (a == "-E") empty = true;
    else if (a == "-e" && i + 1 < argc) sets.push_back(argv[++i]);
    else if (a == "-u" && i + 1 < argc) unsets.push_back(argv[++i]);
    else if (a == "-i" && i + 1 < argc) in = argv[++i];
    else if (a == "-s" && i + 1 < argc) statfile = argv[++i];
    else if (a == "-l" && i + 1 < argc) raw = argv[++i];
    else break;
  }
  if (i >= argc) {
    fprintf(stderr, "usage: zlaunch [-E] [-e N=V]... [-u N]... [-i FILE] [-s FILE] [-l CMDLINE] PROGRAM [ARGS...]\n");
    return 125;
  }
  std::vector<std::string> env;
  if (!empty) {
    char *block = GetEnvironmentStringsA();
    for (char *p = block; *p; p += strlen(p) + 1) env.push_back(p);
    FreeEnvironmentStringsA(block);
  }
  for (auto &u : unsets)
    env.erase(std::remove_if(env.begin(), env.end(), [&](const std::string &e) { return same_name(e, u); }), env.end());
  for (auto &s : sets) {
    std::string name = s.substr(0, s.find('=', 1));
    // Replace an entry of exactly that spelling; other spellings stay.
    auto it = std::find_if(env.begin(), env.end(), [&](const std::string &e) {
      return e.compare(0, name.size() + 1, name + "=") == 0; });
    if (it != env.end()) *it = s; else env.push_back(s);
  }
  std::string block;
  for (auto &e : env) { block += e; block += '\0'; }
  block += '\0';
  if (env.empty()) block += '\0';

  std::string cmd;
  if (raw) cmd = raw;
  else
    for (int k = i; k < argc; ++k) { if (k > i) cmd += ' '; cmd += quote(argv[k]); }

  STARTUPINFOA si{};
  si.cb = sizeof si;
  HANDLE hin = INVALID_HANDLE_VALUE;
  if (in) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    hin = CreateFileA(in, GENERIC_READ, FILE_SHARE_READ, &sa, OPEN_EXISTING, 0, nullptr);
    if (hin == INVALID_HANDLE_VALUE) { fprintf(stderr, "zlaunch: cannot open %s\n", in); return 125; }
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = hin;
    si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  }
  SetConsoleCtrlHandler(stay, TRUE);
  PROCESS_INFORMATION pi{};
  std::vector<char> cl(cmd.begin(), cmd.end());
  cl.push_back(0);
  if (!CreateProcessA(argv[i], cl.data(), nullptr, nullptr, TRUE, 0, (void *)block.data(), nullptr, &si, &pi)) {
    fprintf(stderr, "zlaunch: cannot start %s: error %lu\n", argv[i], GetLastError());
    return 125;
  }
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  if (statfile) {
    FILE *f = fopen(statfile, "w");
    if (f) { fprintf(f, "0x%08lx\n", code); fclose(f); }
  }
  return (int)code;
}
