// condrive: the console driver of the tests. Allocates a console of its own
// (a window under X), runs the steps of a script in it and writes what it
// sees to a report file.
//   condrive REPORT SCRIPT
// Steps, one a line ("#" lines skipped):
//   mode in|out HEX          sets a console mode
//   fill CHAR                fills the whole buffer with CHAR
//   write X Y TEXT           writes TEXT at a cell
//   cursor X Y               moves the cursor
//   size COLS ROWS           sets the buffer size (the window stays)
//   title TEXT               sets the console title
//   attr HEX                 sets the attribute of text written from now on
//   cellattr X Y             reports the attribute of a cell
//   run [err=FILE|err=console] [out=FILE] PROGRAM ARGS...
//                            runs a program with the console's CONIN$ and
//                            CONOUT$ (or the files) as its standard handles
//                            and reports "status N" (runquiet: nothing)
//   show                     reports the modes, the buffer and window, the
//                            cursor, the attribute and whether the console
//                            window is visible
//   clock                    reports "clock MS", a millisecond counter
//   hold FILE                reports "holding" and waits (at most 60 s) until
//                            FILE exists, so that a screenshot can be taken
//   screen N                 reports the first N rows, trailing blanks cut and
//                            control characters shown as "?"
// Exit status 0, or 1 when the console could not be made or a step is bad.
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

static FILE *report;
static HANDLE conin, conout;

static std::vector<std::string> words(const std::string &line) {
  std::vector<std::string> w;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    if (i >= line.size()) break;
    std::string t;
    if (line[i] == '"') {
      for (++i; i < line.size() && line[i] != '"'; ++i) t += line[i];
      ++i;
    } else {
      for (; i < line.size() && line[i] != ' '; ++i) t += line[i];
    }
    w.push_back(t);
  }
  return w;
}

static HANDLE inheritable_file(const std::string &name, bool write) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return CreateFileA(name.c_str(), write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                     write ? CREATE_ALWAYS : OPEN_EXISTING, 0, nullptr);
}

static std::string quote(const std::string &a) {
  if (!a.empty() && a.find_first_of(" \t\"") == std::string::npos) return a;
  std::string r = "\"";
  for (char c : a) {
    if (c == '"') r += '\\';
    r += c;
  }
  return r + "\"";
}

