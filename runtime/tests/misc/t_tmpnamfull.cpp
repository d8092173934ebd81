// tmpnam when every name it can make is taken: NULL with errno 3 rather
// than a name that exists. The names live in the Linux /tmp (Wine takes
// "/tmp" there whatever the current drive); the test removes them again.
#include <check.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <zeb/win32.h>

static const int all = 26 * 26 * 26;

static void name(char *out, int n) {
  sprintf(out, "Z:\\tmp\\%04X.%c%c%c", (unsigned)(GetCurrentProcessId() & 0xFFFF), 'a' + n / 676,
          'a' + n / 26 % 26, 'a' + n % 26);
}

int main() {
  char path[64];
  int made = 0;
  for (int n = 0; n < all; ++n) {
    name(path, n);
    HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      ++made;
    }
  }
  CHECK_EQ_INT(made, all);

  char buf[14] = "unchanged";
  errno = 0;
  CHECK(tmpnam(buf) == 0);
  CHECK_EQ_INT(errno, 3);
  CHECK_EQ_STR(buf, "");
  errno = 0;
  CHECK(tmpnam(0) == 0);
  CHECK_EQ_INT(errno, 3);

  // One name freed: the next call finds it, wherever the counter stands.
  name(path, 2 * 676 + 1 * 26 + 2);
  CHECK(DeleteFileA(path));
  char *t = tmpnam(0);
  CHECK(t != 0);
  if (t) CHECK_EQ_STR(t + 9, ".cbc");

  for (int n = 0; n < all; ++n) {
    name(path, n);
    DeleteFileA(path);
  }
  return CHECK_DONE();
}
