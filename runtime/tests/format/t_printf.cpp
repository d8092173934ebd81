// The formatting engine with floating point: flags, width, precision and
// every conversion, float digits and rounding, the locale's decimal point,
// "%n", sprintf, snprintf and the stream functions.
#include <ctype.h>
#include <fcntl.h>
#include <limits.h>
#include <locale.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>
#include "check.h"

// Formats through vsprintf so that the compiler cannot evaluate the call.
static char out[4096];
static int outlen;
static const char *F(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  outlen = vsprintf(out, fmt, ap);
  va_end(ap);
  return out;
}

// Called through pointers, so that the compiler cannot work out the result.
static int (*volatile sprintf_p)(char *, const char *, ...) = sprintf;
static int (*volatile snprintf_p)(char *, size_t, const char *, ...) = snprintf;

#define ROW_FAIL(fmt, got, want) check::fail_str(__FILE__, __LINE__, fmt, got, want)

static void test_integers() {
  static const struct { const char *fmt; long v; const char *want; } rows[] = {
    {"%d", 0, "0"},
    {"%d", -5, "-5"},
    {"%d", INT_MIN, "-2147483648"},
    {"%i", INT_MIN, "-2147483648"},
    {"%ld", LONG_MAX, "2147483647"},
    {"%hd", 65537, "65537"},  // 'h' is ignored
    {"%5d", 42, "   42"},
    {"%-5d|", 42, "42   |"},
    {"%05d", 42, "00042"},
    {"%05d", -42, "-0042"},
    {"%-05d|", 42, "00042|"},  // the zero flag fills the width even under '-'
    {"%+d", 5, "+5"},
    {"%+d", 0, "0"},
    {"%+d", -5, "-5"},
    {"% d", 5, " 5"},
    {"% d", 0, "0"},
    {"% +d", 5, " 5"},  // the blank wins over '+'
    {"%+5d", 5, "   +5"},
    {"%.3d", 5, "005"},
    {"%.3d", -5, "-05"},  // the precision counts the sign
    {"%8.3d", 5, "     005"},
    {"%-8.3d|", -5, "-05     |"},
    {"%.0d", 0, "0"},
    {"%05.1d", 7, "    7"},  // an explicit precision beats the zero flag
    {"%u", -1, "4294967295"},
    {"%lu", 123, "123"},
    {"%x", 255, "ff"},
    {"%X", 255, "FF"},
    {"%#x", 255, "0xff"},
    {"%#X", 255, "0XFF"},
    {"%#x", 0, "0"},
    {"%x", (long)0xdeadbeef, "deadbeef"},
    {"%#.4x", 255, "0x00ff"},
    {"%#010x", 255, "0x000000ff"},
    {"%#8x", 255, "    0xff"},
    {"%o", 8, "10"},
    {"%#o", 8, "010"},
    {"%#o", 0, "0"},
    {"%#.3o", 8, "0010"},  // '#' raises the explicit precision by one
    {"%o", -1, "37777777777"},
    {"%p", 0x1f, "1f"},
    {"%c", 'A', "A"},
    {"%c", 0x141, "A"},  // the low byte
    {"%3c", 'A', "  A"},
    {"%-3c|", 'A', "A  |"},
    {"%03c", 'A', "00A"},
    {"%C", 'z', "z"},
  };
  for (auto &r : rows) {
    F(r.fmt, r.v);
    if (strcmp(out, r.want) != 0) ROW_FAIL(r.fmt, out, r.want);
    if (outlen != (int)strlen(r.want)) ROW_FAIL(r.fmt, "(wrong length)", r.want);
  }
}

