// The debug source: process records from a text file. Its first line is
// "#!tasqdata"; then each line that is not empty and does not begin with
// "#" holds 26 fields separated by ":" (see next_record).
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zeb/msg.h>
#include <zeb/stdio.h>
#include "tasq.h"

namespace {

constexpr unsigned line_size = 2048;
FILE *file;
char *line;
proc_record *rec;
int lineno;
bool done;

// One field: a number read with base 0 or a text of at most max characters;
// each must be followed by ":". p advances past the ":".
// Plain decimal numbers of up to 9 digits, the usual case, are read here;
// anything else goes to strtoul and strtol, which read base 0.
bool quick_number(char **p, unsigned long *v) {
  const char *s = *p;
  if (*s < '1' || *s > '9') return false;
  unsigned long n = 0;
  int k = 0;
  for (; *s >= '0' && *s <= '9'; ++s, ++k) n = n * 10 + (unsigned long)(*s - '0');
  if (*s != ':' || k > 9) return false;
  *v = n;
  *p = (char *)s + 1;
  return true;
}

bool unsigned_field(char **p, unsigned long *v) {
  if (quick_number(p, v)) return true;
  char *e;
  *v = strtoul(*p, &e, 0);
  if (*e != ':') return false;
  *p = e + 1;
  return true;
}
// A size in bytes, which may pass 32 bits: base 0 as strtoul reads it.
bool size_field(char **p, i64 *v) {
  const char *s = *p;
  bool neg = *s == '-';
  if (neg || *s == '+') ++s;
  int base = 10;
  if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s += 2;
  } else if (s[0] == '0') {
    base = 8;
  }
  unsigned long long n = 0;
  for (;; ++s) {
    int d = *s >= '0' && *s <= '9' ? *s - '0' : *s >= 'a' && *s <= 'f' ? *s - 'a' + 10
          : *s >= 'A' && *s <= 'F' ? *s - 'A' + 10 : 99;
    if (d >= base) break;
    if (n <= (~0ULL - d) / base) n = n * base + d;
  }
  if (*s != ':') return false;
  *v = neg ? -(i64)n : (i64)n;
  *p = (char *)s + 1;
  return true;
}

bool signed_field(char **p, long *v) {
  unsigned long u;
  if (quick_number(p, &u)) {
    *v = (long)u;
    return true;
  }
  char *e;
  *v = strtol(*p, &e, 0);
  if (*e != ':') return false;
  *p = e + 1;
  return true;
}
bool text_field(char **p, char *dst, size_t max) {
  char *colon = strchr(*p, ':');
  if (!colon || (size_t)(colon - *p) > max) return false;
  memcpy(dst, *p, (size_t)(colon - *p));
  dst[colon - *p] = 0;
  *p = colon + 1;
  return true;
}

// Reads one record line into rec; false with a report when a field is bad.
bool parse(char *s) {
  unsigned long u[4];
  long v[14];
  char *p = s, *at = s;
  auto bad = [&]() {
    fprintf(stderr, "%s: tasq_debug_read: Bad data on line %d at \"%s\"\n", m_progname, lineno, at);
    return false;
  };
  for (int i = 0; i < 4; ++i, at = p)
    if (!unsigned_field(&p, &u[i])) return bad();
  rec->ruid = (u16)u[0];
  rec->euid = (u16)u[1];
  rec->rgid = (u16)u[2];
  rec->egid = (u16)u[3];
  // pid ppid pgid sid, the three spare numbers, vsz, start, user time,
  // system time, pcpu, nice, pri
  for (int i = 0; i < 14; ++i, at = p)
    if (!(i == 7 ? size_field(&p, &rec->vsz) : signed_field(&p, &v[i]))) return bad();
  rec->pid = (int)v[0];
  rec->ppid = (int)v[1];
  rec->pgid = (int)v[2];
  rec->sid = (int)v[3];
  for (int i = 0; i < 3; ++i) rec->spare[i] = v[4 + i];
  rec->start = v[8];
  rec->utime = v[9];
  rec->stime = v[10];
  rec->pcpu = (int)v[11];
  rec->nice = (int)v[12];
  rec->pri = (int)v[13];
  unsigned long f, st, addr;
  if (!unsigned_field(&p, &f)) return bad();
  at = p;
  if (!unsigned_field(&p, &st)) return bad();
  at = p;
  rec->flags = (u16)f;
  rec->state = (u16)st;
  if (!text_field(&p, rec->statetext, 5)) return bad();
  at = p;
  if (!unsigned_field(&p, &addr)) return bad();
  at = p;
  rec->addr = addr;
  if (!text_field(&p, rec->wchan, 8)) return bad();
  at = p;
  if (!text_field(&p, rec->tty, 253)) return bad();
  at = p;
  if (!text_field(&p, rec->comm, 254)) return bad();
  size_t n = strlen(p);
  if (n > sizeof rec->args - 1) n = sizeof rec->args - 1;
  memcpy(rec->args, p, n);
  rec->args[n] = 0;
  rec->rss = 0;
  return true;
}

int open_debug(const char *name) {
  file = fopen(name ? name : "tasqdata", "r");
  if (!file) return -1;
  setvbuf(file, 0, _IOFBF, 65536);   // fewer, larger reads
  line = (char *)malloc(line_size);
  rec = (proc_record *)malloc(sizeof *rec);
  if (!line || !rec) nomem();
  lineno = 1;
  done = false;
  if (m_fgets(line, line_size, file) != 0 || strcmp(line, "#!tasqdata\n") != 0) {
    fclose(file);
    file = 0;
    errno = 13;   // the data are invalid
    return -1;
  }
  return 0;
}

proc_record *next_debug() {
  while (!done) {
    int st = m_fgets(line, line_size, file);
    ++lineno;
    if (st == 1) break;
    if (st != 0 && st != 2) {
      fprintf(stderr, "%s: tasq_debug_read: Unexpected status from m_fgets(): %d\n", m_progname, st);
      source_failed = true;
      break;
    }
    if (st == 2) done = true;
    size_t n = strlen(line);
    if (n && line[n - 1] == '\n') line[--n] = 0;
    if (line[0] == 0 || line[0] == '#') continue;
    // Cleared up to the long texts, which parse() fills whole; clearing all
    // 2.6 KB of every record would cost more than reading it.
    memset(rec, 0, __builtin_offsetof(proc_record, tty));
    rec->tty[0] = rec->comm[0] = rec->args[0] = 0;
    if (!parse(line)) break;
    return rec;
  }
  done = true;
  return 0;
}

void close_debug() {
  if (file) fclose(file);
  file = 0;
  free(line);
  free(rec);
}

}  // namespace

const proc_source debug_source = {open_debug, next_debug, close_debug};
