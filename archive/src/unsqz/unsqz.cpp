// unsqz: expands .Z (LZW) and gzip files.
//
// Under its own name, or with -c, it writes the expanded data to standard
// output; under any other name it replaces each compressed file by its
// expanded form, keeping mode and times. The expanded data always goes into a
// new temporary file beside the output, which takes the output's name only
// when everything succeeded: a failure or an interrupt leaves the input and
// any existing output as they were.
#include <errno.h>
#include <fcntl.h>
#include <locale.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>
#include <zeb/flagsep.h>
#include <zeb/msg.h>
#include <zeb/path.h>
#include <zeb/signal.h>
#include <zeb/stdio.h>
#include <zeb/win32.h>
#include "codec.h"

extern "C" {
typedef long(WINAPI *exception_filter)(void *);
WINBASEAPI exception_filter WINAPI SetUnhandledExceptionFilter(exception_filter);
}

namespace {
// One expand_read: a whole window of the inflater. (Writes of 1 KB cost a
// third more time under Wine than the expansion itself.)
constexpr unsigned kChunk = 32768;
constexpr unsigned kLineMax = 1024;   // -D: characters of a line, without its newline
constexpr int kNoSuffixFlag = 0x10;   // m_fsflags: the volume does not keep case
constexpr DWORD kHandlerWait = 3000;  // ms the interrupt handler leaves to the main thread

bool to_stdout, force, verbose, dmode, version_done, interactive;
int status;
char *stdin_label;

// The operand in hand.
char *in_name;
FILE *in_fp;
struct stat in_st;
char *out_name;               // where the expanded data ends up
char *tmp_name;               // the file being written, removed on failure
FILE *out_fp;
bool write_error;

volatile int interrupted;     // set by the interrupt handler
volatile int cleanup_owner;   // 1 once a thread has begun the last clean-up

const char *msg(int no, const char *text) { return m_msgtext(no, text, ""); }

// Closes and removes the partial output (never standard output).
void discard_output() {
  if (out_fp && out_fp != stdout) fclose(out_fp);
  out_fp = nullptr;
  if (tmp_name) {
    unlink(tmp_name);
    free(tmp_name);
    tmp_name = nullptr;
  }
}

// The main thread's answer to an interrupt: remove what it was writing and
// end as SIGINT's default action would.
[[noreturn]] void finish_interrupt() {
  if (__atomic_exchange_n(&cleanup_owner, 1, __ATOMIC_SEQ_CST) == 0) {
    discard_output();
    m_sigexit(SIGINT);
  }
  // The handler thread is cleaning up and ends the process.
  for (;;) Sleep(1000);
}

inline void check_interrupt() {
  if (interrupted) finish_interrupt();
}

// Runs on the console-control thread: the main thread notices the flag
// between chunks. Only when it does not (it waits on a read that does not
// end) does this thread remove the output itself.
void on_interrupt(int) {
  interrupted = 1;
  Sleep(kHandlerWait);
  if (__atomic_exchange_n(&cleanup_owner, 1, __ATOMIC_SEQ_CST) == 0) {
    if (out_fp && out_fp != stdout) close(fileno(out_fp));
    if (tmp_name) unlink(tmp_name);
    m_sigexit(SIGINT);
  }
}

void on_fault(int) {
  if (__atomic_exchange_n(&cleanup_owner, 1, __ATOMIC_SEQ_CST) == 0) discard_output();
  exit(1);
}

// An access violation becomes SIGSEGV, so that its handler can clean up.
long WINAPI fault_filter(void *info) {
  const DWORD *record = *(const DWORD *const *)info;
  if (record && record[0] == 0xC0000005UL) raise(SIGSEGV);
  return 0;
}

int read_input_cb(void *buf, int n) {
  size_t got = fread(buf, 1, (size_t)n, in_fp);
  check_interrupt();
  if (ferror(in_fp)) {
    m_warn(m_strmsg("741##reading file \"%s\""), in_name);
    discard_output();
    exit(1);
  }
  return (int)got;
}

int report_expand_error() {
  const char *t = expand_error_text();
  if (!t) return 0;
  fflush(stdout);
  fprintf(stderr, "%s: %s: %s\n", m_progname, in_name, m_strmsg(t));
  discard_output();
  return 1;
}

bool has_z_suffix(const char *name) {
  const char *dot = strrchr(name, '.');
  return dot && (dot[1] == 'Z' || dot[1] == 'z') && dot[2] == 0;
}

// With a volume that keeps case: the name with ".Z" when that exists, else
// the name as given, spelled as on disk.
void probe_suffix(char *name, bool whole_suffix) {
  const char *dot = strrchr(name, '.');
  bool has = whole_suffix ? has_z_suffix(name) : dot && (dot[1] == 'Z' || dot[1] == 'z');
  if (!has) {
    strcat(name, ".Z");
    struct stat st;
    if (stat(name, &st) < 0) name[strlen(name) - 2] = 0;
  }
  m_filecase(name);
}

// The name the expanded file takes: the input's name without ".Z", or the
// input's own name when it has no such suffix (it is replaced).
char *output_name(const char *operand) {
  free(out_name);
  out_name = (char *)malloc(strlen(operand) + 15);
  if (!out_name) {
    m_warn("%s", m_strmsg("214##cannot allocate buffer"));
    return nullptr;
  }
  strcpy(out_name, operand);
  if (!(m_fsflags(operand) & kNoSuffixFlag)) {
    probe_suffix(out_name, true);
    if (has_z_suffix(out_name)) {
      *strrchr(out_name, '.') = 0;
      return out_name;
    }
  }
  strcpy(out_name, in_name);
  return out_name;
}

// A new temporary file in the directory of name, made exclusively; its name
// goes to tmp_name. False after a report.
bool create_temp(const char *name) {
  const char *base = name;
  for (const char *p = name; *p; ++p)
    if (*p == '/' || *p == '\\' || *p == ':') base = p + 1;
  size_t dlen = (size_t)(base - name);
  char dir[264];
  if (dlen >= sizeof dir) {
    fprintf(stderr, msg(233, "%s: tempfile path name too long\n"), name);
    return false;
  }
  memcpy(dir, name, dlen);
  dir[dlen] = 0;
  // tempnam wants the directory itself: no trailing separator but the root's.
  size_t tl = dlen;
  while (tl > 1 && (dir[tl - 1] == '/' || dir[tl - 1] == '\\') && dir[tl - 2] != ':') --tl;
  char probe[264];
  memcpy(probe, dir, tl);
  probe[tl] = 0;
  for (int attempt = 0; attempt < 50; ++attempt) {
    char prefix[] = "cm$";
    char *t = tempnam(dlen ? probe : ".", prefix);
    if (!t) {
      m_warn(msg(232, "%s: unable to create tempfile name"), name);
      return false;
    }
    const char *tb = m_basename(t);
    if (dlen + strlen(tb) > 259) {
      free(t);
      fprintf(stderr, msg(233, "%s: tempfile path name too long\n"), name);
      return false;
    }
    char *full = (char *)malloc(dlen + strlen(tb) + 1);
    if (!full) {
      free(t);
      m_warn("%s", m_strmsg("214##cannot allocate buffer"));
      return false;
    }
    memcpy(full, dir, dlen);
    strcpy(full + dlen, tb);
    free(t);
    int fd = open(full, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
      out_fp = fdopen(fd, "wb");
      if (!out_fp) {
        close(fd);
        unlink(full);
        free(full);
        break;
      }
      tmp_name = full;
      return true;
    }
    free(full);
    if (errno != EEXIST) break;
  }
  m_warn(m_strmsg("219##output file \"%s\""), name);
  return false;
}

bool open_output(const char *name) {
  write_error = false;
  struct stat st;
  if (!force && strcmp(name, in_name) != 0 && stat(name, &st) == 0) {
    bool yes = false;
    if (interactive) {
      fprintf(stderr, msg(2711, "%s already exists; do you wish to overwrite (y or n)?"), name);
      fflush(stderr);
      char answer[51];
      if (!fgets(answer, sizeof answer, stdin)) {
        check_interrupt();
        exit(1);
      }
      check_interrupt();
      yes = m_yesno(answer) == 1;
    }
    if (!yes) {
      fprintf(stderr, msg(2715, "%s already exists; not overwritten\n"), name);
      return false;
    }
  }
  return create_temp(name);
}

// The input's mode, owner and times onto path, the file that becomes name.
void copy_attributes(const struct stat *st, const char *path, const char *name) {
  if (chmod(path, st->st_mode) < 0) m_warn("%s", name);
  chown(path, st->st_uid, st->st_gid);
  struct utimbuf t;
  t.actime = st->st_atime;
  t.modtime = st->st_mtime;
  utime(path, &t);
}

// Writes all n bytes; false when a write makes no progress.
bool write_all(int fd, const unsigned char *p, int n) {
  while (n > 0) {
    int w = write(fd, p, (unsigned)n);
    check_interrupt();
    if (w <= 0) return false;
    p += w;
    n -= w;
  }
  return true;
}

// -D: bytes of the expanded data one at a time.
unsigned char dbuf[kChunk];
int dlen, dpos;
bool dend;

int next_expanded_byte() {
  if (dpos == dlen) {
    if (dend) return -1;
    check_interrupt();
    dlen = expand_read(dbuf, kChunk);
    dpos = 0;
    if (dlen < 1) {
      dend = true;
      dlen = 0;
      return -1;
    }
  }
  return dbuf[dpos++];
}

unsigned char line[kLineMax + 1], prev_line[kLineMax + 1];
unsigned line_len, prev_len;

// 0 with a line in line/line_len, 1 at the end of the data.
int read_front_coded_line() {
  int count = next_expanded_byte();
  if (count < 0) return 1;
  if ((unsigned)count > prev_len) {
    fflush(stdout);
    fprintf(stderr, msg(2710, "%s: file \"%s\": Incorrect format for -D option\n"), m_progname, in_name);
    discard_output();
    exit(1);
  }
  memcpy(line, prev_line, (size_t)count);
  unsigned n = (unsigned)count;
  for (;;) {
    int c = next_expanded_byte();
    if (c < 0) return 1;
    if (c == '\n') break;
    if (n < kLineMax) line[n++] = (unsigned char)c;
  }
  line[n++] = '\n';
  line_len = n;
  memcpy(prev_line, line, n);
  prev_len = n;
  return 0;
}

void expand_operand(const char *operand) {
  bool from_stdin = !operand || strcmp(operand, "-") == 0;
  bool this_stdout = to_stdout || from_stdin;
  free(in_name);
  in_name = nullptr;
  if (from_stdin) {
    in_name = strdup(stdin_label);
    in_fp = stdin;
    m_binmode(stdin, 1);
  } else {
    in_name = (char *)malloc(strlen(operand) + 3);
    if (!in_name) {
      m_warn("%s", m_strmsg("214##cannot allocate buffer"));
      status = 1;
      return;
    }
    strcpy(in_name, operand);
    if (!(m_fsflags(operand) & kNoSuffixFlag)) probe_suffix(in_name, false);
    in_fp = fopen(in_name, "rb");
    if (!in_fp) {
      m_warn("%s", in_name);
      status = 1;
      return;
    }
    // The link count comes from the open file: a search reports 1 always.
    const char *why = nullptr;
    struct stat fst;
    if (stat(in_name, &in_st) < 0 || fstat(fileno(in_fp), &fst) < 0) {
      fprintf(stderr, msg(234, "%s: can't stat file\n"), in_name);
      why = "";
    } else if (!S_ISREG(in_st.st_mode)) {
      fprintf(stderr, msg(235, "%s: %s not a regular file: unchanged\n"), m_progname, in_name);
      why = "";
    } else if (fst.st_nlink > 1) {
      fprintf(stderr, msg(229, "%s: %s has %d other links: unchanged\n"), m_progname, in_name,
              fst.st_nlink - 1);
      why = "";
    }
    if (why) {
      fclose(in_fp);
      status = 1;
      return;
    }
    if (!this_stdout) {
      const char *out = output_name(operand);
      if (!out || !open_output(out)) {
        fclose(in_fp);
        status = 1;
        return;
      }
    }
  }
  if (this_stdout) {
    out_fp = stdout;
    m_binmode(stdout, 1);
  }
  int r = expand_open(read_input_cb);
  if (r == 0) {
    report_expand_error();
    if (in_fp != stdin) fclose(in_fp);
    status = 1;
    return;
  }
  if (r < 0) {
    report_expand_error();
    exit(1);
  }
  if (!dmode) {
    static unsigned char buf[kChunk];
    int fd = fileno(out_fp);
    if (this_stdout) fflush(stdout);
    for (;;) {
      check_interrupt();
      int n = expand_read(buf, sizeof buf);
      if (n < 1) break;
      if (!write_all(fd, buf, n)) {
        write_error = true;
        break;
      }
    }
  } else {
    dlen = dpos = 0;
    dend = false;
    prev_len = 0;
    while (read_front_coded_line() == 0) {
      check_interrupt();
      if (fwrite(line, 1, line_len, out_fp) != line_len) {
        write_error = true;
        break;
      }
    }
  }
  expand_close(0);
  if (report_expand_error()) exit(1);
  if (in_fp != stdin && fclose(in_fp) != 0) {
    m_warn("%s", in_name);
    status = 1;
  }
  if (fflush(out_fp) != 0) write_error = true;
  if (this_stdout) {
    if (write_error) {
      m_warn("%s", m_strmsg("2961##output file \"[standard output]\""));
      status = 1;
    } else if (verbose) {
      fprintf(stderr, msg(2199, "uncompressed %s ...\n"), in_name);
    }
    return;
  }
  if (fclose(out_fp) != 0) write_error = true;
  out_fp = nullptr;
  check_interrupt();
  if (write_error) {
    m_warn(m_strmsg("219##output file \"%s\""), out_name);
    discard_output();
    status = 1;
    return;
  }
  copy_attributes(&in_st, tmp_name, out_name);
  if (rename(tmp_name, out_name) < 0) {
    m_warn("%s", m_strmsg("220##tempfile"));
    discard_output();
    status = 1;
    return;
  }
  free(tmp_name);
  tmp_name = nullptr;
  if (strcmp(out_name, in_name) != 0 && unlink(in_name) < 0) {
    m_warn("%s", in_name);
    status = 1;
  }
  if (verbose) fprintf(stderr, msg(2199, "uncompressed %s ...\n"), in_name);
}
}  // namespace

