// The run loop: BEGIN, the records of the input operands, END and exit;
// record readers, field splitters and field access.
#include <oxl/engine.h>
#include <ctype.h>
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <zeb/misc.h>
#include <zeb/msg.h>
#include <zeb/regex.h>

// $0: the record buffer, or the line itself inside the input stream's buffer
// (its newline overwritten with the NUL) when it could be left there.
static char record_store[RECSIZE + 1];
char *record = record_store;
size_t record_len;
int fields_split;
int nfields;
char *field_ptr[MAXFIELDS + 1];
size_t field_len[MAXFIELDS + 1];
static char *field_buf;  // RECSIZE + 2 bytes
// The field buffer holds a copy of the record as read, not split yet.
static int fieldbuf_holds_record;
FILE *main_input;
int pending_exit;
int next_pending;
static int argv_index = 1;
static int operand_seen;
static int stdin_main_at_exit;

// ---- readers

enum { READ_LINE, READ_CHAR, READ_PARA };
static int reader = READ_LINE;
static int sep_char = '\n';

void rs_changed() {
  const char *s = v_RS->str;
  if (v_RS->len == 0) reader = READ_PARA;
  else if (s[0] == '\n') reader = READ_LINE;
  else {
    reader = READ_CHAR;
    sep_char = (unsigned char)s[0];
  }
}

// Input streams are read in binary mode, and the engine gives their bytes
// as text mode would: CR LF is LF, a lone CR stays, ^Z bytes are dropped.
// Records are copied out of the stream's buffer a run at a time: the bytes
// that getc would hand out without its slow path (fp->cnt of them at
// fp->ptr) are scanned a word at a time; the slow path (refills, pushed-back
// bytes) gives one byte at a time, as getc does.

enum { CTRLZ = 0x1A };

// The scans below take sixteen bytes at a time when SSE2 serves.
static int wide = -1;
static inline bool wide_scans() {
  if (__builtin_expect(wide < 0, 0)) wide = m_has_sse2();
  return wide;
}

typedef char v16 __attribute__((vector_size(16)));

__attribute__((target("sse2"), always_inline)) static inline unsigned bytes_equal(v16 v, unsigned char c) {
  const char ch = (char)c;
  return (unsigned)__builtin_ia32_pmovmskb128(v == v16{ch, ch, ch, ch, ch, ch, ch, ch, ch, ch, ch, ch, ch, ch, ch, ch});
}

// The sum of a block's sixteen bytes.
__attribute__((target("sse2"), always_inline)) static inline unsigned byte_sum(v16 v) {
  typedef unsigned v4su __attribute__((vector_size(16)));
  v4su sums = (v4su)__builtin_ia32_psadbw128(v, v16{});
  return sums[0] + sums[2];
}

// The number of bits set in a block's 16-bit mask (no call into libgcc).
static inline unsigned bits16(unsigned m) {
  m -= (m >> 1) & 0x5555;
  m = (m & 0x3333) + ((m >> 2) & 0x3333);
  m = (m + (m >> 4)) & 0x0F0F;
  return (m + (m >> 8)) & 0x1F;
}

void input_binary(FILE *fp) { m_binmode(fp, 1); }

// The next byte as text mode gives it.
static int text_getc(FILE *fp) {
  for (;;) {
    int c = getc(fp);
    if (c == CTRLZ) continue;
    if (c != '\r') return c;
    int d = getc(fp);
    if (d == '\n') return '\n';
    if (d != EOF) ungetc(d, fp);
    return '\r';
  }
}

static inline bool special_byte(unsigned b, unsigned sep) {
  return b == sep || b == 0 || b == '\r' || b == CTRLZ;
}

// Copies src to dst (and to dup when given) up to the first sep, NUL, CR or
// ^Z (not copied), at most n bytes; returns the count. Words go whole while
// none of their bytes is below 0x1B (which those three are) or sep (a word
// holds byte b when the word XORed with b repeated has a zero byte).
template <bool Dup>
static size_t copy_until(char *dst, char *dup, const unsigned char *src, size_t n, unsigned sep) {
  typedef unsigned word __attribute__((__may_alias__));
  const unsigned pat = sep < 0x1B ? 0 : sep * 0x01010101u;
  size_t i = 0;
  for (;;) {
    for (; i + 4 <= n; i += 4) {
      unsigned w = *(const word *)(src + i), a = w ^ pat;
      unsigned hit = (w - 0x1B1B1B1Bu) & ~w & 0x80808080u;
      if (pat) hit |= (a - 0x01010101u) & ~a & 0x80808080u;
      if (hit) break;
      *(word *)(dst + i) = w;
      if (Dup) *(word *)(dup + i) = w;
    }
    // the word that stopped the scan, byte by byte
    size_t stop = i + 4 < n ? i + 4 : n;
    for (; i < stop; ++i) {
      unsigned b = src[i];
      if (special_byte(b, sep)) return i;
      dst[i] = (char)b;
      if (Dup) dup[i] = (char)b;
    }
    if (i >= n) return i;
  }
}

