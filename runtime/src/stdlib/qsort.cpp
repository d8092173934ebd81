// Shell sort: the gap starts at n/2 and halves down to 1; each element moves
// down its gap chain while the element before it compares greater. Elements
// are swapped byte by byte. Not stable.
#include <stdlib.h>

namespace {
inline void swapbytes(unsigned char *a, unsigned char *b, size_t size) {
  for (; size; --size, ++a, ++b) {
    unsigned char t = *a;
    *a = *b;
    *b = t;
  }
}
}  // namespace

extern "C" void qsort(void *base, size_t n, size_t size,
                      int (*compare)(const void *, const void *)) {
  unsigned char *b = (unsigned char *)base;
  for (size_t gap = n / 2; gap > 0; gap /= 2) {
    for (size_t i = gap; i < n; ++i) {
      for (size_t j = i; j >= gap; j -= gap) {
        unsigned char *hi = b + j * size, *lo = hi - gap * size;
        if (compare(lo, hi) <= 0) break;
        swapbytes(lo, hi, size);
      }
    }
  }
}
