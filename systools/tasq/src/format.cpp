// The field table, format strings and the printing of one line.
#include <ctype.h>
#include <grp.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <zeb/msg.h>
#include "tasq.h"

// Turns format strings into a list of output columns and prints the header and the process lines
// through them. parse_format finds each keyword in this table and appends a column, share_width
// then gives spare room to the args columns, and print_header and print_record build each line in
// one shared, growing buffer. For a record, value produces a field's text and put_text fits it to
// the column. The columns must be set up before printing, and now and own_pid before the first
// record, since elapsed times and the running state depend on them. A row's position here is its
// field number.
const fmt_field fields[32] = {
    {"args", "3468##COMMAND", 20, 2},  {"vsz", "3469##VSZ", 4, 1},        {"comm", "3468##COMMAND", 9, 2},
    {"pcpu", "3470##%CPU", 2, 1},      {"group", "3689##GROUP", 8, 1},    {"rgroup", "3472##RGROUP", 8, 1},
    {"nice", "3473##NI", 3, 1},        {"pid", "3474##PID", 5, 1},        {"ppid", "3475##PPID", 5, 1},
    {"pgid", "3476##PGID", 5, 1},      {"etime", "3477##ELAPSED", 11, 0}, {"ruser", "3478##RUSER", 8, 1},
    {"user", "3479##USER", 8, 1},      {"time", "3480##TIME", 11, 1},     {"tty", "3481##TT", 6, 0},
    {"atime", "3480##TIME", 5, 1},     {"ruid", "3482##UID", 3, 1},       {"uid", "3483##EUID", 3, 1},
    {"rgid", "3484##GID", 3, 1},       {"gid", "3485##EGID", 3, 1},       {"sid", "3486##SID", 5, 1},
    {"pri", "3487##PRI", 3, 1},        {"stime", "3488##STIME", 8, 1},    {"addr", "3489##ADDR", 8, 1},
    {"flags", "3490##F", 2, 1},        {"state", "3690##S", 3, 0},        {"wchan", "3492##WCHAN", 8, 1},
    {"xpid", "3493##XPID", 8, 1},      {"xppid", "3494##XPPID", 8, 1},    {"xpgid", "3495##XPGID", 8, 1},
    {"xsid", "3496##XSID", 8, 1},      {"rss", "5036##RSS", 4, 1},
};

// Starts at 1 because row 0 is args. A new field needs its constant at the same position as its
// row, and the count of 32 changed both in the table and in parse_format's loop.
enum {
  F_VSZ = 1, F_COMM, F_PCPU, F_GROUP, F_RGROUP, F_NICE, F_PID, F_PPID, F_PGID, F_ETIME, F_RUSER, F_USER,
  F_TIME, F_TTY, F_ATIME, F_RUID, F_UID, F_RGID, F_GID, F_SID, F_PRI, F_STIME, F_ADDR, F_FLAGS, F_STATE,
  F_WCHAN, F_XPID, F_XPPID, F_XPGID, F_XSID, F_RSS
};

// Each entry owns its header, a strdup copy that drop_columns frees.
fmt_column *columns;
int ncolumns;
static int capcolumns;
// Makes an args column print the record's comm instead of its args.
bool show_comm;
long now;
int own_pid;

namespace {

// Display length of a text: its characters, multibyte ones counted once.
int display_length(const char *s) {
  int n = 0;
  while (*s) {
    int k = mblen(s, MB_CUR_MAX);
    // An invalid multibyte sequence counts as one character per byte, so the scan still moves on.
    s += k > 0 ? k : 1;
    ++n;
  }
  return n;
}

void add_column(int field, const char *header) {
  if (ncolumns == capcolumns) {
    fmt_column *c = (fmt_column *)realloc(columns, (capcolumns + 16) * sizeof *c);
    if (!c) nomem();
    columns = c;
    capcolumns += 16;
  }
  char *h = strdup(header);
  if (!h) nomem();
  int w = display_length(h);
  // The header can widen a column but not narrow it: pid has a minimum of 5, so a header "PROCESS"
  // makes it 7 wide and "P" leaves it at 5.
  columns[ncolumns++] = {field, h, w > fields[field].minwidth ? w : fields[field].minwidth};
}

// The NUL counts as a stop, which ends the keyword scan at the end of the text.
bool stop_char(char c) { return c == ' ' || c == ',' || c == '=' || c == 0; }

}  // namespace

// Keeps the array and its capacity, so the next format reuses them.
void drop_columns() {
  for (int i = 0; i < ncolumns; ++i) free(columns[i].header);
  ncolumns = 0;
}