// Bytes up to sep (consumed, not stored) into buf, and into dup when it is
// given, at most max of them. Returns the count, or -1 when max bytes came
// without sep (sep not read); *eof tells that the stream ended (or failed)
// first. A NUL byte ends the program with 3392 when nul_binary is set.
static long read_run(char *buf, char *dup, size_t max, FILE *fp, int sep, int nul_binary,
                     int *eof) {
  size_t n = 0;
  *eof = 0;
  auto put = [&](int c) {
    if (dup) dup[n] = (char)c;
    buf[n++] = (char)c;
  };
  for (;;) {
    if (fp->cnt > 0) {
      unsigned char *p = fp->ptr;
      size_t k = (size_t)fp->cnt;
      if (k > max - n) k = max - n;
      size_t c = dup ? copy_until<true>(buf + n, dup + n, p, k, (unsigned)sep)
                     : copy_until<false>(buf + n, nullptr, p, k, (unsigned)sep);
      n += c;
      if (c == k) {
        fp->ptr = p + c;
        fp->cnt -= (int)c;
        if (n == max) return -1;
        continue;
      }
      // a separator, NUL, CR or ^Z, with n < max
      unsigned b = p[c];
      fp->ptr = p + c + 1;
      fp->cnt -= (int)(c + 1);
      if (b == CTRLZ) continue;
      if (b == '\r') {
        // CR LF is LF; the byte after a lone CR is read again
        if (fp->cnt > 0) {
          if (*fp->ptr == '\n') {
            ++fp->ptr;
            --fp->cnt;
            b = '\n';
          }
        } else {
          int d = getc(fp);
          if (d == '\n') b = '\n';
          else if (d != EOF) ungetc(d, fp);
        }
      }
      if (b == (unsigned)sep) return (long)n;
      if (b == 0 && nul_binary) fatal("3392##file is binary");
      put((int)b);
      continue;
    }
    if (n == max) return -1;
    int c = text_getc(fp);
    if (c == EOF) {
      *eof = 1;
      return (long)n;
    }
    if (c == sep) return (long)n;
    if (c == 0 && nul_binary) fatal("3392##file is binary");
    put(c);
  }
}

// The first newline, NUL, CR or ^Z among the n bytes at src (n when none);
// words go whole while none of their bytes is below 0x1B. With Dup the
// bytes before it are copied to dup.
template <bool Dup>
static size_t scan_line(const unsigned char *src, size_t n, char *dup) {
  typedef unsigned word __attribute__((__may_alias__));
  size_t i = 0;
  for (;;) {
    for (; i + 4 <= n; i += 4) {
      unsigned w = *(const word *)(src + i);
      if (Dup) *(word *)(dup + i) = w;
      // from the first byte below 0x1B (the lowest flagged) on, by bytes
      if (unsigned hit = (w - 0x1B1B1B1Bu) & ~w & 0x80808080u) {
        i += __builtin_ctz(hit) >> 3;
        break;
      }
    }
    size_t stop = i + 4 < n ? i + 4 : n;
    for (; i < stop; ++i) {
      unsigned b = src[i];
      if (special_byte(b, '\n')) return i;
      if (Dup) dup[i] = (char)b;
    }
    if (i >= n) return i;
  }
}

// The first newline, NUL, CR or ^Z among the n bytes at src (n when none),
// sixteen at a time.
__attribute__((target("sse2"))) static size_t scan_line_wide(const unsigned char *src, size_t n) {
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    v16 v;
    memcpy(&v, src + i, 16);
    unsigned m = bytes_equal(v, '\n') | bytes_equal(v, 0) | bytes_equal(v, '\r') | bytes_equal(v, CTRLZ);
    if (m) return i + __builtin_ctz(m);
  }
  for (; i < n; ++i)
    if (special_byte(src[i], '\n')) return i;
  return n;
}

// A line that lies whole in the stream's buffer with no byte to translate is
// left there: *line points at it and its newline becomes the NUL. Returns 0
// (nothing consumed) when the line needs the general reader.
static int line_in_place(FILE *fp, char *dup, char **line, size_t *len) {
  if (fp->cnt <= 0) return 0;
  unsigned char *p = fp->ptr;
  size_t k = (size_t)fp->cnt;
  if (k > RECSIZE - 1) k = RECSIZE - 1;
  size_t c;
  if (wide_scans()) {
    c = scan_line_wide(p, k);
    if (dup) memcpy(dup, p, c);
  } else {
    c = dup ? scan_line<true>(p, k, dup) : scan_line<false>(p, k, nullptr);
  }
  if (c >= k || p[c] != '\n' || c > RECSIZE - 2) return 0;
  p[c] = 0;
  if (dup) dup[c] = 0;
  fp->ptr = p + c + 1;
  fp->cnt -= (int)(c + 1);
  *line = (char *)p;
  *len = c;
  return 1;
}

// Field starts in the whole words from p on while no byte is below blank
// (a field begins at each byte above blank after a blank): *n counts them,
// *prev carries the flag of the byte before (bit 7). Returns where it
// stopped. Apart from the record reader, so that its values stay in
// registers.
__attribute__((noinline)) static const unsigned char *count_words(const unsigned char *p,
                                                                  const unsigned char *end,
                                                                  unsigned long *np,
                                                                  unsigned *prevp) {
  typedef unsigned word __attribute__((__may_alias__));
  unsigned long n = *np;
  unsigned prev = *prevp;
  for (; end - p >= 4; p += 4) {
    unsigned w = *(const word *)p;
    if ((w - 0x20202020u) & ~w & 0x80808080u) break;  // a byte below blank
    // the bytes other than blank, bit 7 of each
    unsigned x = w ^ 0x20202020u;
    unsigned above = (((x & 0x7F7F7F7Fu) + 0x7F7F7F7Fu) | x) & 0x80808080u;
    unsigned starts = above & ~((above << 8) | prev);
    n += ((starts >> 7) * 0x01010101u) >> 24;
    prev = above >> 24;
  }
  *np = n;
  *prevp = prev;
  return p;
}

