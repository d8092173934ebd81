#include <textio/textio.h>
#include <errno.h>
#include <string.h>
#include <unistd.h>

namespace textio {

namespace {
inline bool has_byte(unsigned w, unsigned pattern) {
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

writer::~writer() { flush(); }

void writer::drain() {
  const char *p = buf_;
  size_t left = n_;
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

bool writer::flush() {
  if (n_) drain();
  return !failed_;
}
}  // namespace textio
