// Binary searches: the standard one over an array, and m_bsearch by index
// with a probe that answers <0, 0 or >0 for the entry at an index, as the
// key lies before, at or after it. m_bsearch gives the index found, or -1.
#include <stdlib.h>
#include <zeb/string.h>

extern "C" {

void *bsearch(const void *key, const void *base, size_t n, size_t size,
              int (*compare)(const void *, const void *)) {
  const unsigned char *b = (const unsigned char *)base;
  size_t lo = 0, hi = n;
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    const void *e = b + mid * size;
    int r = compare(key, e);
    if (r == 0) return (void *)e;
    if (r < 0) hi = mid;
    else lo = mid + 1;
  }
  return 0;
}

int m_bsearch(int n, int (*probe)(int index)) {
  int lo = 0, hi = n - 1;
  while (lo <= hi) {
    int mid = lo + (hi - lo) / 2;
    int r = probe(mid);
    if (r == 0) return mid;
    if (r < 0) hi = mid - 1;
    else lo = mid + 1;
  }
  return -1;
}
}