// line_in_place for a program that needs only NF, under the blank
// splitter: one pass finds the line's end and counts its fields (a field
// begins at each byte other than blank, tab or newline after one that is).
static int line_in_place_nf(FILE *fp, char **line, size_t *len, long *nf) {
  if (fp->cnt <= 0) return 0;
  unsigned char *p = fp->ptr;
  size_t k = (size_t)fp->cnt;
  if (k > RECSIZE - 1) k = RECSIZE - 1;
  unsigned long n = 0;
  unsigned prev = 0;  // the flag of the byte before, at bit 7
  const unsigned char *q = p, *end = p + k;
  for (;;) {
    q = count_words(q, end, &n, &prev);
    const unsigned char *stop = end - q > 4 ? q + 4 : end;
    for (; q < stop; ++q) {
      unsigned b = *q;
      if (b == '\n') {
        size_t i = (size_t)(q - p);
        if (i > RECSIZE - 2) return 0;
        p[i] = 0;
        fp->ptr = p + i + 1;
        fp->cnt -= (int)(i + 1);
        *line = (char *)p;
        *len = i;
        *nf = (long)n;
        return 1;
      }
      if (b == 0 || b == '\r' || b == CTRLZ) return 0;
      unsigned f = (b == ' ' || b == '\t') ? 0 : 0x80;
      n += (f & ~prev) >> 7;
      prev = f;
    }
    if (q >= end) return 0;
  }
}

// $0 no longer rests on fp's buffer, which is about to be refilled or freed.
void record_leave_stream(FILE *fp) {
  if (record == record_store || !fp->base) return;
  if (record < (char *)fp->base || record >= (char *)fp->end) return;
  detach_buffer_refs();
  memmove(record_store, record, record_len + 1);
  record = record_store;
}

// 1 record, 0 end of stream, -1 read error
static int read_line(char *buf, char *dup, size_t *len, FILE *fp) {
  int eof;
  // a line and its newline fit in RECSIZE - 1 bytes
  long n = read_run(buf, dup, RECSIZE - 2, fp, '\n', 1, &eof);
  if (n < 0) {
    n = RECSIZE - 2;
    int c = text_getc(fp);
    if (c == 0) fatal("3392##file is binary");
    if (c != '\n' && c != EOF) fatal("3393##line too long: limit %d", RECSIZE);
    eof = c == EOF;
  }
  if (eof && ferror(fp)) fatal_sys("3926##error reading file");
  if (n == 0 && eof) return 0;
  buf[n] = 0;
  if (dup) dup[n] = 0;
  *len = (size_t)n;
  return 1;
}

static int read_char_sep(char *buf, size_t *len, FILE *fp) {
  int eof;
  long n = read_run(buf, nullptr, RECSIZE - 1, fp, sep_char, 0, &eof);
  if (n < 0) n = RECSIZE - 1;  // a longer record goes on as the next one
  if (eof && n == 0) return ferror(fp) ? -1 : 0;
  buf[n] = 0;
  *len = (size_t)n;
  return 1;
}

static int read_para(char *buf, size_t *len, FILE *fp) {
  int c;
  while ((c = text_getc(fp)) == '\n') {
  }
  size_t n = 0;
  while (c != EOF) {
    if (c == '\n') {
      int d = text_getc(fp);
      if (d == '\n' || d == EOF) break;
      buf[n++] = '\n';
      if (n >= RECSIZE - 1) {
        ungetc(d, fp);
        break;
      }
      c = d;
      continue;
    }
    buf[n++] = (char)c;
    if (n >= RECSIZE - 1) break;
    c = text_getc(fp);
  }
  if (n && buf[n - 1] == '\n') --n;
  if (n == 0 && c == EOF) return ferror(fp) ? -1 : 0;
  buf[n] = 0;
  *len = n;
  return 1;
}

// ---- splitters

enum { SPLIT_BLANK, SPLIT_CHAR, SPLIT_REGEX };
static int splitter = SPLIT_BLANK;
static int split_char = ' ';
static regex_t *split_re;

void fs_changed() {
  // fields asked for already came by the old FS: so do the others
  finish_partial_split();
  if (split_re) {
    regfree(split_re);
    free(split_re);
    split_re = nullptr;
  }
  const char *s = v_FS->str;
  size_t n = v_FS->len;
  if (n >= 2) {
    regex_t *re = (regex_t *)xalloc(sizeof *re);
    int rc = regcomp(re, s, REG_EXTENDED);
    if (rc) {
      char buf[256];
      regerror(rc, re, buf, sizeof buf);
      free(re);
      splitter = SPLIT_BLANK;
      fatal("3932##syntax error \"%s\" in /%S/", buf, s);
    }
    split_re = re;
    splitter = SPLIT_REGEX;
  } else if (n == 1 && s[0] == ' ') {
    splitter = SPLIT_BLANK;
  } else {
    splitter = SPLIT_CHAR;
    split_char = n ? (unsigned char)s[0] : -1;
  }
}

// The first c in [p, end), or NULL; fields are short, so the search runs
// inline, a word at a time (a word holds c when the word XORed with c
// repeated has a zero byte).
static inline const char *find_byte(const char *p, const char *end, unsigned char c) {
  typedef unsigned word __attribute__((__may_alias__));
  const unsigned pat = c * 0x01010101u;
  for (; end - p >= 4; p += 4) {
    unsigned w = *(const word *)p ^ pat;
    // the lowest byte flagged is the first that is c (a false flag can
    // only follow a true one)
    if (unsigned hit = (w - 0x01010101u) & ~w & 0x80808080u) return p + (__builtin_ctz(hit) >> 3);
  }
  for (; p < end; ++p)
    if ((unsigned char)*p == c) return p;
  return nullptr;
}

// The fields of a text one at a time, by a splitter's rules. The text ends
// with a NUL byte at its length; the cursor never looks back, so the caller
// may end each field in place (the byte after it is its separator).
struct FieldCursor {
  int mode, ch;
  regex_t *re;
  const char *p, *end;  // blank, char: where the next field may begin; regex: the next search
  const char *field;    // regex: the current field's start
  int flags;            // regex: REG_NOTBOL once past the text's start
  bool done, trailing;  // trailing: a separator ended the text, an empty field follows

