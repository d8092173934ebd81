// Per-size free lists over the runtime's heap.
#include "pool.h"
#include <stdlib.h>
#include <string.h>
#include "rp6.h"

namespace rp6 {
namespace {
// Each block carries its class in the 8 bytes before it. Classes 0-15 are
// multiples of 16 bytes up to 256, classes 16-24 powers of two from 512 to
// 128 KB; class 255 is a heap block of its own.
constexpr unsigned char BIG = 255;
constexpr int NCLASS = 25;
struct header {
  unsigned size;
  unsigned char cls;
  unsigned char pad[3];
};
static_assert(sizeof(header) == 8);
void *freelist[NCLASS];

int class_of(size_t n, size_t *rounded) {
  if (n <= 256) {
    size_t r = (n + 15) & ~(size_t)15;
    if (r == 0) r = 16;
    *rounded = r;
    return (int)(r / 16) - 1;
  }
  size_t r = 512;
  int c = 16;
  while (r < n && c < NCLASS - 1) {
    r <<= 1;
    ++c;
  }
  if (r < n) return BIG;
  *rounded = r;
  return c;
}

void release_all() {
  for (int c = 0; c < NCLASS; ++c) {
    while (freelist[c]) {
      void *p = freelist[c];
      freelist[c] = *(void **)p;
      free((header *)p - 1);
    }
  }
}
}  // namespace

void *ralloc(size_t n, const char *tag) {
  size_t r = n;
  int c = class_of(n, &r);
  if (c != BIG && freelist[c]) {
    void *p = freelist[c];
    freelist[c] = *(void **)p;
    return p;
  }
  if (c == BIG) r = n;
  if (r > 0x7ffffff0u - sizeof(header)) fatal_alloc(tag);
  header *h = (header *)malloc(r + sizeof(header));
  if (!h) {
    // Blocks kept for other sizes may be what the heap lacks.
    release_all();
    h = (header *)malloc(r + sizeof(header));
    if (!h) fatal_alloc(tag);
  }
  h->size = (unsigned)r;
  h->cls = (unsigned char)c;
  return h + 1;
}

void *zalloc(size_t n, const char *tag) {
  void *p = ralloc(n, tag);
  if (n > 128) {
    memset(p, 0, n);
    return p;
  }
  // Small records as words: blocks are 16-byte multiples, so the rounded
  // size is always there to clear.
  unsigned *w = (unsigned *)p;
  for (size_t i = 0, k = (n + 3) / 4; i < k; ++i) w[i] = 0;
  return p;
}

void zfree(void *p) {
  if (!p) return;
  header *h = (header *)p - 1;
  if (h->cls == BIG) {
    free(h);
    return;
  }
  *(void **)p = freelist[h->cls];
  freelist[h->cls] = p;
}
}  // namespace rp6
