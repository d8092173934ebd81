/*
 * Scans bytes a word at a time and moves text between descriptors and memory. The searches step to
 * a four-byte boundary, skip words without a match and settle the exact place byte by byte. blocks
 * fills one growing buffer through a reader, cuts it at the last newline and carries the
 * unfinished line over to the next read. A writer gathers output and sends it in drain, where the
 * first failure sticks, so callers can put freely and ask once at the end.
 */
#include <textio/textio.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <zeb/msg.h>

namespace textio {

namespace {
inline bool has_byte(unsigned w, unsigned pattern) {
  // A matching byte becomes 0 in x; subtracting 1 sets its top bit, and ~x lets that bit through.
  // With c = 0x0a a byte 0x0a gives 0, then 0xff, then 0x80. The result tells whether the word
  // holds a match, not where.
  unsigned x = w ^ pattern;
  return (x - 0x01010101u) & ~x & 0x80808080u;
}
}  // namespace

const char *find(const char *p, const char *e, unsigned char c) {
  while (p < e && ((unsigned long)p & 3)) {
    if ((unsigned char)*p == c) return p;
    ++p;
  }
  unsigned pattern = c * 0x01010101u;
  for (; e - p >= 8; p += 8) {
    const unsigned *w = (const unsigned *)p;
    if (has_byte(w[0], pattern) || has_byte(w[1], pattern)) break;
  }
  for (; e - p >= 4; p += 4)
    if (has_byte(*(const unsigned *)p, pattern)) break;
  for (; p < e; ++p)
    if ((unsigned char)*p == c) return p;
  return e;
}

const char *find_last(const char *p, const char *e, unsigned char c) {
  while (e > p && ((unsigned long)e & 3)) {
    --e;
    if ((unsigned char)*e == c) return e;
  }
  unsigned pattern = c * 0x01010101u;
  while (e - p >= 4) {
    if (has_byte(*(const unsigned *)(e - 4), pattern)) break;
    e -= 4;
  }
  while (e > p) {
    --e;
    if ((unsigned char)*e == c) return e;
  }
  return nullptr;
}

namespace {
// The first CR or ^Z in [p, e), or e.
const char *find_cr_sub(const char *p, const char *e) {
  while (p < e && ((unsigned long)p & 3)) {
    if (*p == '\r' || *p == 0x1a) return p;
    ++p;
  }
  for (; e - p >= 4; p += 4) {
    unsigned w = *(const unsigned *)p;
    if (has_byte(w, 0x0d0d0d0du) || has_byte(w, 0x1a1a1a1au)) break;
  }
  for (; p < e; ++p)
    if (*p == '\r' || *p == 0x1a) return p;
  return e;
}
}  // namespace

size_t reader::read(char *dst, size_t max) {
  for (;;) {
    size_t off = 0;
    // The held CR goes in front of the new bytes so that an LF arriving first can pair with it. It
    // takes one byte of dst, hence max of at least 2: a request for 0 bytes would look like the
    // end of the input.
    if (held_cr_) {
      dst[0] = '\r';
      off = 1;
      held_cr_ = false;
    }
    size_t want = max - off;
    if (want > 0x40000000u) want = 0x40000000u;
    int n = error_ ? 0 : ::read(fd_, dst + off, (unsigned)want);
    if (n < 0) {
      error_ = true;
      err_ = errno;
      n = 0;
    }
    if (n == 0) return off;   // a CR held at the end stays a CR
    char *e = dst + off + n;
    if (!text_) return (size_t)(e - dst);
    char *r = (char *)find_cr_sub(dst, e);
    char *q = r;
    for (; r < e; ++r) {
      char c = *r;
      if (c == 0x1a) continue;
      if (c == '\r') {
        // Input split as "a\r" and "\nb" comes out as "a" and then "\nb".
        if (r + 1 == e) {
          held_cr_ = true;
          break;
        }
        if (r[1] == '\n') {
          c = '\n';
          ++r;
        }
      }
      *q++ = c;
    }
    if (q > dst) return (size_t)(q - dst);
    // Only a held CR or ^Z bytes this time: read on.
  }
}

bool blocks(int fd, bool text, void (*fn)(char *p, char *e, void *ctx), void *ctx, int nomem) {
  // The buffer outlives the call and serves the next one, so fn must not call blocks itself.
  static char *buf;
  static size_t cap;
  reader in(fd, text);
  size_t len = 0;   // bytes held at buf
  bool eof = false;
  while (!eof || len) {
    size_t old = len;
    if (!eof) {
      if (cap - len < 65536 + 1) {
        size_t ncap = cap ? cap * 2 : 1048576;
        // A doubling that wraps round takes the same way out as a failed allocation.
        char *nb = ncap > cap ? (char *)realloc(buf, ncap) : nullptr;
        if (!nb) {
          m_warn(m_strmsg("745##Insufficient memory"));
          exit(nomem);
        }
        buf = nb;
        cap = ncap;
      }
      size_t k = in.read(buf + len, cap - len - 1);   // a byte stays free after the data
      len += k;
      if (k == 0) eof = true;
    }
    // The complete lines; at the end of the input, the rest too. What was
    // held before this read has no newline.
    const char *nl = find_last(buf + old, buf + len, '\n');
    // At the end of the input fn is called even when nothing is held, so it must accept p == e.
    char *end = eof ? buf + len : nl ? (char *)nl + 1 : nullptr;
    if (!end) continue;
    fn(buf, end, ctx);
    size_t rest = (size_t)(buf + len - end);
    memmove(buf, end, rest);
    len = rest;
  }
  // fn may have changed errno since the read failed.
  if (in.error()) errno = in.errnum();
  return !in.error();
}

writer::~writer() { flush(); }

void writer::drain() {
  const char *p = buf_;
  size_t left = n_;
  // Reset before writing: after a failure the bytes are dropped, and later puts still find room.
  n_ = 0;
  while (left && !failed_) {
    int k = write(fd_, p, (unsigned)left);
    if (k <= 0) {
      failed_ = true;
      err_ = errno;
      break;
    }
    p += k;
    left -= (size_t)k;
  }
}

void writer::newline() {
  if (sizeof buf_ - n_ < 2) drain();
  buf_[n_++] = '\r';
  buf_[n_++] = '\n';
}

void writer::put_plain(const char *s, size_t n) {
  if (n <= 64 && sizeof buf_ - n_ >= n) {
    // Short runs as a loop: the string instruction's start-up costs more.
    char *d = buf_ + n_;
    n_ += n;
    while (n >= 4) {
      unsigned w;
      __builtin_memcpy(&w, s, 4);
      __builtin_memcpy(d, &w, 4);
      d += 4;
      s += 4;
      n -= 4;
    }
    while (n--) *d++ = *s++;
    return;
  }
  while (n) {
    if (n_ == sizeof buf_) drain();
    size_t k = sizeof buf_ - n_;
    if (k > n) k = n;
    memcpy(buf_ + n_, s, k);
    n_ += k;
    s += k;
    n -= k;
  }
}

void writer::put(const char *s, size_t n) {
  const char *e = s + n;
  while (s < e) {
    const char *nl = crlf_ ? find(s, e, '\n') : e;
    put_plain(s, (size_t)(nl - s));
    s = nl;
    if (s < e) {   // at a newline
      newline();
      ++s;
    }
  }
}

bool writer::finish() {
  if (flush()) return true;
  errno = err_;
  m_warn(m_strmsg("4##write error on standard output"));
  return false;
}

bool writer::flush() {
  if (n_) drain();
  return !failed_;
}
}  // namespace textio
