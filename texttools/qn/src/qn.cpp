// qn: copy a text file to standard output with line numbers in front of
// the selected lines, by logical pages of header, body and footer.
// Exit status: 0 success, 1 an unreadable file, a failed standard output or
// a bad regular expression, 2 a usage error.
#include <errno.h>
#include <fcntl.h>
#include <locale.h>
#include <regex.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <textio/textio.h>
#include <unistd.h>
#include <zeb/getnum.h>
#include <zeb/msg.h>

namespace {

enum kind { ALL, NONEMPTY, NONE, MATCHING };
enum section { HEADER, BODY, FOOTER };

struct type {
  kind k;
  regex_t re;
};

type types[3] = {{NONE, {}}, {NONEMPTY, {}}, {NONE, {}}};
unsigned long start = 1, incr = 1, blankgroup = 1, width = 6;
const char *sep = "\t";
size_t seplen = 1;
char delim[2] = {'\\', ':'};
enum { LN, RN, RZ } format = RN;
bool nopages;

// A line is read into a buffer of this size: a longer one is numbered by
// its first LINEMAX - 1 bytes, the rest is copied as it is.
constexpr size_t LINEMAX = 2048;

textio::writer out(1, true);

[[noreturn]] void usage() {
  fputs(m_strmsg("1050##Usage: qn [-htype] [-btype] [-ftype] [-vstart#] [-iincr] [-p] [-lnum] [-ssep]\n"
                 "\t[-wwidth] [-nformat] [-ddelim] [file]\n"),
        stderr);
  exit(2);
}

void set_type(type &t, char opt, const char *v) {
  if (v[0] == 'p') {
    int r = regcomp(&t.re, v + 1, REG_NEWLINE);
    if (r) {
      char msg[256];
      regerror(r, &t.re, msg, sizeof msg);
      m_error("4091##regular expression error in \"-%c p%s\": %s", opt, v + 1, msg);
      exit(1);
    }
    t.k = MATCHING;
    return;
  }
  if ((v[0] == 'a' || v[0] == 't' || v[0] == 'n') && v[1] == 0) {
    t.k = v[0] == 'a' ? ALL : v[0] == 't' ? NONEMPTY : NONE;
    return;
  }
  m_error("4092##bad type specifier \"%s\"", v);
  usage();
}

unsigned long number(const char *v) {
  unsigned long n;
  if (!m_getulong(&n, v, nullptr, 10)) usage();
  return n;
}

void option(char opt, const char *v) {
  switch (opt) {
    case 'h': set_type(types[HEADER], opt, v); break;
    case 'b': set_type(types[BODY], opt, v); break;
    case 'f': set_type(types[FOOTER], opt, v); break;
    case 'v': start = number(v); break;
    case 'i': incr = number(v); break;
    case 'l': blankgroup = number(v); break;
    case 'w': width = number(v); break;
    case 's':
      sep = v;
      seplen = strlen(v);
      break;
    case 'n':
      if (strcmp(v, "ln") == 0) format = LN;
      else if (strcmp(v, "rn") == 0) format = RN;
      else if (strcmp(v, "rz") == 0) format = RZ;
      else {
        m_error("4088##bad number format \"%s\"", v);
        usage();
      }
      break;
    case 'd': {
      size_t n = strlen(v);
      if (n < 1 || n > 2) {
        m_error("4089##must have 1 or 2 delimiters after -d");
        usage();
      }
      delim[0] = v[0];
      if (n == 2) delim[1] = v[1];
      break;
    }
  }
}

// The number as "%*lu", "%-*lu" or "%.*lu" with the width would write it.
void put_number(unsigned long v) {
  char d[12];
  int nd = 0;
  do {
    d[nd++] = (char)('0' + v % 10);
    v /= 10;
  } while (v);
  long w = (long)(int)width;   // the width goes to printf as an int
  long blanks = 0, zeros = 0;
  bool left = format == LN;
  if (format == RZ) {
    zeros = w - nd;   // a negative precision is none
  } else {
    if (w < 0) {
      left = true;
      w = w == -2147483647L - 1 ? 2147483647L : -w;
    }
    blanks = w - nd;
  }
  if (!left)
    for (long i = 0; i < blanks; ++i) out.put(' ');
  for (long i = 0; i < zeros; ++i) out.put('0');
  while (nd) out.put(d[--nd]);
  if (left)
    for (long i = 0; i < blanks; ++i) out.put(' ');
}

// Numbering state.
unsigned long lineno;
unsigned long blanks;   // blank lines since the last numbered one
section cur = BODY;

// A delimiter line's section, or -1: the text is the two delimiter
// characters one, two or three times.
int delimiter(const char *s, size_t n) {
  if (n < 2 || n > 6 || n % 2) return -1;
  for (size_t i = 0; i < n; i += 2)
    if (s[i] != delim[0] || s[i + 1] != delim[1]) return -1;
  return n == 6 ? HEADER : n == 4 ? BODY : FOOTER;
}

// One line of n bytes (its newline last, unless it is the input's last).
void line(char *s, size_t n) {
  bool nl = n && s[n - 1] == '\n';
  size_t piece = n < LINEMAX - 1 ? n : LINEMAX - 1;   // what a read buffer holds
  bool whole = piece == n;
  if (whole) {
    int d = delimiter(s, nl ? n - 1 : n);
    if (d >= 0) {
      if (!nopages && d <= cur) {
        lineno = start;
        blanks = 0;
      }
      cur = (section)d;
      return;
    }
  }
  bool blank = whole && n == 1 && nl;
  bool numbered = false;
  const type &t = types[cur];
  switch (t.k) {
    case ALL:
      if (!blank) {
        numbered = true;
      } else if (++blanks >= blankgroup) {
        numbered = true;
      }
      break;
    case NONEMPTY:
      numbered = !blank;
      break;
    case NONE:
      break;
    case MATCHING: {
      char saved = s[piece];
      s[piece] = 0;
      numbered = regexec(&t.re, s, 0, nullptr, 0) == 0;
      s[piece] = saved;
      break;
    }
  }
  if (numbered) {
    blanks = 0;
    put_number(lineno);
    out.put(sep, seplen);
    lineno += incr;
  }
  // The line holds one newline, its last byte.
  out.put_plain(s, nl ? n - 1 : n);
  if (nl) out.newline();
}

bool process(int fd) {
  auto each = [](char *p, char *e, void *) {
    while (p < e) {
      char *nl = textio::find(p, e, '\n');
      char *le = nl < e ? nl + 1 : e;
      line(p, (size_t)(le - p));
      p = le;
    }
  };
  return textio::blocks(fd, true, each, nullptr, 1);
}
}  // namespace