  void init(const char *text, size_t len, int m, int c, regex_t *r) {
    if (m < 0) {
      m = splitter;
      c = split_char;
      r = split_re;
    }
    mode = m;
    ch = c;
    re = r;
    p = field = text;
    end = text + len;
    flags = 0;
    trailing = false;
    // an empty text has no fields (the blank splitter finds none by itself)
    done = len == 0 && mode != SPLIT_BLANK;
  }

  // The next field by splitter M (the cursor's mode).
  template <int M>
  __attribute__((always_inline)) inline bool next_by(const char **fs, size_t *fl) {
    if (done) return false;
    if (M == SPLIT_BLANK) {
      // The text ends with a NUL: it stops both scans, and only at the end
      // ends them (a NUL inside a record belongs to a field).
      static const struct Classes {
        unsigned char blank[256], stop[256];
        constexpr Classes() : blank(), stop() {
          blank[' '] = blank['\t'] = blank['\n'] = 1;
          stop[' '] = stop['\t'] = stop['\n'] = stop[0] = 1;
        }
      } cls;
      typedef unsigned word __attribute__((__may_alias__));
      const unsigned char *q = (const unsigned char *)p, *e = (const unsigned char *)end;
      while (cls.blank[*q]) ++q;
      if (q >= e) {
        done = true;
        return false;
      }
      const unsigned char *s = q;
      for (;;) {
        // four bytes at a time while none is below '!' (no blank, no NUL)
        while (e - q >= 4) {
          unsigned w = *(const word *)q;
          // from the first byte below '!' (the lowest flagged) on, by bytes
          if (unsigned hit = (w - 0x21212121u) & ~w & 0x80808080u) {
            q += __builtin_ctz(hit) >> 3;
            break;
          }
          q += 4;
        }
        while (!cls.stop[*q]) ++q;
        if (*q || q >= e) break;
        ++q;
      }
      *fs = (const char *)s;
      *fl = (size_t)(q - s);
      p = (const char *)(q < e ? q + 1 : q);  // past the blank that ended it
      return true;
    }
    if (M == SPLIT_CHAR) {
      if (ch < 0) {
        // empty FS: every character is a field
        if (p >= end) {
          done = true;
          return false;
        }
        *fs = p++;
        *fl = 1;
        return true;
      }
      const char *q = find_byte(p, end, (unsigned char)ch);
      *fs = p;
      if (!q) {
        *fl = (size_t)(end - p);
        done = true;
      } else {
        *fl = (size_t)(q - p);
        p = q + 1;
      }
      return true;
    }
    if (trailing) {
      *fs = end;
      *fl = 0;
      done = true;
      return true;
    }
    regmatch_t m[10];
    for (;;) {
      int rc = p <= end ? regexec(re, p, 10, m, flags) : 1;
      if (rc == 1) break;
      if (rc != 0) {
        char buf[256];
        regerror(rc, re, buf, sizeof buf);
        fatal("3927##error splitting record: %s", buf);
      }
      const char *ms = p + m[0].rm_so, *me = p + m[0].rm_eo;
      flags = REG_NOTBOL;
      if (me == ms) {
        // an empty match separates nothing: search again one further on
        if (ms >= end) break;
        p = ms + 1;
        continue;
      }
      *fs = field;
      *fl = (size_t)(ms - field);
      field = p = me;
      trailing = me >= end;  // a trailing separator gives one empty last field
      return true;
    }
    // no further separator: the field runs to the end
    *fs = field;
    *fl = (size_t)(end - field);
    done = true;
    return true;
  }

  // The one-character splitter's fields while sixteen bytes are left: the
  // separators of a block are found at once and handed out one by one; the
  // rest (and a field longer than a block) the plain way.
  template <class F>
  __attribute__((target("sse2"))) void each_char_wide(F &f) {
    const char *s = nullptr;
    size_t k = 0;
    while (!done) {
      if (end - p < 16) {
        while (next_by<SPLIT_CHAR>(&s, &k))
          if (!f(s, k)) return;
        return;
      }
      v16 v;
      memcpy(&v, p, 16);
      unsigned m = bytes_equal(v, (unsigned char)ch);
      if (!m) {
        if (!next_by<SPLIT_CHAR>(&s, &k) || !f(s, k)) return;
        continue;
      }
      const char *base = p;
      for (; m; m &= m - 1) {
        const char *q = base + __builtin_ctz(m);
        s = p;
        k = (size_t)(q - p);
        p = q + 1;
        if (!f(s, k)) return;
      }
    }
  }

  // Runs f(field, length) on each field while it returns true.
  template <class F>
  void each(F f) {
    const char *s;
    size_t k;
    switch (mode) {
      case SPLIT_BLANK:
        while (next_by<SPLIT_BLANK>(&s, &k))
          if (!f(s, k)) return;
        break;
      case SPLIT_CHAR:
        if (ch >= 0 && wide_scans()) {
          each_char_wide(f);
          break;
        }
        while (next_by<SPLIT_CHAR>(&s, &k))
          if (!f(s, k)) return;
        break;
      default:
        while (next_by<SPLIT_REGEX>(&s, &k))
          if (!f(s, k)) return;
        break;
    }
  }
};

// Splits text into fields, handing each to store (number from 1); returns
// the count. mode -1: the splitter of FS; else mode, ch and re choose one.
template <class Store>
static int split_with(const char *text, size_t len, int mode, int ch, regex_t *re, Store store) {
  FieldCursor c;
  c.init(text, len, mode, ch, re);
  int n = 0;
  c.each([&](const char *s, size_t k) { return !store(++n, s, k); });
  return n;
}

int split_text_mode(const char *text, size_t len, int mode, int ch, regex_t *re,
                    int (*store)(int n, const char *s, size_t len, void *), void *ctx) {
  return split_with(text, len, mode, ch, re,
                    [&](int n, const char *s, size_t k) { return store(n, s, k, ctx); });
}

static size_t fbuf_used;