// Appends to the columns already there, so several format strings add up. An empty text adds
// nothing and succeeds.
bool parse_format(const char *text) {
  const char *p = text;
  while (*p) {
    const char *k = p;
    while (!stop_char(*p)) {
      // Steps over whole characters, so that a later byte of a multibyte character is not taken
      // for a separator.
      int n = mblen(p, MB_CUR_MAX);
      if (n < 0) {
        m_error("4906##!parsing format string");
        return false;
      }
      p += n ? n : 1;
    }
    // An empty keyword, as a leading comma gives, matches no row and is rejected; trailing
    // separators are skipped at the end of the loop and do no harm.
    int field = -1;
    size_t len = (size_t)(p - k);
    for (int f = 0; f < 32; ++f)
      if (strlen(fields[f].keyword) == len && memcmp(fields[f].keyword, k, len) == 0) field = f;
    if (field < 0) {
      fputc('\n', stderr);
      m_error("4905##badly constructed format string \"%s\"", k);
      return false;
    }
    // A header of the user's own takes all the remaining text, commas included: "pid,user=Who,tty"
    // gives two columns, the second headed "Who,tty".
    if (*p == '=') {
      add_column(field, p + 1);
      return true;
    }
    add_column(field, m_strmsg(fields[field].header));
    while (*p == ' ' || *p == ',') ++p;
  }
  return true;
}

void share_width(int width) {
  int sum = 0, nargs = 0;
  for (int i = 0; i < ncolumns; ++i) {
    sum += columns[i].width;
    if (columns[i].field == F_ARGS) ++nargs;
  }
  if (!nargs) return;
  // One position of the width stays free, and a blank goes between columns. With width 80 and
  // columns of 5, 6, 11 and an args of 20, the extra is 80 - 1 - 42 - 3 = 34, so args becomes 54.
  int extra = (width - 1 - sum - (ncolumns - 1)) / nargs;
  if (extra < 0) extra = 0;
  for (int i = 0; i < ncolumns; ++i)
    if (columns[i].field == F_ARGS) columns[i].width += extra;
}