int main(int argc, char **argv) {
  setlocale(LC_MESSAGES, "");
  m_sighandler old = signal(SIGINT, SIG_IGN);
  if (old != SIG_IGN) {
    signal(SIGINT, old);
    m_catchint(on_interrupt);
    signal(SIGSEGV, on_fault);
    SetUnhandledExceptionFilter(fault_filter);
    if (isatty(0)) interactive = true;
  }
  m_progname = m_cmdname(argv[0]);
  argv[0] = m_progname;  // the option parser's messages name the program
  stdin_label = strdup(msg(177, "[standard input]"));
  if (strcmp(m_progname, "unsqz") == 0) to_stdout = true;
  int c;
  while ((c = flagsep(argc, argv, "DdvVfc")) != -1) {
    switch (c) {
    case 'c': to_stdout = true; break;
    case 'd': break;
    case 'f': force = true; break;
    case 'v': verbose = true; break;
    case 'V':
      if (!version_done) fprintf(stderr, msg(218, "%s version 2.4\n"), m_progname);
      version_done = true;
      break;
    case 'D': dmode = true; break;
    default:
      fprintf(stderr, msg(231, "Usage: %s [-cfvDV] [file]\n"), m_progname);
      exit(1);
    }
  }
  if (optind >= argc) {
    expand_operand(nullptr);
  } else {
    for (int i = optind; i < argc; ++i) expand_operand(argv[i]);
  }
  return status;
}