static void test_strings() {
  static const struct { const char *fmt; const char *s; const char *want; } rows[] = {
    {"%s", "ab", "ab"},
    {"%5s", "ab", "   ab"},
    {"%-5s|", "ab", "ab   |"},
    {"%05s", "ab", "000ab"},
    {"%1s", "abc", "abc"},
    {"%.1s", "ab", "a"},
    {"%.0s|", "ab", "|"},
    {"%5.1s", "ab", "    a"},
    {"%-5.3s|", "abcdef", "abc  |"},
    {"%S", "x", "x"},
    {"%s", 0, "(null)"},
    {"[%s]", "", "[]"},
  };
  for (auto &r : rows) {
    F(r.fmt, r.s);
    if (strcmp(out, r.want) != 0) ROW_FAIL(r.fmt, out, r.want);
  }
  // A %c of NUL is written and counted.
  CHECK_EQ_INT(sprintf_p(out, "a%cb", 0), 3);
  CHECK(memcmp(out, "a\0b", 4) == 0);
}

static void test_directives() {
  // Unknown conversions write their letter; "%%" writes one '%'; a '%' at
  // the end of the format ends the output.
  CHECK_EQ_STR(F("%q"), "q");
  CHECK_EQ_STR(F("%5q|"), "q|");
  CHECK_EQ_STR(F("100%%"), "100%");
  CHECK_EQ_STR(F("ab%"), "ab");
  CHECK_EQ_INT(outlen, 2);
  CHECK_EQ_STR(F("ab%-5"), "ab");
  // Width and precision from the argument list; a negative width means '-'.
  CHECK_EQ_STR(F("%*d|", 4, 7), "   7|");
  CHECK_EQ_STR(F("%*d|", -4, 7), "7   |");
  CHECK_EQ_STR(F("%.*d", 3, 7), "007");
  CHECK_EQ_STR(F("%.*s", 2, "abcd"), "ab");
  CHECK_EQ_STR(F("%*.*s|", 5, 1, "abcd"), "    a|");
  CHECK_EQ_STR(F("%.*d", -1, 7), "7");  // a negative precision is none
  // Flags in any order; '0' after '.' is a precision digit.
  CHECK_EQ_STR(F("%-+5d|", 3), "+3   |");
  CHECK_EQ_STR(F("%+-5d|", 3), "+3   |");
  CHECK_EQ_STR(F("%5.03d", 3), "  003");
  CHECK_EQ_STR(F("%105d", 1) + 100, "    1");
  CHECK_EQ_INT(outlen, 105);
  // Several directives, literal text, a newline and long output.
  CHECK_EQ_STR(F("x=%d, s=%s, c=%c\n", -12, "str", '!'), "x=-12, s=str, c=!\n");
  F("%3000d", 1);
  CHECK_EQ_INT(outlen, 3000);
  CHECK_EQ_INT(strlen(out), 3000);
  CHECK(out[0] == ' ' && out[2998] == ' ' && out[2999] == '1');
}

static void test_count() {
  int n1 = -1, n2 = -1, n3 = -1;
  CHECK_EQ_STR(F("%nabc%n %5d%n", &n1, &n2, 1, &n3), "abc     1");
  CHECK_EQ_INT(n1, 0);
  CHECK_EQ_INT(n2, 3);
  CHECK_EQ_INT(n3, 9);
  // The count restarts with every call.
  F("%n", &n1);
  CHECK_EQ_INT(n1, 0);
  CHECK_EQ_INT(outlen, 0);
}

