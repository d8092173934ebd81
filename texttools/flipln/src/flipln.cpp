// flipln: write each line with its characters in reverse order, its newline
// last; lines of any length. Files in turn, standard input without
// operands; "-" is an ordinary file name.
#include <errno.h>
#include <fcntl.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include <textio/textio.h>
#include <unistd.h>
#include <zeb/msg.h>

namespace {
textio::writer out(1, true);
char *buf;
size_t cap;

void *grow(void *p, size_t n) {
  void *q = realloc(p, n);
  if (!q) {
    m_warn(m_strmsg("745##Insufficient memory"));
    exit(1);
  }
  return q;
}

// The line [s, e) without its newline, reversed, through a small buffer.
void reversed(const char *s, const char *e) {
  char tmp[4096];
  while (e > s) {
    size_t n = 0;
    while (e > s && n < sizeof tmp) tmp[n++] = *--e;
    out.put_plain(tmp, n);
  }
}

bool process(int fd) {
  textio::reader in(fd, true);
  size_t len = 0;
  bool eof = false;
  while (!eof || len) {
    size_t old = len;
    if (!eof) {
      if (cap - len < 65536 + 1) {
        cap = cap ? cap * 2 : 1048576;
        buf = (char *)grow(buf, cap);
      }
      size_t k = in.read(buf + len, cap - len - 1);
      len += k;
      if (k == 0) eof = true;
    }
    const char *last = textio::find_last(buf + old, buf + len, '\n');
    char *end = eof ? buf + len : last ? (char *)last + 1 : nullptr;
    if (!end) continue;
    char *p = buf;
    while (p < end) {
      char *nl = textio::find(p, end, '\n');
      reversed(p, nl);
      if (nl < end) {
        out.newline();
        p = nl + 1;
      } else {
        p = end;
      }
    }
    size_t rest = (size_t)(buf + len - end);
    memmove(buf, end, rest);
    len = rest;
  }
  if (in.error()) errno = in.errnum();
  return !in.error();
}
}  // namespace

int main(int argc, char **argv) {
  m_progname = (char *)"flipln";
  setlocale(LC_ALL, "");
  int status = 0;
  if (argc < 2 && !process(0)) {
    m_warn("%s", m_strmsg("177##[standard input]"));
    status = 1;
  }
  for (int i = 1; i < argc; ++i) {
    int fd = open(argv[i], O_RDONLY);
    if (fd < 0) {
      m_warn("%s", argv[i]);
      status = 1;
      continue;
    }
    if (!process(fd)) {
      m_warn("%s", argv[i]);
      status = 1;
    }
    close(fd);
  }
  if (!out.flush()) {
    errno = out.error();
    m_warn(m_strmsg("4##write error on standard output"));
    status = 1;
  }
  return status;
}