static int store_field(int n, const char *s, size_t len, void *) {
  if (n > MAXFIELDS) fatal("52##Too many fields (LIMIT: %d)", MAXFIELDS);
  char *d = field_buf + fbuf_used;
  memcpy(d, s, len);
  d[len] = 0;
  field_ptr[n] = d;
  field_len[n] = len;
  fbuf_used += len + 1;
  return 0;
}

static void set_nf(long n) {
  if ((v_NF->flags & (FINT | FSTR | FREAL)) == FINT) v_NF->ival = n;
  else {
    scratch_int->ival = n;
    assign_cell(v_NF, scratch_int);
  }
}

// The record's fields are split as far as they are asked for: the cursor
// goes on over the copy of the record in the field buffer, each field ended
// in place. Once the record is exhausted, NF is set.
static FieldCursor rec_cursor;
static int split_active;  // the cursor holds this record's split

static void fields_done() {
  fields_split = 1;
  split_active = 0;
  set_nf(nfields);
}

// Splits the record up to field want (or to its end).
static void split_to(long want) {
  if (!split_active) {
    if (!field_buf) field_buf = (char *)xalloc(RECSIZE + 2);
    nfields = 0;
    if (splitter == SPLIT_CHAR && split_char < 0) {
      // every character a field: each is copied apart, at once
      fbuf_used = 0;
      nfields = split_text_mode(record, record_len, -1, 0, nullptr, store_field, nullptr);
      fieldbuf_holds_record = 0;
      fields_done();
      return;
    }
    if (!fieldbuf_holds_record) memcpy(field_buf, record, record_len + 1);
    fieldbuf_holds_record = 0;
    fbuf_used = record_len + 1;
    rec_cursor.init(field_buf, record_len, -1, 0, nullptr);
    split_active = 1;
  }
  if (nfields >= want) return;
  rec_cursor.each([&](const char *s, size_t k) {
    if (nfields == MAXFIELDS) fatal("52##Too many fields (LIMIT: %d)", MAXFIELDS);
    ++nfields;
    field_ptr[nfields] = (char *)s;
    field_len[nfields] = k;
    ((char *)s)[k] = 0;
    return nfields < want;
  });
  if (rec_cursor.done) fields_done();
}

void split_record() {
  if (!fields_split) split_to(LONG_MAX);
}

// A new record: nothing of it is split yet.
static inline void fields_unsplit() {
  fields_split = 0;
  split_active = 0;
  nfields = 0;
}

void finish_partial_split() {
  if (split_active) split_record();
}

// The blank splitter's field count of the n bytes at q, sixteen at a time:
// the blocks are read whole from aligned addresses (an aligned block never
// crosses a page), the bytes around the text left out.
__attribute__((target("sse2"))) static unsigned long count_blank_fields_wide(const unsigned char *q,
                                                                           size_t n) {
  const unsigned char *b = (const unsigned char *)((uintptr_t)q & ~(uintptr_t)15), *end = q + n;
  unsigned long c = 0;
  unsigned carry = 0;  // whether the byte before the block is a field's
  for (; b < end; b += 16) {
    v16 v = *(const v16 *)b;
    unsigned w = ~(bytes_equal(v, ' ') | bytes_equal(v, '\t') | bytes_equal(v, '\n')) & 0xFFFF;
    if (b < q) w &= ~0u << (q - b);
    if (end - b < 16) w &= (1u << (end - b)) - 1;
    c += bits16(w & ~((w << 1) | carry));
    carry = (w >> 15) & 1;
  }
  return c;
}

// NF of the record without splitting it: for a program that names no field,
// whose fields are never read (the record stays unsplit; a later split
// gives the same count).
static void count_fields() {
  long n = 0;
  if (splitter == SPLIT_BLANK && wide_scans()) {
    n = (long)count_blank_fields_wide((const unsigned char *)record, record_len);
  } else if (splitter == SPLIT_BLANK) {
    // a field begins at each byte other than blank, tab or newline after one
    // that is; whole words by count_words while every byte is a blank or
    // above it
    const unsigned char *q = (const unsigned char *)record, *end = q + record_len;
    unsigned long c = 0;
    unsigned prev = 0;  // the flag of the byte before, at bit 7
    for (;;) {
      q = count_words(q, end, &c, &prev);
      const unsigned char *stop = end - q > 4 ? q + 4 : end;
      for (; q < stop; ++q) {
        unsigned b = *q;
        unsigned f = (b == ' ' || b == '\t' || b == '\n') ? 0 : 0x80;
        c += (f & ~prev) >> 7;
        prev = f;
      }
      if (q >= end) break;
    }
    n = (long)c;
  } else {
    n = split_with(record, record_len, -1, 0, nullptr, [](int, const char *, size_t) { return 0; });
  }
  if (n > MAXFIELDS) fatal("52##Too many fields (LIMIT: %d)", MAXFIELDS);
  set_nf(n);
}

Cell *get_field(long n) {
  Cell *c = alloc_cell(CONST, 0);
  if (n == 0) {
    c->str = record;
    c->len = (unsigned)record_len;
  } else {
    if (!fields_split && n > nfields) split_to(n);
    if (n < 0 || n > nfields) {
      c->str = uninit_text;
      c->len = 0;
      c->flags = FSTR;
      return c;
    }
    c->str = field_ptr[n];
    c->len = (unsigned)field_len[n];
  }
  c->flags = (uint16_t)(classify_number(c) | FBUFREF);
  return c;
}

void set_record(const char *text, size_t len) {
  if (len > RECSIZE) fatal("53##Record too long (LIMIT: %d bytes)", RECSIZE);
  fieldbuf_holds_record = 0;
  detach_buffer_refs();
  memmove(record_store, text, len);
  record = record_store;
  record[len] = 0;
  record_len = len;
  fields_unsplit();
  // a program that names no field sees only NF of the new record, and one
  // that names neither NF nor SYMTAB does not see even that
  if (lex_fields_used) split_record();
  else if (lex_eager_split || lex_symtab_used) count_fields();
}