static void test_floats() {
  static const struct { const char *fmt; double v; const char *want; } rows[] = {
    {"%e", 12345.678, "1.234568e+04"},
    {"%E", 12345.678, "1.234568E+04"},
    {"%.0e", 12345.678, "1e+04"},
    {"%.2e", 0.0, "0.00e+00"},
    {"%e", 1.0, "1.000000e+00"},
    {"%e", -1.0, "-1.000000e+00"},
    {"%+e", 1.0, "+1.000000e+00"},
    {"% e", 1.0, " 1.000000e+00"},
    {"%e", 1e-10, "1.000000e-10"},
    {"%e", 1e100, "1.000000e+100"},
    {"%14e|", 1e100, "  1.000000e+100|"},  // the padding counts two exponent digits
    {"%e", 1.7976931348623157e308, "1.797693e+308"},
    {"%e", 4.9406564584124654e-324, "4.940656e-324"},
    {"%.2e", 9.999, "1.00e+01"},  // rounding carries into a new digit
    {"%12.3e", 1234.56, "   1.235e+03"},
    {"%-12.3e|", 1234.56, "1.235e+03   |"},
    {"%012.3e", 1234.56, "   1.235e+03"},
    {"%#.0e", 2.0, "2e+00"},  // '#' has no effect
    {"%f", 0.0, "0.000000"},
    {"%f", 1.5, "1.500000"},
    {"%f", -1.5, "-1.500000"},
    {"%+f", 1.0, "+1.000000"},
    {"%+f", 0.0, "+0.000000"},
    {"% f", 1.0, " 1.000000"},
    {"%.1f", 0.25, "0.3"},  // half a unit is added before the digits are taken
    {"%.0f", 2.5, "3"},
    {"%.0f", 0.4, "0"},
    {"%.0f", 0.6, "1"},
    {"%#.0f", 3.0, "3"},
    {"%.2f", 3.14159, "3.14"},
    {"%.2f", 0.004, "0.00"},
    {"%.2f", 0.006, "0.01"},
    {"%.2f", -0.004, "-0.00"},
    {"%.3f", 0.0626, "0.063"},
    {"%8.3f|", 3.14159, "   3.142|"},
    {"%-8.3f|", 3.14159, "3.142   |"},
    {"%08.3f", -3.14159, "-003.142"},
    {"%5.1f", 9.96, " 10.0"},
    {"%f", 123456789.0, "123456789.000000"},
    {"%f", 1e20, "100000000000000000000.000000"},
    {"%.20f", 0.1, "0.10000000000000000000"},  // digits past 15 are '0'
    {"%.15f", 0.1, "0.100000000000000"},
    // With more digits than the value holds, the last one taken is rounded.
    {"%.10f", 1234567.125, "1234567.1250000000"},
    {"%.12f", 569079.0, "569079.000000000000"},
    {"%.15f", 100.5, "100.500000000000000"},
    {"%.0f", 9007199254740992.0, "9007199254740990"},
    {"%.17g", 0.1, "0.1"},
    {"%.16e", 1.0 / 3, "3.3333333333333300e-01"},
    {"%f", 1e-7, "0.000000"},
    {"%g", 0.00001, "0.00001"},
    {"%g", 0.000001, "1e-06"},
    {"%g", 0.0001, "0.0001"},
    {"%g", 0.0, "0"},
    {"%g", 100.0, "100"},
    {"%g", 0.5, "0.5"},
    {"%g", 1.5, "1.5"},
    {"%g", -2.25, "-2.25"},
    {"%g", 123.456, "123.456"},
    {"%g", 123456.0, "123456"},
    {"%g", 1234567.0, "1.23457e+06"},
    {"%g", 1e6, "1e+06"},
    {"%g", 999999.7, "1e+06"},
    {"%G", 1e-10, "1E-10"},
    {"%g", 1e100, "1e+100"},
    {"%.3g", 3.14159, "3.14"},
    {"%.3g", 1234.0, "1.23e+03"},
    {"%.0g", 3.0, "3e+00"},  // precision 0 is used as it is
    {"%.0g", 0.5, "0.5"},
    {"%10g|", 1.5, "       1.5|"},
    {"%-10g|", 1.5, "1.5       |"},
    {"%+g", 1.5, "+1.5"},
    {"%010g", 1.5, "00000001.5"},
    {"%Lf", 2.0, "2.000000"},
  };
  for (auto &r : rows) {
    F(r.fmt, r.v);
    if (strcmp(out, r.want) != 0) ROW_FAIL(r.fmt, out, r.want);
    if (outlen != (int)strlen(r.want)) ROW_FAIL(r.fmt, "(wrong length)", r.want);
  }
  // Later arguments still line up after a double.
  CHECK_EQ_STR(F("%d %.1f %d %s", 1, 2.5, 3, "x"), "1 2.5 3 x");
  // Digits beyond the 306 generated ones are '0'.
  F("%.310f", 1.0);
  CHECK_EQ_INT(outlen, 312);
  CHECK(out[0] == '1' && out[1] == '.' && out[2] == '0' && out[311] == '0');
  F("%.400e", 1.0);
  CHECK_EQ_INT(outlen, 406);
  CHECK_EQ_STR(out + 402, "e+00");
}

