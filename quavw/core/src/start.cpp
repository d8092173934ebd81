// Start-up: the command line, the temporary directory, the start-up
// sources and the session.
#include <errno.h>
#include <locale.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zeb/msg.h>
#include "core.h"

namespace {

// Stands when argv[0] is missing; otherwise main replaces it.
char *progname = (char *)"quav";

__attribute__((noreturn)) void usage() {
  fputs(resolve_text("1920##Usage:  quav [-eRrsvx] [-t tag] [-w size] [-c command] [file...]"), stderr);
  fputc('\n', stderr);
  exit(1);
}

// A non-empty QUILINIT replaces the start-up file in the home directory. An error can jump out of
// here to edit_session, which therefore clears startup_sourcing itself.
void run_startup_sources() {
  startup_sourcing = 1;
  const char *init = getenv("QUILINIT");
  if (init && *init) {
    static char line[LINE_MAX_TEXT];
    copy_limited(line, init, sizeof line);
    execute_command(line);
  } else {
    static char path[LINE_MAX_TEXT + 16];
    const char *home = getenv("HOME");
    if (home) {
      size_t n = strlen(home);
      // The cut leaves room for the separator, the file name and the final zero, nine bytes at
      // most, within the 16 extra bytes of path.
      if (n > LINE_MAX_TEXT - 1) n = LINE_MAX_TEXT - 1;
      bool sep = n && (home[n - 1] == '/' || home[n - 1] == '\\');
      memcpy(path, home, n);
      strcpy(path + n, sep ? "quil.rc" : "/quil.rc");
    } else {
      char root[] = "/quil.rc";
      copy_limited(path, m_rootpath(root), sizeof path);
    }
    command_loop(path, 0);
  }
  if (opt_quilrc) command_loop("quil.rc", 0);
  startup_sourcing = 0;
}

void at_exit() { remove_temp_files(); }

// Tries TMPDIR, then TMP, then the default, counting an empty value as unset. A directory that
// cannot be used ends the program before any buffer is set up.
void set_directory() {
  const char *d = getenv("TMPDIR");
  if (!d || !*d) d = getenv("TMP");
  char tmp[] = "/tmp";
  if (!d || !*d) d = m_rootpath(tmp);
  copy_limited(opt_directory, d, OPT_STRING_SIZE);
  struct stat st;
  if (stat(opt_directory, &st) != 0) {
    notice_box(resolve_text("4916##%s: Temporary directory \"%s\" : %s\n"), progname, opt_directory,
               strerror(errno));
    exit(1);
  }
  if (!S_ISDIR(st.st_mode)) {
    fprintf(stderr, resolve_text("4916##%s: Temporary directory \"%s\" : %s\n"), progname,
            opt_directory, strerror(3));
    exit(1);
  }
}

void edit_session(char *first_file, char *command, char *tag) {
  set_directory();
  // Registered before buffer_init, so that a plain exit from there on also removes the temporary
  // files.
  atexit(at_exit);
  buffer_init();
  source.in = stdin;
  source.buffer = 0;
  source.interactive = stdin_interactive = (uint8_t)(isatty(0) != 0);
  opt_prompt = stdin_interactive;
  init_shell_option();
  edit_line = (char *)malloc(LINE_MAX_TEXT);
  if (!edit_line) {
    char detail[128];
    copy_limited(detail, resolve_text("1948##for edit-line buffer."), sizeof detail);
    fprintf(stderr, resolve_text("1907##Insufficient memory@%s"), detail);
    fputc('\n', stderr);
    editor_exit(1);
  }
  load_function_keys();
  // Where cd goes and where it is, known from the start so that cd works in
  // line mode too.
  const char *cd = getenv("CDPATH");
  if (cd) copy_limited(opt_cdpath, cd, OPT_STRING_SIZE);
  char here[LINE_MAX_TEXT];
  if (getcwd(here, sizeof here)) copy_limited(opt_pwd, here, OPT_STRING_SIZE);
  const char *home = getenv("HOME");
  // Falls back on opt_pwd, so the working directory has to be fetched first.
  copy_limited(opt_home, home ? home : opt_pwd, OPT_STRING_SIZE);
  if (screen_mode == SM_LINE) {
    int rows = 25, cols = 80;
    console_size(&rows, &cols);
    // A negative size means that no -w was given, and the terminal's rows are used. A size of 0
    // becomes 1.
    if (opt_window < 0) opt_window = rows;
    if (opt_window < 1) opt_window = 1;
    terminal_width = cols;
    opt_scroll = opt_window;
  } else {
    screen_setup();
    terminal_width = COLS;
  }
  signal(SIGINT, sigint_handler);
  signal(SIGPIPE, SIG_IGN);
  // An error in the start-up sources jumps back here and skips the rest of them, but not the
  // session.
  if (setjmp(error_jump) == 0) {
    sigset_t s;
    sigemptyset(&s);
    // A blocked signal stays blocked across exec, so SIGINT may arrive blocked from the parent
    // process.
    sigaddset(&s, SIGINT);
    sigprocmask(SIG_UNBLOCK, &s, 0);
    run_startup_sources();
  }
  startup_sourcing = 0;
  // Sets the jump target anew: an error while opening the file, or in the command or tag, skips
  // what is left of this block and carries on below it.
  if (setjmp(error_jump) == 0) {
    if (first_file) {
      set_file_name(first_file);
      edit_file(first_file);
    }
    // Line mode starts on the last line, the other modes on the first; an empty buffer gives 0 in
    // both.
    current_line = screen_mode == SM_LINE ? line_count() : (line_count() ? 1 : 0);
    sync_cursor();
    if (command && *command) {
      static char line[LINE_MAX_TEXT];
      copy_limited(line, command, sizeof line);
      execute_command(line);
      sync_cursor();
    }
    if (tag) {
      tag_command(tag, 0);
      sync_cursor();
    }
  }
  if (recover_flag) editor_exit(1);
  startup_done = 1;
  if (screen_mode != SM_LINE) {
    // The session is put in line mode first and the screen is entered through the ordinary visual
    // command. When that returns, control falls into the command loop.
    screen_mode = SM_LINE;
    static char visual[] = "visual";
    execute_command(visual);
  }
  begin_line_output();
  command_loop(0, 0);
  // The end of the input ends the session: the temporary files go too.
  editor_exit(0);
}

}  // namespace