void set_field(long n, Cell *value) {
  char *s = cell_string(value);
  size_t len = cell_strlen(value, s);
  if (n == 0) {
    set_record(s, len);
    return;
  }
  if (n < 0) fatal("6100##invalid field number %ld in assignment", n);
  if (n > MAXFIELDS) fatal("52##Too many fields (LIMIT: %d)", MAXFIELDS);
  // the value may point into the buffers about to change
  char local[256];
  char *copy = len < sizeof local ? local : (char *)xalloc(len + 1);
  memcpy(copy, s, len);
  copy[len] = 0;
  detach_buffer_refs();
  if (!fields_split) split_record();
  if (n <= nfields && len <= field_len[n] && len > 0) {
    memcpy(field_ptr[n], copy, len + 1);
    field_len[n] = len;
  } else {
    while (nfields < n) {
      ++nfields;
      field_ptr[nfields] = uninit_text;
      field_len[nfields] = 0;
    }
    char *nb = (char *)xalloc(RECSIZE + 2);
    size_t used = 0;
    for (int i = 1; i <= nfields; ++i) {
      const char *f = i == n ? copy : field_ptr[i];
      size_t fl = i == n ? len : field_len[i];
      if (used + fl + 1 > RECSIZE) {
        free(nb);
        if (copy != local) free(copy);
        fatal("53##Record too long (LIMIT: %d bytes)", RECSIZE);
      }
      memcpy(nb + used, f, fl);
      nb[used + fl] = 0;
      field_ptr[i] = nb + used;
      field_len[i] = fl;
      used += fl + 1;
    }
    defer_free_buffer(field_buf);
    field_buf = nb;
    fbuf_used = used;
  }
  if (copy != local) free(copy);
  // rebuild $0
  record = record_store;
  const char *ofs = cell_string(v_OFS);
  size_t ol = cell_strlen(v_OFS, ofs);
  size_t r = 0;
  for (int i = 1; i <= nfields; ++i) {
    if (i > 1) {
      if (r + ol > RECSIZE) fatal("53##Record too long (LIMIT: %d bytes)", RECSIZE);
      memcpy(record + r, ofs, ol);
      r += ol;
    }
    if (r + field_len[i] > RECSIZE) fatal("53##Record too long (LIMIT: %d bytes)", RECSIZE);
    memcpy(record + r, field_ptr[i], field_len[i]);
    r += field_len[i];
  }
  record[r] = 0;
  record_len = r;
  set_nf(nfields);
}

// ---- input operands

static void count_up(Cell *var, Cell *node) {
  if ((var->flags & (FINT | FSTR | FREAL)) == FINT && var->ival != 0x7FFFFFFF) ++var->ival;
  else exprreduce(node);
}

static int valid_name(const char *s, size_t n) {
  if (n == 0 || !(isalpha((unsigned char)s[0]) || s[0] == '_')) return 0;
  for (size_t i = 1; i < n; ++i)
    if (!(isalnum((unsigned char)s[i]) || s[i] == '_')) return 0;
  return 1;
}

FILE *next_input_file() {
  for (;;) {
    long argc = exprint(v_ARGC);
    if (argv_index >= argc) break;
    char *k = int_to_string(argv_index++);
    size_t klen = strlen(k);
    char key[16];
    memcpy(key, k, klen + 1);
    Cell *e = array_element_find(v_ARGV, key, klen);
    if (!e) continue;
    char *arg = cell_string(e);
    size_t alen = cell_strlen(e, arg);
    if (alen == 0) continue;
    const char *eq = (const char *)memchr(arg, '=', alen);
    if (eq && valid_name(arg, (size_t)(eq - arg))) {
      char *name = xstrndup(arg, (size_t)(eq - arg));
      char *val = xstrdup(eq + 1);
      Cell *v = lookup_symbol(name, 0);
      size_t vl;
      char *u = unescape_arg_n(val, &vl);
      set_string(v, u, FALLOC | FCHECKNUM, vl);
      free(name);
      free(val);
      continue;
    }
    operand_seen = 1;
    FILE *fp;
    char *fname = xstrndup(arg, alen);
    if (strcmp(fname, "-") == 0) fp = stdin;
    else fp = fopen(fname, "r");
    if (!fp) {
      m_warn(m_strmsg("3##input file \"%s\""), fname);
      free(fname);
      pending_exit = 1;
      continue;
    }
    // large reads: fewer system calls for big inputs
    setvbuf(fp, nullptr, _IOFBF, 65536);
    input_binary(fp);
    set_string(v_FILENAME, fname, FTAKE, strlen(fname));
    if ((v_FNR->flags & (FINT | FSTR | FREAL)) == FINT) v_FNR->ival = 0;
    else exprreduce(node_fnr_zero);
    return fp;
  }
  if (!operand_seen) {
    operand_seen = 1;
    setvbuf(stdin, nullptr, _IOFBF, 65536);
    input_binary(stdin);
    set_string(v_FILENAME, "-", FALLOC, 1);
    if ((v_FNR->flags & (FINT | FSTR | FREAL)) == FINT) v_FNR->ival = 0;
    else exprreduce(node_fnr_zero);
    return stdin;
  }
  return nullptr;
}

// The program's items one by one: the next item of the list, which moves on.
static Cell *next_item(Cell *&list) {
  Cell *item = list;
  if (list->kind == LIST && (list->flags & FNONTOK)) {
    item = list->left;
    list = list->right;
  } else {
    list = nullptr;
  }
  return item;
}

// ---- records no rule can match