namespace {

// Decimal and hexadecimal digits without the formatting engine: these run
// for every column of every process.
char *put_unsigned(char *b, unsigned long long v) {
  // Room for the 20 digits of the largest 64-bit value, collected lowest first and then reversed.
  char t[24];
  int n = 0;
  do t[n++] = (char)('0' + v % 10);
  while (v /= 10);
  while (n) *b++ = t[--n];
  *b = 0;
  // Points at the closing NUL, so that callers can append the next part there.
  return b;
}
char *put_signed(char *b, long long v) {
  if (v < 0) {
    *b++ = '-';
    // Negated as unsigned, because the most negative value has no positive counterpart in long
    // long.
    return put_unsigned(b, 0ULL - (unsigned long long)v);
  }
  return put_unsigned(b, (unsigned long long)v);
}
// Pads with zeros to at least the given digits: 0x1f with 8 gives "0000001f".
char *put_hex(char *b, unsigned long v, int digits) {
  static const char hex[] = "0123456789abcdef";
  char t[16];
  int n = 0;
  do t[n++] = hex[v & 15];
  while ((v >>= 4) || n < digits);
  while (n) *b++ = t[--n];
  *b = 0;
  return b;
}

// The line being built; grown to the columns' widths when they are known.
char *line;
size_t line_cap, line_len;

// May move the buffer, so pointers into line must be taken after this call, as put_text does.
void line_room(size_t n) {
  if (line_len + n <= line_cap) return;
  size_t cap = (line_len + n) * 2;
  char *l = (char *)realloc(line, cap);
  if (!l) nomem();
  line = l;
  line_cap = cap;
}

// Writes one column's text: unprintable characters as "?", cut to 79, then
// padded or cut to the column (a justification-2 column at the end whole).
void put_text(const fmt_column &c, const char *text, bool last) {
  char buf[80];
  int n = 0;
  for (const unsigned char *s = (const unsigned char *)text; *s && n < 79; ++s)
    buf[n++] = isprint(*s) ? (char)*s : '?';
  buf[n] = 0;
  int just = fields[c.field].just;
  int w = c.width;
  // Without padding, a left-justified last column leaves no trailing blanks.
  if (just == 2 && last) w = n;
  int shown = n < w ? n : w;
  line_room((size_t)w + 2);
  char *o = line + line_len;
  if (just == 1) {
    memset(o, ' ', (size_t)(w - shown));
    memcpy(o + (w - shown), buf, (size_t)shown);
  } else {
    memcpy(o, buf, (size_t)shown);
    memset(o + shown, ' ', (size_t)(w - shown));
  }
  line_len += (size_t)w;
}

void put_blank() {
  line_room(1);
  line[line_len++] = ' ';
}

void end_line() {
  line_room(1);
  line[line_len++] = '\n';
  fwrite(line, 1, line_len, stdout);
  line_len = 0;
}

// "%2u": at least two places, a blank before one digit.
char *put_2u(char *b, unsigned v) {
  if (v < 10) *b++ = ' ';
  return put_unsigned(b, v);
}
// "%02u" and "%2.2u": at least two digits.
char *put_02u(char *b, unsigned v) {
  if (v < 10) *b++ = '0';
  return put_unsigned(b, v);
}

// The long form: "%2u-%02u:%02u:%02u" with days, else "%02u:%02u:%02u".
// Seconds as days (counted while more than a day remains), hours, minutes
// and seconds.
struct span {
  unsigned days, h, m, s;
};
// Exactly 86400 seconds stay 0 days and 24 hours, printed "24:00:00"; 86401 become " 1-00:00:01".
span split(unsigned long s) {
  unsigned days = 0;
  while (s > 86400) {
    ++days;
    s -= 86400;
  }
  return {days, (unsigned)(s / 3600), (unsigned)(s / 60 % 60), (unsigned)(s % 60)};
}

void long_time(char *b, unsigned long seconds) {
  span t = split(seconds);
  unsigned days = t.days, h = t.h, m = t.m, sec = t.s;
  if (days) {
    b = put_2u(b, days);
    *b++ = '-';
  }
  b = put_02u(b, h);
  *b++ = ':';
  b = put_02u(b, m);
  *b++ = ':';
  put_02u(b, sec);
}

// The short form: "%2ud%2.2u" (days, hours), "%2uh%2.2u" (hours, minutes)
// or "%2u:%2.2u" (minutes, seconds).
void short_time(char *b, unsigned long seconds) {
  span t = split(seconds);
  unsigned days = t.days, h = t.h, m = t.m, sec = t.s;
  // The two largest units in use: 125 seconds give " 2:05", 3725 give " 1h02" and 90061 give "
  // 1d01".
  unsigned first = days ? days : h ? h : m, second = days ? h : h ? m : sec;
  b = put_2u(b, first);
  *b++ = days ? 'd' : h ? 'h' : ':';
  put_02u(b, second);
}

long tick_rate() {
  static long rate;
  if (!rate) {
    rate = sysconf(_SC_CLK_TCK);
    if (rate < 0) abort();
    // Zero marks a rate not yet asked for and would also be a division by zero in value.
    if (rate == 0) rate = 100;
  }
  return rate;
}

// Names of user and group ids, remembered: the files are read once per id.
struct idname {
  unsigned id;
  char name[64];   // empty: unknown
};
// Ids without a name are remembered too, with an empty text, so a failed search is not repeated.
const char *lookup(idname *cache, int *n, unsigned id, bool group) {
  for (int i = 0; i < *n; ++i)
    if (cache[i].id == id) return cache[i].name;
  const char *name = 0;
  if (group) {
    if (struct group *g = getgrgid((gid_t)id)) name = g->gr_name;
  } else if (struct passwd *pw = getpwuid((uid_t)id)) {
    name = pw->pw_name;
  }
  idname e{id, ""};
  if (name && strlen(name) < sizeof e.name) strcpy(e.name, name);
  if (*n < 64) {
    cache[(*n)++] = e;
    return cache[*n - 1].name;
  }
  // With the cache full, the result lasts only until the next such lookup; id_text copies it at
  // once.
  static idname spare;
  spare = e;
  return spare.name;
}

// A name too long for the column gives way to the number, since a cut name could be mistaken for
// another. Users and groups have separate caches because the same number can stand for both.
void id_text(char *b, size_t size, unsigned id, bool group, int width) {
  static idname users[64], groups[64];
  static int nusers, ngroups;
  const char *name = group ? lookup(groups, &ngroups, id, true) : lookup(users, &nusers, id, false);
  if (*name && (int)strlen(name) <= width && strlen(name) < size)
    strcpy(b, name);
  else
    put_unsigned(b, id);
}

// User plus system time, added without signed overflow.
unsigned long cpu_ticks(const proc_record *p) { return (unsigned long)p->utime + (unsigned long)p->stime; }

// Bytes as KB rounded up, in 64 bits (a negative size from a debug file
// rounds toward zero).
i64 kb(i64 bytes) { return bytes < 0 ? bytes / 1024 : (i64)(((unsigned long long)bytes + 1023) / 1024); }

// The text of one field of a record.
const char *value(const fmt_column &c, const proc_record *p, char *b, size_t size) {
  // The result points either into the record or into b, so it must be used before the next call or
  // the next record.
  switch (c.field) {
    case F_ARGS: return show_comm ? p->comm : p->args;
    case F_COMM: return p->comm;
    case F_TTY: return p->tty;
    case F_WCHAN: return p->wchan;
    case F_VSZ: put_signed(b, kb(p->vsz)); break;
    case F_RSS: put_signed(b, kb(p->rss)); break;
    case F_PCPU:
      if (p->pcpu == -1) return "-";
      put_signed(b, p->pcpu);
      break;
    case F_GROUP: id_text(b, size, p->egid, true, c.width); break;
    case F_RGROUP: id_text(b, size, p->rgid, true, c.width); break;
    case F_USER: id_text(b, size, p->euid, false, c.width); break;
    case F_RUSER: id_text(b, size, p->ruid, false, c.width); break;
    case F_NICE: put_signed(b, p->nice); break;
    case F_PRI: put_signed(b, p->pri); break;
    case F_PID: put_unsigned(b, (unsigned)p->pid); break;
    case F_PPID: put_unsigned(b, (unsigned)p->ppid); break;
    case F_PGID: put_unsigned(b, (unsigned)p->pgid); break;
    case F_SID: put_unsigned(b, (unsigned)p->sid); break;
    case F_RUID: put_unsigned(b, p->ruid); break;
    case F_UID: put_unsigned(b, p->euid); break;
    case F_RGID: put_unsigned(b, p->rgid); break;
    case F_GID: put_unsigned(b, p->egid); break;
    // A start later than now shows as zero rather than wrapping to a huge time.
    case F_ETIME: long_time(b, p->start > now ? 0 : (unsigned long)now - (unsigned long)p->start); break;
    case F_TIME: long_time(b, cpu_ticks(p) / tick_rate()); break;
    case F_ATIME: short_time(b, cpu_ticks(p) / tick_rate()); break;
    case F_STIME: {
      time_t t = p->start;
      struct tm *tm = localtime(&t);
      if (!tm) return "";
      // Up to and including 86400 seconds of age the time of day is shown, beyond that the month
      // and day.
      strftime(b, size, (long long)now - p->start < 86401 ? "%T" : "%h %d", tm);
      break;
    }
    case F_ADDR: put_hex(b, p->addr, 1); break;
    case F_FLAGS: {
      unsigned v = p->flags;
      // Keeps the low digits that fit: at width 2 the mask is 0xff and 0x1234 prints as "34". From
      // width 8 on the shift would reach the size of the type, and there is nothing to cut.
      if (c.width < 8) v &= (1u << (4 * c.width)) - 1;
      put_hex(b, v, 1);
      break;
    }
    case F_STATE: {
      // A zero state means the source gave its own text. Otherwise the letters add up in this
      // order: 37 (1 + 4 + 32) gives "RWS", or "OWS" for own_pid.
      if (!p->state) return p->statetext;
      int n = 0;
      if (p->state & 1) b[n++] = p->pid == own_pid ? 'O' : 'R';
      if (p->state & 4) b[n++] = 'W';
      if (p->state & 32) b[n++] = 'S';
      if (p->state & 8) b[n++] = 'T';
      if (p->state & 16) b[n++] = 'Z';
      b[n] = 0;
      break;
    }
    // The cast to unsigned keeps a negative id at 8 digits where long is wider than int.
    case F_XPID: put_hex(b, (unsigned)p->pid, 8); break;
    case F_XPPID: put_hex(b, (unsigned)p->ppid, 8); break;
    case F_XPGID: put_hex(b, (unsigned)p->pgid, 8); break;
    case F_XSID: put_hex(b, (unsigned)p->sid, 8); break;
  }
  return b;
}

}  // namespace

// Prints no line at all when every header is empty, as with "pid="; a single nonempty one brings
// the line back, with blanks for the others.
void print_header() {
  bool any = false;
  for (int i = 0; i < ncolumns; ++i)
    if (columns[i].header[0]) any = true;
  if (!any) return;
  for (int i = 0; i < ncolumns; ++i) {
    if (i) put_blank();
    put_text(columns[i], columns[i].header, i == ncolumns - 1);
  }
  end_line();
}

void print_record(const proc_record *p) {
  // Shared by all columns, which works because put_text copies each text into the line before
  // value writes the next.
  char b[96];
  for (int i = 0; i < ncolumns; ++i) {
    if (i) put_blank();
    put_text(columns[i], value(columns[i], p, b, sizeof b), i == ncolumns - 1);
  }
  end_line();
}
