// The message line in line mode: each message is written with a blank after
// it, and a negative reset ends the line.
#include <stdio.h>
#include <string.h>
#include "core.h"

namespace {
int shown;        // length of the message shown, 0 none
int new_message;  // the next message starts afresh
}  // namespace

int msgline_reset(int length) {
  if (length < 0) {
    if (shown) {
      fputc('\n', stdout);
      fflush(stdout);
    }
    shown = 0;
  } else {
    shown = length;
  }
  new_message = 1;
  return length;
}

int msgline_append(const char *text) {
  if (!text) {
    if (shown) msgline_reset(-1);
    return 0;
  }
  int n = printf("%s ", text);
  fflush(stdout);
  if (n < 0) n = 0;
  shown += n;
  new_message = 0;
  return (int)strlen(text) + 1;
}
