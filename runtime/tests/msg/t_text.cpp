// Message texts without a catalog: m_strmsg, strerror, perror, m_cmdname.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <zeb/msg.h>
#include <zeb/win32.h>
#include "check.h"
#include "msg/capture.h"

// A number counts as a message number only when "##" follows it directly, in decimal or 0x form.
// With one '#', a blank in between or no digits, the whole string is the text.
static void test_strmsg() {
  struct { const char *in, *want; } cases[] = {
      {"641##unknown error", "unknown error"},
      {"0x281##hex number", "hex number"},
      {"12##", ""},
      {"plain text", "plain text"},
      {"##no number", "##no number"},
      {"641#one mark", "641#one mark"},
      {"641 ##blank", "641 ##blank"},
      {"", ""},
  };
  for (auto &c : cases) {
    // An arbitrary value, so that a lookup which touches errno shows up.
    errno = 1234;
    CHECK_EQ_STR(m_strmsg(c.in), c.want);
    CHECK_EQ_INT(errno, 1234);
  }
  const char *s = "plain";
  // Compares pointers: text without a number comes back as the caller's own string, not a copy.
  CHECK(m_strmsg(s) == s);
  // The leading '!' stays in the text.
  CHECK_EQ_STR(m_msgtext(3581, "!memory allocation failure", "E"), "!memory allocation failure");
}

// The system's own text for a Win32 code, without its line end.
static void systext(int code, char *out, unsigned size) {
  // On failure n is 0, so the trim loop is skipped and out becomes the empty string.
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, 0,
                           (DWORD)code, 0, out, size, 0);
  while (n && (out[n - 1] == '\n' || out[n - 1] == '\r' || out[n - 1] == ' ')) --n;
  out[n] = 0;
}

static void test_strerror() {
  // Codes below -8, down to the smallest int, get the same text as -1.
  struct { int code; const char *want; } neg[] = {
      {-1, "unknown error"},     {-2, "name too long"},
      {-3, "argument too large"}, {-4, "result too large"},
      {-5, "no such process"},   {-6, "no space left on device"},
      {-7, "directory not empty"}, {-8, "interrupt"},
      {-9, "unknown error"},     {-2147483647 - 1, "unknown error"},
  };
  for (auto &c : neg) CHECK_EQ_STR(strerror(c.code), c.want);
  CHECK_EQ_STR(strerror(1106), "Unsupported block size on write, or incorrect block size on read");
  int codes[] = {2, 5, 8, 183};
  for (int code : codes) {
    char want[512];
    // The expected text comes from the running system, so its wording and language don't matter
    // here.
    systext(code, want, sizeof want);
    CHECK(want[0] != 0);
    errno = 77;
    const char *s = strerror(code);
    CHECK_EQ_INT(errno, 77);
    CHECK_EQ_STR(s, want);
    CHECK(strlen(s) <= 255 && !strchr(s, '\n') && !strchr(s, '\r'));
  }
  // A code the system has no text for gives the empty text.
  CHECK_EQ_STR(strerror(0x7ffffff0), "");
}

static void test_perror() {
  char want[600], sys[512];
  systext(2, sys, sizeof sys);
  errno = 2;
  const char *got = capture::err([] { perror("pakt"); });
  snprintf(want, sizeof want, "pakt: %s\r\n", sys);
  CHECK_EQ_STR(got, want);
  CHECK_EQ_INT(errno, 2);
  errno = -7;
  CHECK_EQ_STR(capture::err([] { perror("x"); }), "x: directory not empty\r\n");
  errno = -4;
  // A null prefix drops the ": " as well.
  CHECK_EQ_STR(capture::err([] { perror(0); }), "result too large\r\n");
}

// The name starts after the last '/', '\\' or ':', is lower-cased and loses only a final ".exe" in
// either case: "dir/sub\\a.b.exe" gives "a.b".
static void test_cmdname() {
  struct { const char *in, *want; } cases[] = {
      {"C:\\TOOLS\\Pakt.EXE", "pakt"},
      {"c:/bin/oxl.exe", "oxl"},
      {"D:QN.EXE", "qn"},
      {"Unsqz", "unsqz"},
      {"dir/sub\\a.b.exe", "a.b"},
      {"\\\\server\\share\\Test.Exe", "test"},
      {"bin/", ""},
  };
  for (auto &c : cases) {
    char buf[64];
    // The cases are string literals, so m_cmdname gets a writable copy.
    strcpy(buf, c.in);
    CHECK_EQ_STR(m_cmdname(buf), c.want);
  }
}

int main() {
  test_strmsg();
  test_strerror();
  test_perror();
  test_cmdname();
  return CHECK_DONE();
}
