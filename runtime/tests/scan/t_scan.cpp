// strtol, strtoul, atoi and atol, and the scanf engine through sscanf and
// fscanf: integers of every base, strings, characters, scan sets, "%n",
// suppression, widths, literals and the end of the input.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include "check.h"
// Formats out of the ordinary on purpose, and %d into 32-bit longs.
#pragma GCC diagnostic ignored "-Wformat"

static char sentinel[] = "unset";

static void test_strtol() {
  // end -1: end is left unset.
  static const struct { const char *s; int base; long want; int err; int end; } rows[] = {
    {"  -2147483648", 10, LONG_MIN, 0, 13},
    {"2147483647", 10, LONG_MAX, 0, 10},
    {"2147483648", 10, LONG_MAX, ERANGE, 10},
    {"-2147483649", 10, LONG_MIN, ERANGE, 11},
    {"99999999999999999999x", 10, LONG_MAX, ERANGE, 20},  // the digits are consumed
    {"0x1F", 0, 31, 0, 4},
    {"0X1f", 1, 31, 0, 4},
    {"017", 0, 15, 0, 3},
    {"018", 0, 1, 0, 2},
    {"0", 0, 0, 0, 1},
    {"12", 0, 12, 0, 2},
    {"z", 36, 35, 0, 1},
    {"Z", 36, 35, 0, 1},
    {"zik0zj", 36, LONG_MAX, 0, 6},
    {"zik0zk", 36, LONG_MAX, ERANGE, 6},
    {"0x1f", 16, 31, 0, 4},
    {"1f", 16, 31, 0, 2},
    {"-80000000", 16, LONG_MIN, 0, 9},
    {"80000000", 16, LONG_MAX, ERANGE, 8},
    {"19", 8, 1, 0, 1},
    {"101", 2, 5, 0, 3},
    {"+12x", 10, 12, 0, 3},
    {"\t\n\v\f\r 5", 10, 5, 0, 7},
    // No digit: the end stays at the start; the '0' of "0x" is the number.
    {"-", 10, 0, 0, 0},
    {"  +", 10, 0, 0, 0},
    {" -x", 0, 0, 0, 0},
    {"0x", 16, 0, 0, 1},
    {"0xg", 0, 0, 0, 1},
    {"-0X", 0, 0, 0, 2},
    {"08", 0, 0, 0, 1},
    {"abc", 10, 0, 0, 0},
    {"", 10, 0, 0, 0},
    {"12", 37, 0, 0, -1},
    {"12", -1, 0, 0, -1},
  };
  for (auto &r : rows) {
    char *end = sentinel;
    errno = 0;
    long v = strtol(r.s, &end, r.base);
    if (v != r.want) check::fail_int(__FILE__, __LINE__, r.s, v, r.want);
    if (errno != r.err) check::fail_int(__FILE__, __LINE__, r.s, errno, r.err);
    long off = end == sentinel ? -1 : (long)(end - r.s);
    if (off != r.end) check::fail_int(__FILE__, __LINE__, r.s, off, r.end);
  }
  CHECK_EQ_INT(strtol("-7", 0, 10), -7);
  CHECK_EQ_INT(atoi("  -12abc"), -12);
  CHECK_EQ_INT(atoi("0x10"), 0);
  CHECK_EQ_INT(atol("2147483647"), LONG_MAX);
}

static void test_strtoul() {
  static const struct { const char *s; int base; unsigned long want; int err; int end; } rows[] = {
    {"-1", 10, 0xFFFFFFFFUL, ERANGE, 2},
    {"4294967295", 10, 0xFFFFFFFFUL, 0, 10},
    {"4294967296", 10, 0xFFFFFFFFUL, ERANGE, 10},
    {"99999999999", 10, 0xFFFFFFFFUL, ERANGE, 11},
    {"0xffffffff", 0, 0xFFFFFFFFUL, 0, 10},
    {"0x100000000", 0, 0xFFFFFFFFUL, ERANGE, 11},
    {"0777", 0, 511, 0, 4},
    {" \t+12", 10, 12, 0, 5},
    {"ff", 16, 255, 0, 2},
    {"0Xff", 16, 255, 0, 4},
    {"zzz", 36, 46655, 0, 3},
    {"-", 10, 0, 0, 0},   // no digit, no number: not a range error
    {" 0x", 0, 0, 0, 2},
    {"12", 40, 0, 0, -1},
  };
  for (auto &r : rows) {
    char *end = sentinel;
    errno = 0;
    unsigned long v = strtoul(r.s, &end, r.base);
    if (v != r.want) check::fail_int(__FILE__, __LINE__, r.s, (long)v, (long)r.want);
    if (errno != r.err) check::fail_int(__FILE__, __LINE__, r.s, errno, r.err);
    long off = end == sentinel ? -1 : (long)(end - r.s);
    if (off != r.end) check::fail_int(__FILE__, __LINE__, r.s, off, r.end);
  }
}