// A program whose every main rule is a bare /re/ pattern, each expression
// with a literal that all its matches hold: a record that holds none of the
// literals runs no rule. The whole lines of the main input's buffer before
// the first place where a literal stands are passed over at once, sixteen
// bytes at a time, and only counted (NR, FNR): nothing else of a record that
// runs no rule is seen. A line with a NUL or ^Z byte (which the readers
// reject or drop) or longer than the in-place reader takes stops the pass,
// as does a literal that may go past the buffer's end: the readers take it.
struct SkipLit {
  const unsigned char *text;
  unsigned len, key;
  int off2;  // a second byte of the literal, where it stands from the key's
};
enum { SKIP_LITS = 4 };
static SkipLit skip_lit[SKIP_LITS];
static int skip_nlit;  // 0: every record is read

static void plan_skip() {
  skip_nlit = 0;
  if (!wide_scans()) return;
  int n = 0;
  for (Cell *list = program_list; list;) {
    Cell *item = next_item(list);
    if (!item || item->kind != PACT) return;
    Cell *pat = item->left;
    if (!pat) return;
    if ((pat->kind == BEGIN || pat->kind == END) && !pat->left && !pat->right && (pat->flags & FNONTOK))
      continue;
    if (pat->kind != REGEX || !pat->re || n == SKIP_LITS) return;
    unsigned len, key;
    const char *lit = m_regmust(pat->re, &len, &key);
    if (!lit) return;
    // the byte at the other end from the least common one
    int second = key + 1 == len ? 0 : (int)len - 1;
    skip_lit[n++] = SkipLit{(const unsigned char *)lit, len, key, second - (int)key};
  }
  skip_nlit = n;
}

// How many of the n bytes at p are whole lines that can run no rule; *lines
// receives their count. p is where a line begins. A block with no NUL, ^Z
// or possible literal costs no branch the processor cannot foresee: its
// newlines are counted in per-byte counters summed every 255 blocks, and
// the end of its last line is kept with a conditional move.
__attribute__((target("sse2"))) static size_t skippable(const unsigned char *p, size_t n,
                                                       unsigned long *lines) {
  size_t last = 0;  // where the line after the last newline seen begins
  unsigned long count = 0;
  v16 counts = {};
  unsigned blocks = 0;  // blocks in counts
  const char nlc = '\n';
  const v16 vnl = {nlc, nlc, nlc, nlc, nlc, nlc, nlc, nlc, nlc, nlc, nlc, nlc, nlc, nlc, nlc, nlc};
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    v16 v;
    memcpy(&v, p + i, 16);
    const v16 enl = v == vnl;
    unsigned nl = (unsigned)__builtin_ia32_pmovmskb128(enl);
    // a line as long as the in-place reader refuses goes to the readers
    // (a block without a newline counts as if one ended it)
    if (i + __builtin_ctz(nl | 0x10000) - last > RECSIZE - 2) break;
    unsigned bad = bytes_equal(v, 0) | bytes_equal(v, CTRLZ);
    unsigned maybe = bad;
    for (int j = 0; j < skip_nlit; ++j) {
      const SkipLit &l = skip_lit[j];
      const char k = (char)l.text[l.key];
      v16 e = v == v16{k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k};
      // the places whose second byte is not the literal's are none
      long at = (long)i + l.off2;
      if (l.len > 1 && at >= 0 && (size_t)at + 16 <= n) {
        v16 w;
        memcpy(&w, p + at, 16);
        const char k2 = (char)l.text[l.key + l.off2];
        e &= w == v16{k2, k2, k2, k2, k2, k2, k2, k2, k2, k2, k2, k2, k2, k2, k2, k2};
      }
      maybe |= (unsigned)__builtin_ia32_pmovmskb128(e);
    }
    if (__builtin_expect(maybe != 0, 0)) {
      // the block's first byte whose line ends the pass, if any
      unsigned stop = bad ? __builtin_ctz(bad) : 16;
      for (int j = 0; j < skip_nlit; ++j) {
        const SkipLit &l = skip_lit[j];
        unsigned m = bytes_equal(v, l.text[l.key]) & ((1u << stop) - 1);
        for (; m; m &= m - 1) {
          unsigned b = __builtin_ctz(m);
          if (i + b < l.key) continue;  // it would begin before this line
          size_t a = i + b - l.key;
          // a literal standing whole holds no newline: it lies in b's line
          if (a + l.len > n || memcmp(p + a, l.text, l.len) == 0) {
            stop = b;
            break;
          }
        }
      }
      if (stop < 16) {
        nl &= (1u << stop) - 1;
        if (nl) {
          count += bits16(nl);
          last = i + 32 - __builtin_clz(nl);
        }
        break;
      }
    }
    last = nl ? i + 32 - __builtin_clz(nl) : last;
    counts -= enl;  // each newline's byte is -1
    if (++blocks == 255) {
      count += byte_sum(counts);
      counts = v16{};
      blocks = 0;
    }
  }
  count += byte_sum(counts);
  *lines = count;
  return last;
}

static void count_up_by(Cell *var, Cell *node, unsigned long n) {
  if ((var->flags & (FINT | FSTR | FREAL)) == FINT && var->ival >= 0 &&
      n <= (unsigned long)(0x7FFFFFFF - var->ival))
    var->ival += (long)n;
  else
    while (n--) count_up(var, node);
}

// Passes over the leading lines of the main input's buffer that can run no
// rule.
static void skip_unmatched() {
  FILE *fp = main_input;
  if (!fp || fp->cnt < 16) return;
  unsigned long lines;
  size_t k = skippable(fp->ptr, (size_t)fp->cnt, &lines);
  if (!k) return;
  fp->ptr += k;
  fp->cnt -= (int)k;
  count_up_by(v_NR, node_nr_incr, lines);
  count_up_by(v_FNR, node_fnr_incr, lines);
}

