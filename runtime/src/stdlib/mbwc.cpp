// Wide characters are one byte: every locale is single-byte.
#include <stdlib.h>

namespace {
// Copies up to n characters, the NUL included; answers the number before
// the NUL (at most n). A NULL dst only counts.
template <class To, class From>
size_t copychars(To *dst, const From *src, size_t n) {
  size_t i = 0;
  if (!dst) {
    while (src[i]) ++i;
    return i;
  }
  for (; i < n; ++i) {
    dst[i] = (To)src[i];
    if (!src[i]) break;
  }
  return i;
}
}  // namespace

extern "C" {

int mbtowc(wchar_t *pwc, const char *s, size_t n) {
  if (!s || n == 0) return 0;
  if (!pwc) return 1;
  *pwc = (wchar_t)(unsigned char)*s;
  return *s ? 1 : 0;
}

int mblen(const char *s, size_t n) {
  if (!s || n == 0) return 0;
  return *s ? 1 : 0;
}

int wctomb(char *s, wchar_t wc) {
  if (!s) return 0;
  *s = (char)wc;
  return 1;
}

size_t mbstowcs(wchar_t *dst, const char *src, size_t n) {
  return copychars(dst, (const unsigned char *)src, n);
}

size_t wcstombs(char *dst, const wchar_t *src, size_t n) {
  return copychars(dst, src, n);
}
}