static void test_integers() {
  long a = 0, b = 0;
  char s[16] = "";
  CHECK_EQ_INT(sscanf("12 0x1f ab", "%d %i %s", &a, &b, s), 3);
  CHECK_EQ_INT(a, 12);
  CHECK_EQ_INT(b, 31);
  CHECK_EQ_STR(s, "ab");

  long v[6] = {0, 0, 0, 0, 0, 0};
  CHECK_EQ_INT(sscanf("-12 +7 017 0x10 FF -17", "%d %d %i %i %x %o", &v[0], &v[1], &v[2], &v[3],
                      &v[4], &v[5]), 6);
  CHECK_EQ_INT(v[0], -12);
  CHECK_EQ_INT(v[1], 7);
  CHECK_EQ_INT(v[2], 15);
  CHECK_EQ_INT(v[3], 16);
  CHECK_EQ_INT(v[4], 255);
  CHECK_EQ_INT(v[5], -15);

  CHECK_EQ_INT(sscanf("-0x10 -2147483648 ffffffff", "%i%ld%x", &v[0], &v[1], &v[2]), 3);
  CHECK_EQ_INT(v[0], -16);
  CHECK_EQ_INT(v[1], LONG_MIN);
  CHECK_EQ_INT(v[2], (long)0xffffffff);

  // x takes no "0x": it reads the '0' alone.
  CHECK_EQ_INT(sscanf("0x1f", "%x%s", &a, s), 2);
  CHECK_EQ_INT(a, 0);
  CHECK_EQ_STR(s, "x1f");
  // u takes no sign.
  CHECK_EQ_INT(sscanf("-5", "%u", &a), -1);
  unsigned long u = 0;
  CHECK_EQ_INT(sscanf("4294967295", "%u", &u), 1);
  CHECK(u == 0xFFFFFFFFUL);

  // h stores 16 bits and nothing beside them.
  short h[2] = {-1, -1};
  CHECK_EQ_INT(sscanf("7", "%hd", &h[0]), 1);
  CHECK_EQ_INT(h[0], 7);
  CHECK_EQ_INT(h[1], -1);
  CHECK_EQ_INT(sscanf("65537", "%hd", &h[0]), 1);
  CHECK_EQ_INT(h[0], 1);
  CHECK_EQ_INT(h[1], -1);

  // Widths count digits.
  CHECK_EQ_INT(sscanf("12345", "%2d%3d", &a, &b), 2);
  CHECK_EQ_INT(a, 12);
  CHECK_EQ_INT(b, 345);
  CHECK_EQ_INT(sscanf("-123", "%2d%d", &a, &b), 2);
  CHECK_EQ_INT(a, -12);
  CHECK_EQ_INT(b, 3);
  CHECK_EQ_INT(sscanf("0x1f", "%1i%s", &a, s), 2);
  CHECK_EQ_INT(a, 0);
  CHECK_EQ_STR(s, "x1f");

  // No digit ends the scan.
  CHECK_EQ_INT(sscanf("x", "%d", &a), -1);
  CHECK_EQ_INT(sscanf("", "%d", &a), -1);
  CHECK_EQ_INT(sscanf("   ", "%d", &a), -1);
  CHECK_EQ_INT(sscanf("1 x", "%d%d", &a, &b), 1);
  CHECK_EQ_INT(sscanf("1", "%d %d", &a, &b), 1);
  CHECK_EQ_INT(sscanf("+", "%d", &a), -1);
}