int get_record(char *buf, size_t *len, FILE *fp, int is_record) {
  int is_main = 0;
  if (!fp) {
    is_main = 1;
    if (!main_input) main_input = next_input_file();
    fp = main_input;
    if (!fp) return 0;
  } else if (fp == main_input) {
    is_main = 1;
  }
  // When the program splits records, the line goes to the field buffer as
  // well, which the splitter would copy it to.
  char *dup = nullptr;
  if (is_record) {
    buf = record_store;
    if (lex_fields_used && reader == READ_LINE) {
      if (!field_buf) field_buf = (char *)xalloc(RECSIZE + 2);
      dup = field_buf;
    }
  }
  // NF is all the program needs of a record's fields
  int count_only = lex_eager_split && !lex_fields_used;
  for (;;) {
    long counted = -1;
    // $0 keeps its value when no record comes: it moves only on success
    if (is_record) detach_buffer_refs();
    else record_leave_stream(fp);
    int rc;
    char *line = nullptr;
    switch (reader) {
      case READ_LINE:
        if (is_record && count_only && splitter == SPLIT_BLANK &&
            line_in_place_nf(fp, &line, len, &counted))
          rc = 1;
        else if (is_record && line_in_place(fp, dup, &line, len)) rc = 1;
        else rc = read_line(buf, dup, len, fp);
        break;
      case READ_CHAR: rc = read_char_sep(buf, len, fp); break;
      default: rc = read_para(buf, len, fp); break;
    }
    if (rc == 1) {
      if (is_main) {
        count_up(v_NR, node_nr_incr);
        count_up(v_FNR, node_fnr_incr);
      }
      if (is_record) {
        record = line ? line : record_store;
        record_len = *len;
        fields_unsplit();
        fieldbuf_holds_record = dup != nullptr;
        if (lex_eager_split) {
          if (lex_fields_used) split_record();
          else if (counted < 0) count_fields();
          else {
            if (counted > MAXFIELDS) fatal("52##Too many fields (LIMIT: %d)", MAXFIELDS);
            set_nf(counted);
          }
        }
      }
      return 1;
    }
    if (!is_main) return rc;
    if (rc < 0) fatal_sys("3926##error reading file");
    record_leave_stream(fp);
    if (fp != stdin) fclose(fp);
    main_input = nullptr;
    main_input = next_input_file();
    fp = main_input;
    if (!fp) return 0;
  }
}

// ---- phases

void fill_environ() {
  Cell *env = v_ENVIRON;
  if (env->kind != ARRAY) {
    env->kind = ARRAY;
    env->flags = 0;
    env->right = nullptr;
  }
  for (char **e = environ; e && *e; ++e) {
    const char *s = *e;
    const char *eq = strchr(s, '=');
    size_t nl = eq ? (size_t)(eq - s) : strlen(s);
    Cell *el = array_element(env, s, nl);
    const char *v = eq ? eq + 1 : "";
    set_string(el, v, FALLOC, strlen(v));
  }
}

static void run_pattern_actions(Cell *list) {
  if (phase == BEGIN || phase == END) {
    record = record_store;
    record[0] = 0;
    record_len = 0;
    fieldbuf_holds_record = 0;
  }
  while (list) {
    Cell *item = next_item(list);
    if (!item || item->kind != PACT) internal_tree_error("PACT");
    Cell *pat = item->left;
    int run = 0;
    if (phase == BEGIN || phase == END) {
      run = pat && pat->kind == phase && (pat->flags & FNONTOK) && !pat->left && !pat->right;
    } else if (!pat) {
      run = 1;
    } else if ((pat->kind == BEGIN || pat->kind == END) && !pat->left && !pat->right &&
               (pat->flags & FNONTOK)) {
      run = 0;
    } else if (pat->kind == LIST && (pat->flags & FNONTOK)) {
      current_node = pat;
      if (pat->flags & FRANGE) {
        run = 1;
        if (exprint(pat->right)) pat->flags &= ~FRANGE;
      } else if (exprint(pat->left)) {
        run = 1;
        if (!exprint(pat->right)) pat->flags |= FRANGE;
      }
    } else {
      // a leaf (an expression, a name, a constant) carries no line: the
      // rule's own node tells it
      bool leaf = pat->kind == REGEX || pat->kind == CONST || pat->kind == NAME || pat->kind == PARAM;
      current_node = leaf ? item : pat;
      run = exprint(pat) != 0;
    }
    if (run) {
      int code = execute(item->right);
      if (code) {
        next_pending = 0;
        release_all_temporaries();
        break;
      }
    }
    release_all_temporaries();
  }
}

void run_end_and_exit(int status) {
  pending_exit = status;
  if (phase != END) {
    stdin_main_at_exit = main_input == stdin;
    phase = END;
    main_input = stdin;
    forin_depth = 0;
    run_pattern_actions(program_list);
  }
  close_all_streams();
  // input read ahead but not used goes back to the file
  if (stdin_main_at_exit) {
    long pos = ftell(stdin);
    fflush(stdin);
    if (pos >= 0) lseek(fileno(stdin), pos, SEEK_SET);
  }
  if (fflush(stdout) == EOF || ferror(stdout)) {
    running = 1;
    fatal_sys("error on print");
  }
  exit(pending_exit);
}

void run_program() {
  running = 1;
  // Output to a file or a pipe in large writes (the default buffer is 1 KB).
  if (!isatty(fileno(stdout))) setvbuf(stdout, nullptr, _IOFBF, 65536);
  if (lex_environ_used) fill_environ();
  phase = BEGIN;
  run_pattern_actions(program_list);
  phase = 0;
  if (!items_need_input) run_end_and_exit(pending_exit);
  size_t len;
  plan_skip();
  for (;;) {
    if (skip_nlit && reader == READ_LINE) skip_unmatched();
    if (get_record(nullptr, &len, nullptr, 1) != 1) break;
    run_pattern_actions(program_list);
  }
  run_end_and_exit(pending_exit);
}