static void test_special() {
  union { unsigned long long u; double d; } inf, ninf, nan, nnan;
  inf.u = 0x7ff0000000000000ULL;
  ninf.u = 0xfff0000000000000ULL;
  nan.u = 0x7ff8000000000000ULL;
  nnan.u = 0xfff8000000000000ULL;
  CHECK_EQ_STR(F("%f", inf.d), "Inf");
  CHECK_EQ_STR(F("%e", ninf.d), "-Inf");
  CHECK_EQ_STR(F("%g", nan.d), "NaN");
  CHECK_EQ_STR(F("%G", nnan.d), "-NaN");
  CHECK_EQ_STR(F("%+f", inf.d), "+Inf");
  CHECK_EQ_STR(F("% f", inf.d), " Inf");
  CHECK_EQ_STR(F("%6f|", inf.d), "   Inf|");
  CHECK_EQ_STR(F("%-6e|", ninf.d), "-Inf  |");
  CHECK_EQ_STR(F("%06.2f|", nan.d), "   NaN|");
}

static void test_decimal_point() {
  struct lconv *lc = localeconv();
  char *saved = lc->decimal_point;
  lc->decimal_point = (char *)",";
  CHECK_EQ_STR(F("%.2f", 1.5), "1,50");
  CHECK_EQ_STR(F("%e", 1.5), "1,500000e+00");
  CHECK_EQ_STR(F("%g", 0.25), "0,25");
  CHECK_EQ_STR(F("%.0f|%.0e", 1.0, 1.0), "1|1e+00");
  lc->decimal_point = saved;
  CHECK_EQ_STR(F("%.1f", 1.5), "1.5");
}

static void test_uppercase_table() {
  // X upper-cases through the locale's case table.
  unsigned char saved = m_caseswap['c'];
  m_caseswap['c'] = 'Q';
  CHECK_EQ_STR(F("%X", 0xabc), "ABQ");
  m_caseswap['c'] = saved;
}

static void test_snprintf() {
  char b[16];
  memset(b, '#', sizeof b);
  CHECK_EQ_INT(snprintf_p(b, 4, "abcdef"), 6);
  CHECK_EQ_STR(b, "abc");
  CHECK(b[4] == '#');
  memset(b, '#', sizeof b);
  CHECK_EQ_INT(snprintf_p(b, 4, "abc"), 3);  // just fits
  CHECK_EQ_STR(b, "abc");
  memset(b, '#', sizeof b);
  CHECK_EQ_INT(snprintf_p(b, 1, "xy"), 2);
  CHECK(b[0] == 0 && b[1] == '#');
  memset(b, '#', sizeof b);
  CHECK_EQ_INT(snprintf_p(b, 0, "xy"), 2);
  CHECK(b[0] == '#');
  CHECK_EQ_INT(snprintf_p(0, 0, "%d", 12345), 5);
  CHECK_EQ_INT(snprintf_p(b, sizeof b, "%s|%d\n", "ab", -3), 6);
  CHECK_EQ_STR(b, "ab|-3\n");
  CHECK_EQ_INT(snprintf_p(b, 5, "a\nb\nc\nd"), 7);  // newlines are ordinary bytes
  CHECK_EQ_STR(b, "a\nb\n");
  CHECK_EQ_INT(snprintf_p(b, 6, "%.3f", 3.14159), 5);
  CHECK_EQ_STR(b, "3.142");
  int n = -1;
  CHECK_EQ_INT(snprintf_p(b, 3, "abcd%n", &n), 4);
  CHECK_EQ_INT(n, 4);  // "%n" counts what would have been written
}

static int vsn(char *buf, size_t n, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int r = vsnprintf(buf, n, fmt, ap);
  va_end(ap);
  return r;
}

