// A console window on its own, for the tests: main logs what each read
// returns, in hex (or, after "!raw", each key code until ESC), on the console
// and in the file TERMDEMO_LOG names. Lines beginning with "!" are commands:
//   !w TEXT      TEXT written to the console (\t \n \r \b \\ \xNN escapes)
//   !raw         keys in non-canonical mode until ESC
//   !hold MS     pump messages without reading for MS milliseconds
//   !font H      the console font at height H points (0: the stock font)
//   !isatty      isatty of descriptors 0, 1, 19 and 20
//   !handler     set_handler of slot 1216 and of 1215
//   !modeless    open and close modeless dialogs, report the list's length
//   !about       the ABOUT dialog
//   !curses      a curses screen of numbered rows, then 3 rows inserted at
//                row 5 with line operations; !repaint paints the window
//                again from its cells; !endwin leaves curses
//   !quit N      exit (N)
#include <quavw/curses.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {
HWND console;
FILE *logf;

void say(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void say(const char *fmt, ...) {
  char b[2048];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(b, sizeof b, fmt, ap);
  va_end(ap);
  // While curses runs the screen is its own: the log file only.
  if (!stdscr || isendwin()) {
    fputs(b, stdout);
    fflush(stdout);
  }
  if (logf) fputs(b, logf), fflush(logf);
}

void on_signal(int sig) {
  signal(sig, on_signal);
  say("signal %d depth %d\n", sig, window_proc_depth);
}

void at_exit() { say("atexit\n"); }

int unescape(const char *s, char *out) {
  int n = 0;
  while (*s && *s != '\n') {
    char c = *s++;
    if (c == '\\' && *s) {
      c = *s++;
      if (c == 't') c = '\t';
      else if (c == 'n') c = '\n';
      else if (c == 'r') c = '\r';
      else if (c == 'b') c = '\b';
      else if (c == 'x' && s[0] && s[1]) {
        char hex[3] = {s[0], s[1], 0};
        c = (char)strtol(hex, 0, 16);
        s += 2;
      }
    }
    out[n++] = c;
  }
  return n;
}

void dummy(win_message *) {}

void put_row(int r, const char *text) {
  for (int x = 0; x < COLS; ++x) stdscr->line[r][x] = ' ';
  for (int x = 0; text[x] && x < COLS; ++x) stdscr->line[r][x] = (unsigned char)text[x];
  touch_row(stdscr, r, 0, COLS - 1);
}

void command(char *line) {
  char *nl = strchr(line, '\n');
  if (nl) *nl = 0;
  char *arg = strchr(line, ' ');
  if (arg) *arg++ = 0;
  else arg = line + strlen(line);
  if (!strcmp(line, "!w")) {
    char out[1024];
    write(1, out, (unsigned)unescape(arg, out));
  } else if (!strcmp(line, "!raw")) {
    termios t;
    tcgetattr(0, &t);
    termios saved = t;
    t.c_lflag &= (uint16_t)~(ICANON | ECHO);
    tcsetattr(0, TCSANOW, &t);
    for (;;) {
      key_code k = read_stdin_key();
      say("key %x\n", (unsigned)k);
      if (k == 27 || k <= 0) break;
    }
    tcsetattr(0, TCSANOW, &saved);
  } else if (!strcmp(line, "!hold")) {
    DWORD end = GetTickCount() + (DWORD)atoi(arg);
    while ((int)(end - GetTickCount()) > 0) {
      pump_messages();
      Sleep(10);
    }
    say("held\n");
  } else if (!strcmp(line, "!font")) {
    LOGFONTA lf;
    memset(&lf, 0, sizeof lf);
    lf.lfHeight = points_to_pixels(console, atoi(arg));
    lf.lfPitchAndFamily = 1;
    strcpy(lf.lfFaceName, "Courier New");
    int ok = set_console_font(console, atoi(arg) ? &lf : 0);
    RECT rc;
    GetClientRect(console, &rc);
    resize_console(console, rc.right, rc.bottom);
    say("font %d\n", ok);
  } else if (!strcmp(line, "!isatty")) {
    say("isatty %d %d %d %d\n", isatty(0), isatty(1), isatty(19), isatty(20));
  } else if (!strcmp(line, "!handler")) {
    msg_handler before = get_handler(console, 1215);
    say("handler %d %d %d\n", set_handler(console, 1216, dummy) == 0, get_handler(console, 1216) == 0,
        get_handler(console, 1215) == before);
  } else if (!strcmp(line, "!modeless")) {
    HWND a = modeless_dialog(console, "TESTDLG", 0, 0), b = modeless_dialog(console, "TESTDLG", 0, 0);
    destroy_modeless_dialog(b);
    destroy_modeless_dialog(a);
    HWND c = modeless_dialog(console, "TESTDLG", 0, 0);
    say("modeless %d %d %d %d\n", a != 0, b != 0, c != 0, modeless_count());
    destroy_modeless_dialog(c);
    say("modeless %d\n", modeless_count());
  } else if (!strcmp(line, "!about")) {
    about_dialog(console);
    say("about closed\n");
  } else if (!strcmp(line, "!curses")) {
    if (!stdscr) {
      initscr();
      noecho();
      nonl();
      cbreak();
    }
    idlok(stdscr, TRUE);
    char t[32];
    for (int r = 0; r < LINES; ++r) {
      snprintf(t, sizeof t, "row %d", r);
      put_row(r, t);
    }
    wmove(stdscr, 0, 0);
    wrefresh(stdscr);
    for (int r = LINES - 1; r >= 8; --r)
      memcpy(stdscr->line[r], stdscr->line[r - 3], (size_t)COLS * sizeof(chtype));
    for (int r = 5; r < 8; ++r) put_row(r, "inserted");
    for (int r = 0; r < LINES; ++r) touch_row(stdscr, r, 0, COLS - 1);
    wrefresh(stdscr);
    say("curses done\n");
  } else if (!strcmp(line, "!repaint")) {
    InvalidateRect(console, 0, TRUE);
    UpdateWindow(console);
    say("repainted\n");
  } else if (!strcmp(line, "!endwin")) {
    endwin();
  } else if (!strcmp(line, "!quit")) {
    exit(atoi(arg));
  }
}
}  // namespace

HWND create_main_window(void) {
  console = create_console_window("termdemo", 0, 0, 0, 0, 0, 0);
  for (int fd = 0; fd < 3; ++fd) console_map_fd(fd, console);
  run_loop_at_exit = 0;
  return console;
}

int main() {
  if (const char *p = getenv("TERMDEMO_LOG")) logf = fopen(p, "wb");
  signal(SIGINT, on_signal);
  signal(SIGTSTP, on_signal);
  atexit(at_exit);
  char buf[512], cmd[512];
  int len = 0;
  for (;;) {
    int n = read(0, buf, sizeof buf - 1);
    say("read %d:", n);
    for (int i = 0; i < n; ++i) say(" %02x", (unsigned char)buf[i]);
    say("\n");
    if (n < 0) break;
    // Commands are whole lines, however the reads cut them; text that is no
    // command is dropped at each read.
    if (len && cmd[0] != '!') len = 0;
    for (int i = 0; i < n; ++i) {
      if (buf[i] == '\n' || buf[i] == '\r') {
        cmd[len] = 0;
        if (cmd[0] == '!') command(cmd);
        len = 0;
      } else if (len < (int)sizeof cmd - 1) {
        cmd[len++] = buf[i];
      }
    }
  }
  return 0;
}
