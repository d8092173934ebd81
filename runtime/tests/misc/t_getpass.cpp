// getpass over a key source of the program's own (the link-time slot that
// quavw fills with its console window's reader).
#include <check.h>
#include <misc/testenv.h>
#include <string.h>
#include <unistd.h>
#include <zeb/slots.h>
#include <zeb/win32.h>
#include "fd/fd_int.h"

static const int *keys;
static int taken;

extern "C" int read_stdin_key(void) {
  int k = keys[taken];
  if (k != 0) ++taken;
  return k;
}

static char out[MAX_PATH];

// Runs getpass over the keys (0 ends them); what it wrote to descriptor 2
// goes to err.
static char *run(const int *k, char *err, int size) {
  keys = k;
  taken = 0;
  int saved = dup(2);
  HANDLE h = CreateFileA(out, GENERIC_WRITE, FILE_SHARE_READ, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
  dup2(m_fdalloc(h), 2);
  char *p = getpass("Password: ");
  dup2(saved, 2);
  close(saved);
  if (testenv::readfile(out, err, size) < 0) err[0] = 0;
  return p;
}

int main() {
  strcpy(out, testenv::here("misc_getpass_err.txt"));
  char err[128];
  static const int cr[] = {'a', 'b', 'c', '\r', 'z', 0};
  char *p = run(cr, err, sizeof err);
  CHECK_EQ_STR(p, "abc");
  CHECK_EQ_INT(taken, 4);
  CHECK_EQ_STR(err, "Password: \r\n");      // no echo

  static const int lf[] = {'x', ' ', 'y', '\n', 0};
  CHECK_EQ_STR(run(lf, err, sizeof err), "x y");
  static const int empty[] = {'\r', 0};
  CHECK_EQ_STR(run(empty, err, sizeof err), "");

  // Ctrl-C gives NULL.
  static const int ctrlc[] = {'s', 'e', 3, 'x', '\r', 0};
  CHECK(run(ctrlc, err, sizeof err) == 0);
  CHECK_EQ_INT(taken, 3);
  CHECK_EQ_STR(err, "Password: \r\n");

  // Eight characters are kept; the ninth key ends the input.
  static const int nine[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '\r', 0};
  p = run(nine, err, sizeof err);
  CHECK_EQ_STR(p, "12345678");
  CHECK_EQ_INT(taken, 9);
  static const int eight[] = {'1', '2', '3', '4', '5', '6', '7', '8', '\r', 0};
  CHECK_EQ_STR(run(eight, err, sizeof err), "12345678");
  CHECK_EQ_INT(taken, 9);

  // Keys that are not characters (function keys) are passed over.
  static const int fkeys[] = {0x100070, 'k', 0x100026, '\r', 0};
  CHECK_EQ_STR(run(fkeys, err, sizeof err), "k");

  // A source that runs dry (no window) ends with NULL.
  static const int dry[] = {'a', 0};
  CHECK(run(dry, err, sizeof err) == 0);
  return CHECK_DONE();
}
