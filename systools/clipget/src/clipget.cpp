// clipget: writes the clipboard's text to a file or standard output.
//   clipget [-nq] [filename]
// -n ends a text without a final newline with CR LF; -q keeps the clipboard
// reports quiet. Status: 0 done, 1 usage or no clipboard, 2 no text, 3 the
// text could not be had, 4 the file could not be opened.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <systools/report.h>
#include <systools/win32x.h>
#include <zeb/fd.h>
#include <zeb/flagsep.h>
#include <zeb/msg.h>

namespace {

bool quiet;


[[noreturn]] void usage() {
  fprintf(stderr, "Usage: %s [-nq] [filename]\n", m_progname);
  exit(1);
}

}  // namespace

int main(int argc, char **argv) {
  m_progname = m_cmdname(argv[0]);
  bool newline = false;
  int c;
  while ((c = flagsep(argc, argv, ":nq")) != -1) {
    if (c == 'n')
      newline = true;
    else if (c == 'q')
      quiet = true;
    else
      usage();
  }
  if (argc - optind > 1) usage();
  const char *name = optind < argc ? argv[optind] : 0;
  if (!OpenClipboard(0)) {
    report_failure(quiet, "!Couldn't get access to clipboard");
    return 1;
  }
  UINT f = 0;
  while ((f = EnumClipboardFormats(f)) != 0 && f != CF_TEXT) {
  }
  HANDLE data = f == CF_TEXT ? GetClipboardData(CF_TEXT) : 0;
  if (!data) {
    report_failure(quiet, "!No text format on clipboard");
    CloseClipboard();
    return 2;
  }
  const char *text = (const char *)GlobalLock(data);
  if (!text) {
    report_failure(quiet, "!Text retrieval failed");
    CloseClipboard();
    return 3;
  }
  // The text runs to its NUL, and never past the block.
  SIZE_T size = GlobalSize(data);
  const char *nul = (const char *)memchr(text, 0, size);
  SIZE_T len = nul ? (SIZE_T)(nul - text) : size;
  // The file is made only now, so that a clipboard without text leaves an
  // existing file as it was.
  int fd = name ? open(name, O_WRONLY | O_CREAT | O_TRUNC, 0666) : 1;
  if (fd < 0) {
    perror(name);
    GlobalUnlock(data);
    CloseClipboard();
    return 4;
  }
  bool ok = true;
  for (SIZE_T done = 0; ok && done < len;) {
    unsigned chunk = len - done > 0x10000000 ? 0x10000000 : (unsigned)(len - done);
    int n = write(fd, text + done, chunk);
    if (n <= 0) ok = false;
    else done += (SIZE_T)n;
  }
  if (ok && newline && (len == 0 || text[len - 1] != '\n')) ok = write(fd, "\r\n", 2) == 2;
  GlobalUnlock(data);
  if (name && close(fd) != 0) ok = false;
  CloseClipboard();
  // A text that did not reach its file whole is a failure of the file.
  if (!ok) {
    perror(name ? name : "standard output");
    return 4;
  }
  return 0;
}
