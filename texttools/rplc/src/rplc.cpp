// rplc: replace every match of an extended regular expression in each line
// of the input files (or standard input) and write all lines out.
// Exit status: 0 a line changed, 1 none changed, 2 a usage error, a bad
// pattern, a file that could not be read, a matching error or a failed
// standard output.
#include <locale.h>
#include <regex.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <errno.h>
#include <fcntl.h>
#include <textio/textio.h>
#include <unistd.h>
#include <zeb/msg.h>
#include <zeb/regex.h>

namespace {
// Standard output in text mode: LF goes out as CR LF.
textio::writer out(1, true);
regex_t re;
const char *change;
bool changed, failed;

// The substitution's output, growing.
char *res_buf;
size_t outcap;

void *grow(void *p, size_t n) {
  void *q = realloc(p, n);
  if (!q) {
    fprintf(stderr, "%s: %s\n", m_progname, m_strmsg("745##Insufficient memory"));
    exit(2);
  }
  return q;
}

struct input {
  const char *name;
  bool reported;   // a matching error was reported for this input
};

void match_error(int r, input &in) {
  failed = true;
  if (in.reported) return;
  char msg[256];
  regerror(r, &re, msg, sizeof msg);
  fprintf(stderr, "%s: \"%s\": %s\n", m_progname, in.name, msg);
  in.reported = true;
}

// One line of n bytes at s (its newline, if any, last): its text before
// any NUL with every match replaced, then the rest unchanged.
void substitute(char *s, size_t n, input &in) {
  bool nl = n > 0 && s[n - 1] == '\n';
  size_t text = nl ? n - 1 : n;
  size_t cut = strnlen(s, text);   // a NUL ends the text the pattern sees
  char saved = s[cut];
  s[cut] = 0;
  size_t need = 2 * cut + 4096;
  if (outcap < need) {
    outcap = need;
    res_buf = (char *)grow(res_buf, outcap);
  }
  int which = 0;
  int r = m_regsub(&re, change, s, res_buf, (int)outcap, &which);
  const char *res = res_buf;
  char *big = nullptr;
  if (r == REG_ESPACE) {
    // The result outgrew the buffer: once more into one that grows.
    which = 0;
    r = m_regsubst(&re, change, s, &big, (int)need, &which);
    res = big;
  }
  if (r == 0) {
    out.put(res, strlen(res));
    changed = true;
  } else {
    if (r != REG_NOMATCH) match_error(r, in);
    out.put(s, cut);
  }
  free(big);
  s[cut] = saved;
  out.put(s + cut, n - cut);
}

// Just past the newline at or after p, or e.
char *next_line(char *p, char *e) {
  char *nl = textio::find(p, e, '\n');
  return nl < e ? nl + 1 : e;
}

void per_line(char *p, char *e, input &in) {
  while (p < e) {
    char *le = next_line(p, e);
    substitute(p, (size_t)(le - p), in);
    p = le;
  }
}

// Whether [p, e) holds a NUL byte, four bytes at a time.
bool has_nul(const char *p, const char *e) {
  while (p < e && ((unsigned long)p & 3)) {
    if (!*p++) return true;
  }
  for (; e - p >= 4; p += 4) {
    unsigned w = *(const unsigned *)p;
    if ((w - 0x01010101u) & ~w & 0x80808080u) break;
  }
  for (; p < e; ++p)
    if (!*p) return true;
  return false;
}

// The literal every match contains, when the compiler kept one, searched
// for with a skip table: a line without it cannot match.
struct literal {
  const unsigned char *s = nullptr;
  size_t n = 0;
  size_t skip[256];

  void init(const char *must) {
    if (!must || !*must) return;
    s = (const unsigned char *)must;
    n = strlen(must);
    for (size_t &k : skip) k = n;
    for (size_t i = 0; i + 1 < n; ++i) skip[s[i]] = n - 1 - i;
  }
  // The first occurrence in [p, e), or null.
  const char *find(const char *p, const char *e) const {
    const unsigned char *q = (const unsigned char *)p, *end = (const unsigned char *)e;
    if (n == 1) return (const char *)memchr(q, s[0], (size_t)(end - q));
    unsigned char last = s[n - 1];
    while ((size_t)(end - q) >= n) {
      unsigned char c = q[n - 1];
      if (c == last && memcmp(q, s, n - 1) == 0) return (const char *)q;
      q += skip[c];
    }
    return nullptr;
  }
} must;

// Whole lines [p, e): the pattern is searched across the block, so that the
// lines before its first match go out as they are; matches cannot span a
// newline, so the line holding a match is the first that has one.
void block(char *p, char *e, input &in) {
  if (p == e) return;
  if (has_nul(p, e)) {
    per_line(p, e, in);
    return;
  }
  char saved = *e;
  *e = 0;
  while (p < e) {
    if (must.s) {
      // The lines that lack the literal go out as they are; the first that
      // has it is tried.
      const char *hit = must.find(p, e);
      if (!hit) {
        out.put(p, (size_t)(e - p));
        break;
      }
      const char *nl = textio::find_last(p, hit, '\n');
      char *ls = nl ? (char *)nl + 1 : p;
      if (ls > p) out.put(p, (size_t)(ls - p));
      char *le = next_line(ls, e);
      char keep = *le;
      *le = 0;
      substitute(ls, (size_t)(le - ls), in);
      *le = keep;
      p = le;
      continue;
    }
    regmatch_t m;
    int r = regexec(&re, p, 1, &m, 0);
    if (r == REG_NOMATCH) {
      out.put(p, (size_t)(e - p));
      break;
    }
    if (r != 0) {
      // Line by line, where the error shows on the line that causes it.
      *e = saved;
      per_line(p, e, in);
      return;
    }
    char *at = p + m.rm_so;
    const char *nl = textio::find_last(p, at, '\n');
    char *ls = nl ? (char *)nl + 1 : p;
    if (ls == e) {   // an empty match after the last newline: no line there
      out.put(p, (size_t)(e - p));
      break;
    }
    if (ls > p) out.put(p, (size_t)(ls - p));
    char *le = next_line(at, e);
    char keep = *le;
    *le = 0;
    substitute(ls, (size_t)(le - ls), in);
    *le = keep;
    p = le;
  }
  *e = saved;
}

void process(int fd, const char *name) {
  input in = {name, false};
  auto each = [](char *p, char *e, void *ctx) { block(p, e, *(input *)ctx); };
  if (!textio::blocks(fd, true, each, &in, 2)) {
    m_warn(m_strmsg("2958##read error on \"%s\""), name);
    failed = true;
  }
}
}  // namespace

int main(int argc, char **argv) {
  m_progname = m_cmdname(argv[0]);
  setlocale(LC_ALL, "");
  if (argc < 3) {
    fputs(m_strmsg("534##Usage: rplc pattern change [file ...]\n"), stderr);
    return 2;
  }
  if (regcomp(&re, argv[1], REG_EXTENDED | REG_NEWLINE) != 0) {
    fputs(m_strmsg("533##rplc: error in regular expression\n"), stderr);
    return 2;
  }
  change = argv[2];
  if (re.cflags & M_REG_MUST) must.init(re.must);
  if (argc == 3) process(0, m_strmsg("177##[standard input]"));
  for (int i = 3; i < argc; ++i) {
    int fd = open(argv[i], O_RDONLY);
    if (fd < 0) {
      m_warn(m_strmsg("3##input file \"%s\""), argv[i]);
      failed = true;
      continue;
    }
    process(fd, argv[i]);
    close(fd);
  }
  if (!out.finish()) return 2;
  return failed ? 2 : changed ? 0 : 1;
}
