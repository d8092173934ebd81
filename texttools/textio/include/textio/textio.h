// Fast byte-stream helpers shared by the text tools: a search for one byte
// four bytes at a time, and an output buffer that writes straight to a
// descriptor, turning LF into CR LF as text mode does.
#ifndef TEXTIO_TEXTIO_H
#define TEXTIO_TEXTIO_H
#include <stddef.h>

namespace textio {

// The first c in [p, e), or e.
const char *find(const char *p, const char *e, unsigned char c);
inline char *find(char *p, char *e, unsigned char c) {
  return (char *)find((const char *)p, (const char *)e, c);
}
// The last c in [p, e), or null.
const char *find_last(const char *p, const char *e, unsigned char c);

// Input from a descriptor in blocks, read as text mode reads it when text
// is set: CR LF becomes LF, ^Z bytes are dropped, a lone CR stays.
class reader {
 public:
  reader(int fd, bool text) : fd_(fd), text_(text) {}
  // Up to max (at least 2) bytes at dst: their count, 0 at the end of the
  // input or after a read error (error() tells).
  size_t read(char *dst, size_t max);
  bool error() const { return error_; }
  int errnum() const { return err_; }

 private:
  int fd_;
  bool text_;
  bool held_cr_ = false;   // a CR at the end of the last read: LF may follow
  bool error_ = false;
  int err_ = 0;
};

// Reads fd (in text mode when text) in large blocks and hands fn runs of
// whole lines [p, e): each ends in LF but perhaps the input's last. fn may
// write the byte at e. False after a read error (errno tells). A failed
// allocation is reported and ends the program with status nomem.
bool blocks(int fd, bool text, void (*fn)(char *p, char *e, void *ctx), void *ctx, int nomem);

// Output to a descriptor through a buffer of its own. With crlf each LF
// goes out as CR LF. A failed write is kept: failed() and error() tell,
// and nothing more is written.
class writer {
 public:
  explicit writer(int fd, bool crlf) : fd_(fd), crlf_(crlf) {}
  ~writer();
  void put(const char *s, size_t n);
  // n bytes that hold no newline, as they are.
  void put_plain(const char *s, size_t n);
  void put(char c) {
    if (c == '\n' && crlf_) {
      newline();
      return;
    }
    if (n_ == sizeof buf_) drain();
    buf_[n_++] = c;
  }
  void newline();
  bool flush();   // false after a failed write
  // flush, and after a failed write the report "write error on standard
  // output" with the system's text.
  bool finish();
  bool failed() const { return failed_; }
  int error() const { return err_; }
  void crlf(bool on) { crlf_ = on; }

 private:
  void drain();
  int fd_;
  bool crlf_;
  bool failed_ = false;
  int err_ = 0;
  size_t n_ = 0;
  char buf_[262144];
};
}  // namespace textio
#endif
