// String and memory functions: the behaviours of their own and the edges.
#include <stdlib.h>
#include <string.h>
#include <zeb/string.h>
#include "check.h"

static int sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

static void test_search() {
  const char *s = "a.b.c";
  CHECK(strrchr(s, '.') == s + 3);
  CHECK(strrchr(s, 0) == s + 5);
  CHECK(strchr(s, '.') == s + 1);
  CHECK(strchr(s, 0) == s + 5);
  CHECK(strchr(s, 'x') == 0);
  CHECK(strrchr(s, 'x') == 0);
  // c is compared as a char: 0x100 + '.' is '.'.
  CHECK(strchr(s, 0x100 + '.') == s + 1);
  const char hi[] = "a\xe9z";
  CHECK(strchr(hi, 0xe9) == hi + 1);
  CHECK(strrchr(hi, -23) == hi + 1);
  CHECK(strstr("haystack", "") != 0 && strcmp(strstr("haystack", ""), "haystack") == 0);
  CHECK_EQ_STR(strstr("abababc", "abc"), "abc");
  CHECK(strstr("abc", "abcd") == 0);
  CHECK_EQ_INT(strspn("  \tx", " \t"), 3);
  CHECK_EQ_INT(strcspn("abc;d", ";,"), 3);
  CHECK_EQ_INT(strcspn("abc", ""), 3);
  CHECK_EQ_STR(strpbrk("key=value", "=:"), "=value");
  CHECK(strpbrk("abc", "xyz") == 0);
  const unsigned char m[] = {1, 2, 0, 0xff, 3};
  CHECK(memchr(m, 0xff, 5) == m + 3);
  CHECK(memchr(m, 3, 4) == 0);
  // Every start alignment and length, the byte at every place or absent,
  // among neighbours that a word-wise test could mistake for it.
  static unsigned char buf[80];
  static const unsigned char fill[] = {0x80, 0xff, 0x00, 0x7f, 0x01, 0xfe};
  static const unsigned char wanted[] = {0x00, 0x80, 0xff, 0x0a, 0x7f};
  int bad = 0;
  for (unsigned char w : wanted)
    for (unsigned char f : fill) {
      if (f == w) continue;
      for (int start = 0; start < 4; ++start)
        for (int len = 0; len < 70; ++len)
          for (int at = -1; at < len; ++at) {
            memset(buf, f, sizeof buf);
            if (at >= 0) buf[start + at] = w;
            buf[start + len] = w;  // just past the end: never found
            void *want = at >= 0 ? buf + start + at : 0;
            if (memchr(buf + start, w, (size_t)len) != want) ++bad;
            unsigned char out[80];
            void *r = memccpy(out, buf + start, w, (size_t)len);
            if (r != (at >= 0 ? (void *)(out + at + 1) : 0)) ++bad;
            if (memcmp(out, buf + start, at >= 0 ? (size_t)at + 1 : (size_t)len)) ++bad;
          }
    }
  CHECK_EQ_INT(bad, 0);
}

static void test_compare() {
  struct { const char *a, *b; int want; } cmp[] = {
    {"abc", "abc", 0}, {"abc", "abd", -1}, {"abd", "abc", 1},
    {"ab", "abc", -1}, {"", "", 0}, {"\xff", "\x01", 1}, {"\x01", "\x80", -1},
  };
  for (auto &c : cmp) CHECK_EQ_INT(sign(strcmp(c.a, c.b)), c.want);
  // The library's own result, not the compiler's folding of constants.
  const char *volatile hi = "\xff", *volatile lo = "\x01";
  CHECK_EQ_INT(strcmp(hi, lo), 0xff - 0x01);
  CHECK_EQ_INT(strcmp(lo, hi), 0x01 - 0xff);
  CHECK_EQ_INT(strncmp("abcx", "abcy", 3), 0);
  CHECK(strncmp("abcx", "abcy", 4) < 0);
  CHECK_EQ_INT(strncmp("ab", "ab\0z", 10), 0);
  CHECK(strncmp("\xff", "a", 1) > 0);
  CHECK_EQ_INT(strncmp("a", "b", 0), 0);

  const unsigned char ff = 0xff, one = 0x01;
  CHECK_EQ_INT(memcmp(&ff, &one, 1), 1);
  CHECK_EQ_INT(memcmp(&one, &ff, 1), -1);
  CHECK_EQ_INT(memcmp("abcd", "abce", 3), 0);
  CHECK_EQ_INT(memcmp("abcd", "abce", 4), -1);
  CHECK_EQ_INT(memcmp("a\0b", "a\0c", 3), -1);
  CHECK_EQ_INT(memcmp("x", "y", 0), 0);
  // whole words pass at once; the differing one goes byte by byte, unsigned
  CHECK_EQ_INT(memcmp("abcdefghi", "abcdefghi", 9), 0);
  CHECK_EQ_INT(memcmp("abcde\xff" "gh", "abcde\x01" "gh", 8), 1);
  CHECK_EQ_INT(memcmp("abcdefgh\x01", "abcdefgh\xff", 9), -1);
  CHECK_EQ_INT(memcmp("abcdXfgh", "abcdYfgh", 8), -1);

  CHECK(strcasecmp("ABC", "abd") < 0);
  CHECK_EQ_INT(strcasecmp("ABC", "abc"), 0);
  CHECK_EQ_INT(strcasecmp("Hello", "hELLO"), 0);
  CHECK(strcasecmp("abc", "ABCD") < 0);
  CHECK(strcasecmp("b", "A") > 0);
  CHECK_EQ_INT(strncasecmp("Path=x", "path=", 5), 0);
  CHECK(strncasecmp("Path=x", "path=", 6) > 0);
  CHECK_EQ_INT(strncasecmp("a", "B", 0), 0);
  // Letters are mapped to upper case: '_' (0x5f) lies between 'Z' and 'a'.
  CHECK(strcasecmp("a", "_") < 0);
  CHECK_EQ_INT(strcasecmp("x", "X"), 0);
  // Code page 437: 0x87 is the lower case of 0x80.
  CHECK_EQ_INT(strcasecmp("\x87", "\x80"), 0);
  CHECK(strcasecmp("\xb0", "\xb1") < 0);
}