int main(int argc, char **argv) {
  setlocale(LC_ALL, "");
  init_visual_table();
  if (argc > 0 && argv[0]) progname = m_cmdname(argv[0]);
  m_progname = progname;
  // The program name sets the defaults before the options are read, so -e or -v can still override
  // the mode.
  if (progname[0] == 'r') opt_restrict = 1;
  if (!strcmp(progname, "quil")) screen_mode = SM_LINE;
  opt_window = -1;
  char *command = 0, *tag = 0;
  int i = 1;
  while (i < argc && (argv[i][0] == '+' || argv[i][0] == '-')) {
    char *w = argv[i++];
    if (w[0] == '+') {
      command = w + 1;
      continue;
    }
    if (!strcmp(w, "--")) break;
    for (char *p = w + 1; *p; ++p) {
      char *arg = 0;
      // The argument is the rest of the word or else the next word, so "-tmain" and "-t main" are
      // alike. Only -w may go without one, which gives 0.
      if (*p == 'c' || *p == 't' || *p == 'w') {
        if (p[1]) arg = p + 1;
        else if (i < argc) arg = argv[i++];
        else if (*p != 'w') usage();
      }
      switch (*p) {
        // Here continue moves on to the next letter of the same word, so "-Rl" sets both options.
        case 'R': opt_readonly = 1; readonly_from_cmdline = 1; continue;
        case 'e': screen_mode = SM_LINE; continue;
        case 'v': screen_mode = SM_VISUAL; continue;
        case 'l': opt_lisp = 1; continue;
        case 'r': recover_flag = 1; continue;
        // Takes effect only if line mode is already chosen at this point, as in "-es".
        case 's': opt_quiet = screen_mode == SM_LINE ? 1 : 0; continue;
        case 'x': key_prompt(); continue;
        case 'c': command = arg; break;
        case 't': tag = arg; break;
        case 'w': {
          long v = 0;
          // Reads digits up to the first other character. Growth stops once v passes 100000000, so
          // the largest result is 1000000009, which fits an int.
          for (const char *d = arg ? arg : ""; *d >= '0' && *d <= '9'; ++d)
            v = v > 100000000 ? v : v * 10 + (*d - '0');
          opt_window = (int)v;
          break;
        }
        default: usage();
      }
      break;  // a letter that takes an argument ends the word
    }
  }
  if (argc - i > 1) {
    printf(resolve_text("1947##%d files to edit"), argc - i);
    putchar('\n');
  }
  // Every name is checked before the session starts, not just the first one to be opened.
  for (int k = i; k < argc; ++k)
    if (strlen(argv[k]) >= 2047) {
      fprintf(stderr, "%s: %s\n", progname, resolve_text("1940##Filename too long"));
      exit(1);
    }
  file_count = argc - i;
  // Points into argv rather than copying it; index 0 is the file that edit_session opens.
  file_vector = argv + i;
  file_index = 0;
  edit_session(file_count ? argv[i] : 0, command, tag);
  return 0;
}