static void test_strings() {
  char s1[16], s2[16];
  long v = 0;
  CHECK_EQ_INT(sscanf("abc1", "%[a-z]%d", s1, &v), 2);
  CHECK_EQ_STR(s1, "abc");
  CHECK_EQ_INT(v, 1);

  // Two strings each: a width, S, and scan sets (a negated list, a list, a
  // width).
  static const struct { const char *in, *fmt, *s1, *s2; } pairs[] = {
    {"  abcdefgh", "%5s%s", "abcde", "fgh"},
    {"x\ty", "%S%s", "x", "y"},
    {"ab c,de", "%[^,],%s", "ab c", "de"},
    {"cabx", "%[abc]%s", "cab", "x"},
    {"abc", "%2[a-z]%s", "ab", "c"},
  };
  for (auto &r : pairs) {
    s1[0] = s2[0] = 0;
    int n = sscanf(r.in, r.fmt, s1, s2);
    if (n != 2) check::fail_int(__FILE__, __LINE__, r.fmt, n, 2);
    if (strcmp(s1, r.s1) != 0) check::fail_str(__FILE__, __LINE__, r.fmt, s1, r.s1);
    if (strcmp(s2, r.s2) != 0) check::fail_str(__FILE__, __LINE__, r.fmt, s2, r.s2);
  }
  CHECK_EQ_INT(sscanf("  ", "%s", s1), -1);

  // c skips nothing, writes no NUL, and reads width characters.
  memset(s1, '#', sizeof s1);
  CHECK_EQ_INT(sscanf(" xyz", "%c%2c", &s2[0], s1), 2);
  CHECK(s2[0] == ' ');
  CHECK(s1[0] == 'x' && s1[1] == 'y' && s1[2] == '#');
  CHECK_EQ_INT(sscanf("", "%c", s1), -1);

  // Scan sets: a '-' before the ']' is a member; no match or no ']' ends it.
  CHECK_EQ_INT(sscanf("a-b-c", "%[a-]", s1), 1);  // "a-" followed by ']' is a list
  CHECK_EQ_STR(s1, "a-");
  CHECK_EQ_INT(sscanf("1", "%[a-z]", s1), -1);
  CHECK_EQ_INT(sscanf("ab", "%[a-z", s1), -1);  // no closing ']'
}

static void test_directives() {
  long a = 0, b = 0;
  char s[16];
  int n = -1, m = -1;
  // "%n" stores the characters consumed and is no item.
  CHECK_EQ_INT(sscanf("ab  cd", "%s %n%s%n", s, &n, s, &m), 2);
  CHECK_EQ_INT(n, 4);
  CHECK_EQ_INT(m, 6);
  short hn = -1;
  CHECK_EQ_INT(sscanf("abc", "%*s%hn", &hn), -1);
  CHECK_EQ_INT(hn, 3);
  // Suppression takes no argument and counts no item.
  CHECK_EQ_INT(sscanf("1 2", "%*d %d", &a), 1);
  CHECK_EQ_INT(a, 2);
  CHECK_EQ_INT(sscanf("1 2", "%*d %*d"), -1);
  CHECK_EQ_INT(sscanf("ab cd", "%*[a-z] %s", s), 1);
  CHECK_EQ_STR(s, "cd");
  // Literals must match; format white space skips any white space.
  CHECK_EQ_INT(sscanf("a=1", "b=%d", &a), -1);
  CHECK_EQ_INT(sscanf("a=1", "a=%d", &a), 1);
  CHECK_EQ_INT(sscanf("a \t\n = 7", "a = %d", &a), 1);
  CHECK_EQ_INT(a, 7);
  CHECK_EQ_INT(sscanf("5%6", "%d%%%d", &a, &b), 2);
  CHECK_EQ_INT(b, 6);
  CHECK_EQ_INT(sscanf("5x6", "%d%%%d", &a, &b), 1);
  // f, e and g read nothing and take no argument, but count.
  CHECK_EQ_INT(sscanf("3.5", "%f%d", &a), 2);
  CHECK_EQ_INT(a, 3);
  CHECK_EQ_INT(sscanf("", "%e%g"), 2);
  CHECK_EQ_INT(sscanf("", "%*f"), -1);
  // A token out of order abandons the directive: nothing read or taken.
  CHECK_EQ_INT(sscanf("5", "%hq%d", &a), 1);
  CHECK_EQ_INT(a, 5);
  CHECK_EQ_INT(sscanf("d7", "%5*d%d", &a), 1);
  CHECK_EQ_INT(a, 7);
  CHECK_EQ_INT(sscanf("1", "%d%", &a), 1);
}

static void test_stream() {
  // fscanf returns the character it held back to the stream.
  int fd = open("scan.tmp", O_WRONLY | O_CREAT | O_TRUNC, 0666);
  write(fd, "12abc 34\n", 9);
  close(fd);
  FILE *fp = fopen("scan.tmp", "r");
  CHECK(fp != 0);
  if (!fp) return;
  long a = 0, b = 0;
  CHECK_EQ_INT(fscanf(fp, "%d", &a), 1);
  CHECK_EQ_INT(a, 12);
  CHECK_EQ_INT(fgetc(fp), 'a');
  char s[8];
  CHECK_EQ_INT(fscanf(fp, "%s%d", s, &b), 2);
  CHECK_EQ_STR(s, "bc");
  CHECK_EQ_INT(b, 34);
  CHECK_EQ_INT(fgetc(fp), '\n');
  CHECK_EQ_INT(fscanf(fp, "%d", &a), -1);
  fclose(fp);
  unlink("scan.tmp");
}

int main() {
  test_strtol();
  test_strtoul();
  test_integers();
  test_strings();
  test_directives();
  test_stream();
  return CHECK_DONE();
}
