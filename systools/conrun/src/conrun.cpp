// conrun: starts a command in a new console window, or detached from any,
// with a chosen title, directory, position, size, show state and priority.
//   conrun [-t title] [-d dir] [-p x y] [-s w h] [-S w h] [-bhlmnrvwx]
//          command [args ...]
// The operands are joined with single blanks into the command line as they
// are. Status: 0 started (with -w: ended), 1 not found or not started, 2 a
// usage error.
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <systools/win32x.h>
#include <zeb/fd.h>
#include <zeb/flagsep.h>
#include <zeb/msg.h>

namespace {

[[noreturn]] void usage() {
  fprintf(stderr,
          "Usage: %s [-t title] [-d dir] [-p x y] [-s w h] [-S w h]\n"
          "             [-bhlmnrvwx] command [args ...]\n",
          m_progname);
  exit(2);
}

// The second value of -p, -s or -S: the next word.
int second(int argc, char **argv) {
  if (optind >= argc) usage();
  return atoi(argv[optind++]);
}

// A console cell size from the registry: FontSize under key, low word the
// width and high word the height in pixels.
bool font_size(const char *key, DWORD *size) {
  HKEY k;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  DWORD type, v = 0, n = sizeof v;
  LONG r = RegQueryValueExA(k, "FontSize", 0, &type, (BYTE *)&v, &n);
  RegCloseKey(k);
  if (r != ERROR_SUCCESS || n != sizeof v) return false;
  *size = v;
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  setlocale(LC_ALL, "");
  m_progname = m_cmdname(argv[0]);
  STARTUPINFOA si;
  memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  const char *dir = 0;
  DWORD priority = 0, create = CREATE_NEW_CONSOLE, extra = 0;
  bool wait = false, cells = false, pixels = false;
  int c;
  while ((c = flagsep(argc, argv, ":t:d:mxlnhrvwbp:P:s:S:")) != -1) {
    switch (c) {
      case 't': si.lpTitle = optarg; break;
      case 'd': dir = optarg; break;
      case 'm': si.wShowWindow = SW_SHOWMINIMIZED; si.dwFlags |= STARTF_USESHOWWINDOW; break;
      case 'x': si.wShowWindow = SW_SHOWMAXIMIZED; si.dwFlags |= STARTF_USESHOWWINDOW; break;
      case 'h': priority = HIGH_PRIORITY_CLASS; break;
      case 'l': priority = IDLE_PRIORITY_CLASS; break;
      case 'n': priority = NORMAL_PRIORITY_CLASS; break;
      case 'r': priority = REALTIME_PRIORITY_CLASS; break;
      case 'v': extra |= CREATE_SEPARATE_WOW_VDM; break;
      case 'w': wait = true; break;
      case 'b': create = DETACHED_PROCESS; break;
      case 'p': {
        // Negative values count from the desktop's right or bottom edge.
        int x = atoi(optarg), y = second(argc, argv);
        RECT desk = {0, 0, 0, 0};
        if (x < 0 || y < 0) GetWindowRect(GetDesktopWindow(), &desk);
        si.dwX = (DWORD)(x < 0 ? desk.right + x : x);
        si.dwY = (DWORD)(y < 0 ? desk.bottom + y : y);
        si.dwFlags |= STARTF_USEPOSITION;
        break;
      }
      case 's':
        si.dwXSize = (DWORD)atoi(optarg);
        si.dwYSize = (DWORD)second(argc, argv);
        si.dwFlags |= STARTF_USESIZE;
        pixels = true;
        break;
      case 'S':
        si.dwXCountChars = (DWORD)atoi(optarg);
        si.dwYCountChars = (DWORD)second(argc, argv);
        si.dwFlags |= STARTF_USECOUNTCHARS;
        cells = true;
        break;
      default: usage();   // unknown, a missing value, and -P
    }
  }
  if (optind >= argc) usage();
  size_t len = 0;
  for (int i = optind; i < argc; ++i) len += strlen(argv[i]) + 1;
  char *cmd = (char *)malloc(len);
  if (!cmd) {
    perror("allocating memory");
    return 1;
  }
  char *end = cmd;
  for (int i = optind; i < argc; ++i) {
    if (i > optind) *end++ = ' ';
    size_t n = strlen(argv[i]);
    memcpy(end, argv[i], n);
    end += n;
  }
  *end = 0;
  // Cells without pixels: the pixel size from the console's font for this
  // title or program, else the default console's; the located program is
  // then named to the system as it was found.
  char *app = 0;
  if (cells && !pixels) {
    DWORD size = 100;
    for (;;) {
      char *buf = (char *)realloc(app, size);
      if (!buf) {
        perror("allocating memory");
        return 1;
      }
      app = buf;
      char *file;
      DWORD n = SearchPathA(0, argv[optind], ".exe", size, app, &file);
      if (n == 0) {
        m_maperr();
        perror(argv[optind]);
        return 1;
      }
      if (n < size) break;
      size = n + 1;
    }
    const char *part = si.lpTitle ? si.lpTitle : app;
    char *key = (char *)malloc(strlen(part) + sizeof "Console\\");
    if (!key) {
      perror("allocating memory");
      return 1;
    }
    strcpy(key, "Console\\");
    char *k = key + strlen(key);
    strcpy(k, part);
    for (; *k; ++k)
      if (*k == '\\') *k = '_';
    DWORD font;
    if (font_size(key, &font) || font_size("Console", &font)) {
      DWORD w = font & 0xFFFF, h = font >> 16;
      si.dwXSize = si.dwXCountChars * (w ? w : 8);
      si.dwYSize = si.dwYCountChars * (h ? h : 12);
      si.dwFlags |= STARTF_USESIZE;
    }
    free(key);
  }
  PROCESS_INFORMATION pi;
  if (!CreateProcessA(app, cmd, 0, 0, FALSE, create | extra | priority, 0, dir, &si, &pi)) {
    m_maperr();
    perror(cmd);
    return 1;
  }
  if (wait) WaitForSingleObject(pi.hProcess, INFINITE);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return 0;
}
