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
  auto each = [](char *p, char *e, void *) {
    while (p < e) {
      char *nl = textio::find(p, e, '\n');
      reversed(p, nl);
      if (nl == e) break;
      out.newline();
      p = nl + 1;
    }
  };
  return textio::blocks(fd, true, each, nullptr, 1);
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
  if (!out.finish()) status = 1;
  return status;
}
