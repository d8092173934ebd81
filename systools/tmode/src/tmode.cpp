// tmode: shows and sets the modes of the Win32 console.
//   tmode -a | -all | everything     the mode names and the buffer's size
//   tmode [-]setting ...             [-]sane, [-]hide, rows N, columns N,
//                                    [-]line, echo, iproc, winput, minput,
//                                    oproc, owrap
// Errors end with status 1, a bare tmode with its usage and status 2.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <systools/win32x.h>
#include <zeb/fd.h>
#include <zeb/misc.h>
#include <zeb/msg.h>

namespace {

struct mode {
  int word;   // 0 console input, 1 console output
  const char *name;
  DWORD bit;
};
const mode modes[7] = {
    {0, "line", 0x02},  {0, "echo", 0x04},  {0, "iproc", 0x01}, {0, "winput", 0x08},
    {0, "minput", 0x10}, {1, "oproc", 0x01}, {1, "owrap", 0x02},
};

HANDLE in, out;
DWORD words[2];
CONSOLE_SCREEN_BUFFER_INFO info;

// ShowWindow, looked up only when hide asks for it: importing USER32 would
// cost every run its start-up.
BOOL show_window(HWND w, int how) {
  typedef BOOL(WINAPI * ShowWindowFn)(HWND, int);
  HMODULE u = LoadLibraryA("user32.dll");
  ShowWindowFn fn = u ? (ShowWindowFn)(void *)GetProcAddress(u, "ShowWindow") : 0;
  return fn ? fn(w, how) : FALSE;
}

[[noreturn]] void usage() {
  fputs(" Usage: tmode [-a|-all|everything]\n             [-]sane|hide", stderr);
  for (const mode &m : modes) fprintf(stderr, "|%s", m.name);
  fputs(" ...\n", stderr);
  exit(2);
}

// Reports a failed console call with the system's text and ends.
[[noreturn]] void console_error(const char *msg) {
  m_maperr();
  m_error(msg);
  exit(1);
}

// The number after rows or columns: any base, at least min, at most what a
// console coordinate holds.
int size_arg(const char *text, int min, const char *what) {
  char *end;
  unsigned long v = text && *text ? strtoul(text, &end, 0) : 0;
  if (!text || !*text || *end || v > 32767) {
    fprintf(stderr, "%s: missing numeric argument\n", m_progname);
    exit(1);
  }
  if (v < (unsigned long)min) {
    fprintf(stderr, "%s: minimum number of %s is %d\n", m_progname, what, min);
    exit(1);
  }
  return (int)v;
}

void blank_screen() {
  COORD home = {0, 0};
  DWORD cells = (DWORD)info.dwSize.X * (DWORD)info.dwSize.Y, done;
  if (!FillConsoleOutputCharacterA(out, ' ', cells, home, &done) ||
      !FillConsoleOutputAttribute(out, info.wAttributes, cells, home, &done) ||
      !SetConsoleCursorPosition(out, home))
    console_error("!couldn't set console size");
}

// One dimension of the buffer and the window: a smaller size narrows the
// window first and then the buffer, a larger one grows the buffer first.
void resize(bool columns, int size) {
  SMALL_RECT w = info.srWindow;
  COORD b = info.dwSize;
  int current = columns ? b.X : b.Y;
  if (size == current) return;
  if (columns) {
    w.Left = 0;
    w.Right = (short)(size - 1);
    b.X = (short)size;
  } else {
    w.Top = 0;
    w.Bottom = (short)(size - 1);
    b.Y = (short)size;
  }
  if (size < current) {
    if (!SetConsoleWindowInfo(out, TRUE, &w) || !SetConsoleScreenBufferSize(out, b))
      console_error("!couldn't set console size");
  } else if (!SetConsoleScreenBufferSize(out, b) || !SetConsoleWindowInfo(out, TRUE, &w)) {
    console_error("!couldn't set console size");
  }
  info.dwSize = b;
  info.srWindow = w;
}

}  // namespace

int main(int argc, char **argv) {
  m_progname = m_cmdname(argv[0]);
  if (argc < 2) usage();
  in = GetStdHandle(STD_INPUT_HANDLE);
  out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!GetConsoleMode(in, &words[0]) || !GetConsoleMode(out, &words[1])) console_error("!couldn't get console mode");
  if (!GetConsoleScreenBufferInfo(out, &info)) {
    m_maperr();
    perror("couldn't get console size");
    memset(&info, 0, sizeof info);
  }
  if (argc == 2 && (strcmp(argv[1], "-a") == 0 || strcmp(argv[1], "-all") == 0 || strcmp(argv[1], "everything") == 0)) {
    // The line goes to the console in one write, not piece by piece.
    setvbuf(stdout, 0, _IOFBF, 512);
    for (int i = 0; i < 7; ++i)
      printf("%s%s%s", i ? " " : "", words[modes[i].word] & modes[i].bit ? "" : "-", modes[i].name);
    printf(" columns %d rows %d\n", info.dwSize.X, info.dwSize.Y);
    return 0;
  }
  int columns = -1, rows = -1;
  for (int i = 1; i < argc; ++i) {
    const char *arg = argv[i];
    bool neg = arg[0] == '-';
    const char *word = neg ? arg + 1 : arg;
    if (strcmp(word, "hide") == 0) {
      HWND w = (HWND)find_console_window();
      if (!w) {
        m_error("couldn't find console window");
        exit(1);
      }
      show_window(w, neg ? SW_SHOW : SW_HIDE);
    } else if (strcmp(word, "sane") == 0) {
      words[0] = neg ? 0 : 0x1F;
      words[1] = neg ? 0 : 3;
    } else if (strcmp(word, "rows") == 0) {
      rows = size_arg(i + 1 < argc ? argv[++i] : 0, 25, "rows");
    } else if (strcmp(word, "columns") == 0) {
      columns = size_arg(i + 1 < argc ? argv[++i] : 0, 40, "columns");
    } else {
      const mode *m = 0;
      for (const mode &k : modes)
        if (strcmp(word, k.name) == 0) m = &k;
      if (!m) {
        m_error("Unknown mode: %s", arg);
        exit(1);
      }
      if (neg)
        words[m->word] &= ~m->bit;
      else
        words[m->word] |= m->bit;
    }
  }
  if ((columns >= 0 && columns != info.dwSize.X) || (rows >= 0 && rows != info.dwSize.Y)) {
    blank_screen();
    if (columns >= 0) resize(true, columns);
    if (rows >= 0) resize(false, rows);
  }
  // The console takes echo only with line input.
  if (!(words[0] & 0x02)) words[0] &= ~(DWORD)0x04;
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  DWORD errmode;
  if (!SetConsoleMode(in, words[0]) || !SetConsoleMode(out, words[1]) ||
      (GetConsoleMode(err, &errmode) && !SetConsoleMode(err, words[1])))
    console_error("!couldn't set console mode");
  return 0;
}
