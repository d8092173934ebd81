// clipput: copies a file, or standard input, to the clipboard as text.
//   clipput [-q] [filename]
// Status: 0 done, 1 no clipboard, 2 usage or no memory, 3 the clipboard
// refused the text, 4 the file could not be opened or read. -q keeps every
// report but the usage quiet.
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>
#include <systools/report.h>
#include <systools/win32x.h>
#include <zeb/fd.h>
#include <zeb/flagsep.h>
#include <zeb/msg.h>

namespace {

bool quiet;


}  // namespace

int main(int argc, char **argv) {
  m_progname = m_cmdname(argv[0]);
  int c;
  while ((c = flagsep(argc, argv, ":q")) != -1) {
    if (c == 'q') {
      quiet = true;
    } else {
      fprintf(stderr, "Usage: %s [-q] [filename]\n", m_progname);
      return 2;
    }
  }
  if (argc - optind > 1) {
    fprintf(stderr, "Usage: %s [-q] [filename]\n", m_progname);
    return 2;
  }
  const char *name = optind < argc ? argv[optind] : 0;
  int fd = name ? open(name, O_RDONLY) : 0;
  if (fd < 0) {
    if (!quiet) perror(name);
    return 4;
  }
  SIZE_T size = 4096, len = 0;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size);
  char *p = block ? (char *)GlobalLock(block) : 0;
  if (!p) {
    if (block) GlobalFree(block);
    report_failure(quiet, m_msgtext(3581, "!memory allocation failure", "E"));
    return 2;
  }
  // Read to the end, doubling the block whenever it is full; the text needs
  // one byte more for its NUL.
  for (;;) {
    if (len == size) {
      GlobalUnlock(block);
      HGLOBAL bigger = size <= 0x7fffffff ? GlobalReAlloc(block, size * 2, GMEM_MOVEABLE) : 0;
      p = bigger ? (char *)GlobalLock(bigger) : 0;
      if (!p) {
        report_failure(quiet, m_msgtext(3581, "!memory allocation failure", "E"));
        GlobalFree(bigger ? bigger : block);
        return 2;
      }
      block = bigger;
      size *= 2;
    }
    unsigned want = size - len > 0x10000000 ? 0x10000000 : (unsigned)(size - len);
    int n = read(fd, p + len, want);
    if (n < 0) {
      if (!quiet) perror(name ? name : "standard input");
      GlobalUnlock(block);
      GlobalFree(block);
      return 4;
    }
    if (n == 0) break;
    len += (SIZE_T)n;
  }
  // Text typed at the console ends with Ctrl-Z, which becomes the NUL.
  if (!name && len && p[len - 1] == 26) --len;
  p[len] = 0;
  if (fd) close(fd);
  GlobalUnlock(block);
  if (!OpenClipboard(0)) {
    report_failure(quiet, "!Couldn't get access to clipboard");
    GlobalFree(block);
    return 1;
  }
  // Emptied first: an older text in another format would stay and be
  // pasted instead.
  EmptyClipboard();
  if (!SetClipboardData(CF_TEXT, block)) {
    report_failure(quiet, "!Text copy failed");
    GlobalFree(block);
    CloseClipboard();
    return 3;
  }
  CloseClipboard();
  return 0;
}