static void test_sprintf() {
  char b[32];
  memset(b, '#', sizeof b);
  CHECK_EQ_INT(sprintf_p(b, "%s-%d", "ab", 7), 4);
  CHECK(memcmp(b, "ab-7\0#", 6) == 0);
  CHECK_EQ_INT(sprintf_p(b, ""), 0);
  CHECK(b[0] == 0);
  CHECK_EQ_INT(vsn(b, 3, "%d", 12345), 5);
  CHECK_EQ_STR(b, "12");
}

// Runs fn with descriptor 1 on a file and returns the file's bytes.
static const char *capture_stdout(int (*fn)()) {
  static char got[256];
  int fd = open("out.tmp", O_WRONLY | O_CREAT | O_TRUNC, 0666);
  int saved = dup(1);
  dup2(fd, 1);
  close(fd);
  int r = fn();
  fflush(stdout);
  dup2(saved, 1);
  close(saved);
  fd = open("out.tmp", O_RDONLY);
  int n = read(fd, got, sizeof got - 1);
  close(fd);
  got[n < 0 ? 0 : n] = 0;
  CHECK_EQ_INT(r, 9);
  return got;
}

static int print_some() { return printf("x=%d %.1f\n", 42, 0.5); }

static void test_streams() {
  // printf: the linked engine on standard output (text mode adds the CR).
  CHECK_EQ_STR(capture_stdout(print_some), "x=42 0.5\r\n");
  // fprintf on a file stream, through its buffer.
  FILE *fp = fopen("f.tmp", "w");
  CHECK(fp != 0);
  if (!fp) return;
  CHECK_EQ_INT(fprintf(fp, "%s:%5.2f\n", "pi", 3.14159), 9);
  for (int i = 0; i < 300; ++i) fprintf(fp, "%04d", i);
  CHECK_EQ_INT(fclose(fp), 0);
  char got[2048];
  int fd = open("f.tmp", O_RDONLY);
  int n = read(fd, got, sizeof got);
  close(fd);
  CHECK_EQ_INT(n, 10 + 1200);
  CHECK(n >= 10 && memcmp(got, "pi: 3.14\r\n0000", 14) == 0);
  CHECK(n == 1210 && memcmp(got + 1206, "0299", 4) == 0);
  unlink("f.tmp");
  unlink("out.tmp");
}

#pragma GCC diagnostic ignored "-Wformat-overflow"  // the overflows are the point
static void test_uncountable() {
  // A width or precision whose output cannot be counted in an int fails the
  // call with -1 at once (no gigabytes of blanks); what came before stays,
  // and the string ends there.
  char b[16];
  memset(b, '#', sizeof b);
  CHECK_EQ_INT(snprintf_p(b, sizeof b, "ab%*d", INT_MIN, 5), -1);
  CHECK_EQ_STR(b, "ab");
  CHECK_EQ_INT(snprintf_p(b, sizeof b, "%d%*s", 7, INT_MAX, "x"), -1);
  CHECK_EQ_STR(b, "7");
  CHECK_EQ_INT(snprintf_p(b, sizeof b, "x%.*d", INT_MAX, 1), -1);
  CHECK_EQ_INT(snprintf_p(b, sizeof b, "%.*f", INT_MAX - 10, 1.0), -1);
  CHECK_EQ_INT(snprintf_p(b, sizeof b, "%.*e", INT_MAX, 1.0), -1);
  CHECK_EQ_INT(snprintf_p(b, sizeof b, "%*c", INT_MIN, 'c'), -1);
  char big[40];
  memset(big, '#', sizeof big);
  CHECK_EQ_INT(sprintf(big, "abc%*d", INT_MIN, 1), -1);
  CHECK_EQ_STR(big, "abc");
  CHECK_EQ_INT(printf("%*d", INT_MIN, 1), -1);
  // Any other negative width from the list still means '-'.
  CHECK_EQ_INT(snprintf_p(b, sizeof b, "%*d", -5, 1), 5);
  CHECK_EQ_STR(b, "1    ");
}

int main() {
  test_integers();
  test_strings();
  test_directives();
  test_count();
  test_floats();
  test_special();
  test_decimal_point();
  test_uppercase_table();
  test_snprintf();
  test_uncountable();
  test_sprintf();
  test_streams();
  return CHECK_DONE();
}