static bool run(const std::vector<std::string> &w, bool quiet) {
  HANDLE err = conout, out = conout;
  size_t k = 1;
  std::vector<HANDLE> opened;
  for (; k < w.size(); ++k) {
    if (w[k].compare(0, 4, "err=") == 0) {
      err = w[k] == "err=console" ? conout : inheritable_file(w[k].substr(4), true);
      if (err != conout) opened.push_back(err);
    } else if (w[k].compare(0, 4, "out=") == 0) {
      out = inheritable_file(w[k].substr(4), true);
      opened.push_back(out);
    } else {
      break;
    }
  }
  if (k >= w.size()) return false;
  std::string cmd;
  for (size_t i = k; i < w.size(); ++i) cmd += (i > k ? " " : "") + quote(w[i]);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = conin;
  si.hStdOutput = out;
  si.hStdError = err;
  PROCESS_INFORMATION pi{};
  std::vector<char> line(cmd.begin(), cmd.end());
  line.push_back(0);
  if (!CreateProcessA(w[k].c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    fprintf(report, "cannot start %s: %lu\n", w[k].c_str(), GetLastError());
    return false;
  }
  DWORD code = 259;
  if (WaitForSingleObject(pi.hProcess, 60000) != WAIT_OBJECT_0) {
    TerminateProcess(pi.hProcess, 1);
    fprintf(report, "timeout\n");
  }
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  for (HANDLE h : opened) CloseHandle(h);
  if (!quiet) fprintf(report, "status %lu\n", code);
  return true;
}

static void show() {
  DWORD in = 0, out = 0;
  GetConsoleMode(conin, &in);
  GetConsoleMode(conout, &out);
  CONSOLE_SCREEN_BUFFER_INFO b{};
  GetConsoleScreenBufferInfo(conout, &b);
  HWND w = GetConsoleWindow();
  fprintf(report, "in 0x%lx out 0x%lx buffer %d %d window %d %d %d %d cursor %d %d attr 0x%x visible %d\n", in, out,
          b.dwSize.X, b.dwSize.Y, b.srWindow.Left, b.srWindow.Top, b.srWindow.Right, b.srWindow.Bottom,
          b.dwCursorPosition.X, b.dwCursorPosition.Y, b.wAttributes, w && IsWindowVisible(w) ? 1 : 0);
}

static void screen(int rows) {
  CONSOLE_SCREEN_BUFFER_INFO b{};
  GetConsoleScreenBufferInfo(conout, &b);
  std::vector<char> text(b.dwSize.X + 1);
  for (int y = 0; y < rows && y < b.dwSize.Y; ++y) {
    DWORD got = 0;
    ReadConsoleOutputCharacterA(conout, text.data(), b.dwSize.X, COORD{0, (SHORT)y}, &got);
    while (got && text[got - 1] == ' ') --got;
    for (DWORD i = 0; i < got; ++i)
      if ((unsigned char)text[i] < 32) text[i] = '?';
    fprintf(report, "| %.*s\n", (int)got, text.data());
  }
}

int main(int argc, char **argv) {
  if (argc != 3) return 1;
  report = fopen(argv[1], "w");
  FILE *script = fopen(argv[2], "r");
  if (!report || !script) return 1;
  // Started from Linux, the driver may sit on Wine's console of the
  // terminal; it leaves it for a console window of its own.
  FreeConsole();
  if (!AllocConsole()) {
    fprintf(report, "no console: %lu\n", GetLastError());
    return 1;
  }
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  conin = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr);
  conout = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr);
  char buf[4096];
  int status = 0;
  while (fgets(buf, sizeof buf, script)) {
    std::string line(buf);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    std::vector<std::string> w = words(line);
    if (w.empty() || w[0][0] == '#') continue;
    bool ok = true;
    if (w[0] == "mode" && w.size() == 3) {
      ok = SetConsoleMode(w[1] == "in" ? conin : conout, strtoul(w[2].c_str(), nullptr, 16));
    } else if (w[0] == "fill" && w.size() == 2) {
      CONSOLE_SCREEN_BUFFER_INFO b{};
      GetConsoleScreenBufferInfo(conout, &b);
      DWORD done;
      ok = FillConsoleOutputCharacterA(conout, w[1][0], (DWORD)b.dwSize.X * b.dwSize.Y, COORD{0, 0}, &done);
    } else if (w[0] == "write" && w.size() >= 4) {
      DWORD done;
      std::string t = line.substr(line.find(w[3], line.find(w[2]) + w[2].size()));
      ok = WriteConsoleOutputCharacterA(conout, t.c_str(), (DWORD)t.size(),
                                        COORD{(SHORT)atoi(w[1].c_str()), (SHORT)atoi(w[2].c_str())}, &done);
    } else if (w[0] == "cursor" && w.size() == 3) {
      ok = SetConsoleCursorPosition(conout, COORD{(SHORT)atoi(w[1].c_str()), (SHORT)atoi(w[2].c_str())});
    } else if (w[0] == "size" && w.size() == 3) {
      ok = SetConsoleScreenBufferSize(conout, COORD{(SHORT)atoi(w[1].c_str()), (SHORT)atoi(w[2].c_str())});
    } else if (w[0] == "attr" && w.size() == 2) {
      ok = SetConsoleTextAttribute(conout, (WORD)strtoul(w[1].c_str(), nullptr, 16));
    } else if (w[0] == "cellattr" && w.size() == 3) {
      WORD a = 0;
      DWORD got = 0;
      ok = ReadConsoleOutputAttribute(conout, &a, 1, COORD{(SHORT)atoi(w[1].c_str()), (SHORT)atoi(w[2].c_str())}, &got);
      fprintf(report, "cellattr 0x%x\n", a);
    } else if (w[0] == "title" && w.size() >= 2) {
      ok = SetConsoleTitleA(line.substr(6).c_str());
    } else if (w[0] == "run" || w[0] == "runquiet") {
      ok = run(w, w[0] == "runquiet");
    } else if (w[0] == "clock") {
      LARGE_INTEGER f, c;
      QueryPerformanceFrequency(&f);
      QueryPerformanceCounter(&c);
      fprintf(report, "clock %.3f\n", c.QuadPart * 1000.0 / f.QuadPart);
    } else if (w[0] == "hold" && w.size() == 2) {
      fprintf(report, "holding\n");
      fflush(report);
      for (int ms = 0; ms < 60000 && GetFileAttributesA(w[1].c_str()) == INVALID_FILE_ATTRIBUTES; ms += 50) Sleep(50);
    } else if (w[0] == "show") {
      show();
    } else if (w[0] == "screen" && w.size() == 2) {
      screen(atoi(w[1].c_str()));
    } else {
      ok = false;
    }
    if (!ok) {
      fprintf(report, "step failed: %s (%lu)\n", line.c_str(), GetLastError());
      status = 1;
    }
    fflush(report);
  }
  return status;
}