int main(int argc, char **argv) {
  m_progname = (char *)"qn";
  setlocale(LC_ALL, "");
  const char *file = nullptr;
  bool ended = false;   // after "--"
  for (int i = 1; i < argc; ++i) {
    char *a = argv[i];
    if (!ended && a[0] == '-' && a[1]) {
      char opt = a[1];
      if (opt == '-' && !a[2]) {
        ended = true;
        continue;
      }
      if (opt == 'p') {
        if (a[2]) {
          m_error("4087##nothing allowed after -p option");
          usage();
        }
        nopages = true;
        continue;
      }
      if (!strchr("bhfvilswnd", opt)) {
        m_error("4090##Unknown option \"%c\"", opt);
        usage();
      }
      const char *v = a + 2;
      if (!*v) {
        if (i + 1 >= argc) {
          m_error("4086##Option -%c argument missing", opt);
          usage();
        }
        v = argv[++i];
      }
      option(opt, v);
      continue;
    }
    if (file) {
      m_error("4085##Only one file name allowed");
      usage();
    }
    file = a;
  }
  if (blankgroup == 0) blankgroup = 1;
  lineno = start;
  int fd = 0;
  const char *name = m_strmsg("177##[standard input]");
  if (file && strcmp(file, "-") != 0) {
    name = file;
    fd = open(file, O_RDONLY);
    if (fd < 0) {
      m_error("2708##!file \"%s\"", file);
      return 1;
    }
  }
  int status = 0;
  if (!process(fd)) {
    m_error("2708##!file \"%s\"", name);
    status = 1;
  }
  if (!out.flush()) {
    errno = out.error();
    m_error("4093##!write error on standard output");
    status = 1;
  }
  return status;
}
