// unover: strip backspace overstrikes and escape sequences from standard
// input. Of "x BS y" only y is kept (a chain keeps its last byte); an
// escape sequence is dropped whole; bytes of 128 and above become "-".
// Arguments are not looked at. Exit status 0, or 1 when standard output
// fails.
#include <stdio.h>

namespace {
enum { PLAIN, AFTER_ESC, IN_CSI } state = PLAIN;

// A CSI sequence (ESC "[") ends at its final byte; any other escape
// sequence after the byte that follows the ESC.
void put(int c) {
  switch (state) {
    case AFTER_ESC:
      state = c == '[' ? IN_CSI : PLAIN;
      return;
    case IN_CSI:
      if (c >= 0x40 && c <= 0x7e) state = PLAIN;
      return;
    case PLAIN:
      break;
  }
  if (c == 27) {
    state = AFTER_ESC;
    return;
  }
  putchar(c >= 128 ? '-' : c);
}
}  // namespace

int main() {
  setvbuf(stdout, nullptr, _IOFBF, 65536);
  int cur = getchar();
  while (cur != EOF) {
    int next = getchar();
    if (next == '\b') {
      // Overstruck: the byte after the backspace takes its place.
      cur = getchar();
      continue;
    }
    put(cur);
    cur = next;
  }
  return fflush(stdout) == 0 ? 0 : 1;
}
