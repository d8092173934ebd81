// Reading a password from the program's console window, without echo.
#include <string.h>
#include <unistd.h>
#include <zeb/slots.h>

namespace {
char text[9];
}

// CR or LF ends the input, Ctrl-C gives NULL; at most 8 characters are kept
// and a ninth key ends the input. Keys that are not characters are passed
// over. Without a key source (0) there is nothing to read: NULL.
extern "C" char *getpass(const char *prompt) {
  if (prompt) write(2, prompt, (unsigned)strlen(prompt));
  int n = 0;
  char *result = text;
  for (;;) {
    int k = read_stdin_key();
    if (k == '\r' || k == '\n') break;
    if (k == 3 || k <= 0) {
      result = 0;
      break;
    }
    if (k > 255) continue;
    if (n == 8) break;
    text[n++] = (char)k;
  }
  text[n] = 0;
  write(2, "\r\n", 2);
  if (!result) memset(text, 0, sizeof text);
  return result;
}