static void test_copy() {
  char buf[16];
  memset(buf, 'z', sizeof buf);
  CHECK(strcpy(buf, "abc") == buf);
  CHECK_EQ_STR(buf, "abc");
  CHECK(strcat(buf, "de") == buf);
  CHECK_EQ_STR(buf, "abcde");
  CHECK_EQ_STR(strncat(buf, "fghij", 2), "abcdefg");
  memset(buf, 'z', sizeof buf);
  strncpy(buf, "ab", 6);
  CHECK(memcmp(buf, "ab\0\0\0\0z", 7) == 0);
  strncpy(buf, "abcdef", 3);
  CHECK(memcmp(buf, "abc\0", 4) == 0);
  CHECK_EQ_INT(strlen(""), 0);
  CHECK_EQ_INT(strlen("abc"), 3);
  CHECK_EQ_INT(strnlen("abcdef", 4), 4);
  CHECK_EQ_INT(strnlen("ab", 4), 2);
  CHECK_EQ_INT(strnlen(0, 4), 0);

  // memcpy and memset over lengths and alignments around the word size.
  unsigned char src[64], dst[80];
  for (int i = 0; i < 64; ++i) src[i] = (unsigned char)(i * 7 + 1);
  for (int off = 0; off < 4; ++off)
    for (int n = 0; n < 40; ++n) {
      memset(dst, 0xee, sizeof dst);
      CHECK(memcpy(dst + off, src + 3, n) == dst + off);
      CHECK(memcmp(dst + off, src + 3, n) == 0);
      CHECK(dst[off + n] == 0xee);
      if (off) CHECK(dst[off - 1] == 0xee);
      memset(dst, 0, sizeof dst);
      CHECK(memset(dst + off, 0x1ab, n) == dst + off);
      int ok = 1;
      for (int i = 0; i < n; ++i) ok &= dst[off + i] == 0xab;
      CHECK(ok && dst[off + n] == 0 && (off == 0 || dst[off - 1] == 0));
    }

  // memmove in both directions over overlapping ranges.
  char mv[] = "0123456789";
  CHECK(memmove(mv + 2, mv, 5) == mv + 2);
  CHECK_EQ_STR(mv, "0101234789");
  char mv2[] = "0123456789";
  memmove(mv2, mv2 + 3, 7);
  CHECK_EQ_STR(mv2, "3456789789");
  memmove(mv2, mv2, 10);
  CHECK_EQ_STR(mv2, "3456789789");

  char cc[8];
  memset(cc, 0, sizeof cc);
  CHECK(memccpy(cc, "ab:cd", ':', 5) == cc + 3);
  CHECK(memcmp(cc, "ab:\0", 4) == 0);
  CHECK(memccpy(cc, "abcd", ':', 4) == 0);
  CHECK(memcmp(cc, "abcd", 4) == 0);

  char *d = strdup("copy me");
  CHECK(d && strcmp(d, "copy me") == 0);
  free(d);
}

static void test_strtok() {
  char s[] = ",,a,b;;c,,";
  CHECK_EQ_STR(strtok(s, ",;"), "a");
  CHECK_EQ_STR(strtok(0, ",;"), "b");
  CHECK_EQ_STR(strtok(0, ",;"), "c");
  CHECK(strtok(0, ",;") == 0);
  CHECK(strtok(0, ",;") == 0);
  char t[] = " ; ";
  CHECK(strtok(t, " ;") == 0);
  char u[] = "one";
  CHECK_EQ_STR(strtok(u, " "), "one");
  CHECK(strtok(0, " ") == 0);
}

static void test_swab_wide() {
  const unsigned char in[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  unsigned char out[9];
  memset(out, 0, sizeof out);
  swab(in, out, 5);
  const unsigned char want[] = {2, 1, 4, 3, 0};
  CHECK(memcmp(out, want, 5) == 0);
  memset(out, 0, sizeof out);
  swab(in, out, 1);
  CHECK(out[0] == 0);
  m_swabw(in, out, 9);
  const unsigned char wantw[] = {3, 4, 1, 2, 7, 8, 5, 6, 0};
  CHECK(memcmp(out, wantw, 9) == 0);
  memset(out, 0, sizeof out);
  m_swabw(in, out, 3);
  CHECK(out[0] == 0);

  wchar_t wc = 99;
  CHECK_EQ_INT(mbtowc(&wc, 0, 1), 0);
  CHECK_EQ_INT(mbtowc(&wc, "a", 0), 0);
  CHECK_EQ_INT(mbtowc(0, "a", 1), 1);
  CHECK_EQ_INT(mbtowc(&wc, "\xe9", 1), 1);
  CHECK_EQ_INT(wc, 0xe9);
  CHECK_EQ_INT(mbtowc(&wc, "", 1), 0);
  CHECK_EQ_INT(wc, 0);
  wchar_t w[8];
  for (auto &x : w) x = 7;
  CHECK_EQ_INT(mbstowcs(w, "abc", 8), 3);
  CHECK(w[0] == 'a' && w[2] == 'c' && w[3] == 0 && w[4] == 7);
  CHECK_EQ_INT(mbstowcs(w, "abcdef", 2), 2);
  CHECK_EQ_INT(mbstowcs(0, "abcdef", 2), 6);
  CHECK_EQ_INT(mbstowcs(w, "\xe9", 8), 1);
  CHECK_EQ_INT(w[0], 0xe9);  // bytes are not sign-extended
  char mb[8];
  memset(mb, '#', sizeof mb);
  const wchar_t wide[] = {'x', 0xe9, 'z', 0};
  CHECK_EQ_INT(wcstombs(mb, wide, 8), 3);
  CHECK(memcmp(mb, "x\xe9z\0#", 5) == 0);
  CHECK_EQ_INT(wcstombs(mb, wide, 2), 2);
  CHECK_EQ_INT(wcstombs(0, wide, 1), 3);
  CHECK_EQ_INT(abs(-5), 5);
  CHECK_EQ_INT(abs(5), 5);
  div_t q = div(-7, 2);
  CHECK(q.quot == -3 && q.rem == -1);
  ldiv_t lq = ldiv(7, -2);
  CHECK(lq.quot == -3 && lq.rem == 1);
}

static void test_words() {
  // strlen, strchr, memchr and memcpy take four or sixteen bytes at a time
  // in the middle: every start alignment within sixteen bytes, every length
  // up to past a few words and then past the short copies' limit, the byte
  // sought at every place, and nothing written outside the copy.
  static char buf[400], dst[400];
  int bad = 0;
  for (int at = 0; at < 16; ++at)
    for (int len = 0; len < 300; len += len < 40 ? 1 : 7) {
      memset(buf, 'x', sizeof buf);
      char *s = buf + at;
      s[len] = 0;
      bad += strlen(s) != (size_t)len;
      for (int k = 0; k < len; ++k) {
        s[k] = (char)0x80;
        bad += memchr(s, 0x80, len) != s + k;
        bad += memchr(s, 0x80, k) != 0;
        bad += strchr(s, 0x80) != s + k;
        s[k] = 'x';
      }
      bad += memchr(s, 'y', len) != 0;
      s[len + 1] = 'y';  // beyond the terminator: not found
      bad += strchr(s, 'y') != 0 || strchr(s, 0) != s + len;
      s[len + 1] = 'x';
      memset(dst, '-', sizeof dst);
      for (int k = 0; k < len; ++k) s[k] = (char)('a' + k);
      bad += memcpy(dst + 1 + at, s, len) != dst + 1 + at;
      bad += dst[at] != '-' || dst[1 + at + len] != '-' || memcmp(dst + 1 + at, s, len) != 0;
      // memmove by up to 8 bytes either way over the same bytes.
      for (int by = -8; by <= 8; ++by) {
        char ref[400], mv[400];
        for (int k = 0; k < 400; ++k) ref[k] = mv[k] = (char)k;
        char *from = mv + 20 + at, *to = from + by;
        bad += memmove(to, from, len) != to;
        for (int k = 0; k < len; ++k) ref[20 + at + by + k] = (char)(20 + at + k);
        bad += memcmp(ref, mv, 400) != 0;
      }
    }
  CHECK_EQ_INT(bad, 0);
}

int main() {
  test_words();
  test_search();
  test_compare();
  test_copy();
  test_strtok();
  test_swab_wide();
  return CHECK_DONE();
}
