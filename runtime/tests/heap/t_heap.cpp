// The allocator: block sizes, near-fit and smallest-fit choice, merging,
// in-place realloc, exhaustion and calloc overflow.
#include <stdlib.h>
#include <string.h>
#include <zeb/heap.h>
#include "check.h"

namespace {
unsigned bsize(void *p) { return *(unsigned *)((char *)p - 8); }
}

int main() {
  // malloc(0) is the header alone; sizes round to 8 plus the header.
  void *z = malloc(0);
  CHECK(z != 0);
  CHECK_EQ_INT(bsize(z), 8);
  void *a = malloc(1), *b = malloc(8), *c = malloc(9);
  CHECK_EQ_INT(bsize(a), 16);
  CHECK_EQ_INT(bsize(b), 16);
  CHECK_EQ_INT(bsize(c), 24);
  CHECK(((unsigned)a & 7) == 0);

  // A freed block merges with a free block before it and with one after
  // it; the merged block serves a larger request in its place.
  void *p1 = malloc(100), *p2 = malloc(100), *guard = malloc(8);
  free(p1);
  free(p2);   // merges with p1 before it
  void *p3 = malloc(200);
  CHECK(p3 == p1);
  void *q1 = malloc(100), *q2 = malloc(100), *guard2 = malloc(8);
  free(q2);
  free(q1);   // merges with q2 after it
  void *q3 = malloc(200);
  CHECK(q3 == q1);
  free(p3);
  free(q3);
  (void)guard2;

  // Near fit: the first block within 16 bytes is taken even when a closer
  // fit comes later in the list.
  void *h[6];
  for (int i = 0; i < 6; ++i) h[i] = malloc(i == 1 ? 128 : i == 3 ? 120 : 8);
  free(h[1]);   // 136-byte block
  free(h[3]);   // 128-byte block, a closer fit for 120 bytes
  void *nf = malloc(112);   // needs 120: 136 <= 120 + 16, taken first
  CHECK(nf == h[1]);
  free(nf);

  // Smallest adequate block when nothing fits near.
  void *s[8];
  for (int i = 0; i < 8; ++i) s[i] = malloc(i == 1 ? 400 : i == 3 ? 300 : i == 5 ? 600 : 8);
  free(s[1]);
  free(s[3]);
  free(s[5]);
  void *sm = malloc(312);   // needs 320: 408 is the smallest block above 336
  CHECK(sm == s[1]);

  // realloc: smaller keeps the pointer; larger at the top of the heap too.
  char *r = (char *)malloc(64);
  memset(r, 'x', 64);
  CHECK(realloc(r, 16) == r);
  char *top = (char *)malloc(3000);   // no hole is that big: from the top
  memset(top, 'y', 32);
  char *grown = (char *)realloc(top, 9000);
  CHECK(grown == top);
  CHECK(grown[31] == 'y');
  // Growing into a free neighbour keeps the pointer too, far from the
  // break, and leaves the block after it alone.
  char *g1 = (char *)malloc(2000), *g2 = (char *)malloc(4000), *g3 = (char *)malloc(8);
  strcpy(g3, "guard");
  char *brk = (char *)m_sbrk(0);
  free(g2);
  CHECK(realloc(g1, 5000) == g1);
  CHECK((char *)m_sbrk(0) == brk);
  CHECK_EQ_STR(g3, "guard");
  // The tail that a shrinking realloc cuts off is a free block of its own:
  // the next request of its size gets it.
  char *t = (char *)malloc(1000), *tguard = (char *)malloc(8);
  CHECK(realloc(t, 100) == t);
  CHECK((char *)malloc(880) == t + 112);
  (void)tguard;
  // A moved block keeps its bytes.
  // m1 needs a neighbour in use; where the heap's holes put m2 elsewhere,
  // try again until the two lie side by side.
  char *m1 = (char *)malloc(24);
  char *m2 = (char *)malloc(8);
  for (int tries = 0; m2 != m1 + 32 && tries < 64; ++tries) {
    m1 = (char *)malloc(24);
    m2 = (char *)malloc(8);
  }
  CHECK(m2 == m1 + 32);
  strcpy(m1, "keep these bytes");
  char *m3 = (char *)realloc(m1, 3000);
  CHECK(m3 != 0 && m3 != m1);
  CHECK_EQ_STR(m3, "keep these bytes");
  (void)m2;
  (void)guard;

  // calloc clears and refuses a product beyond 32 bits.
  unsigned char *cz = (unsigned char *)calloc(10, 10);
  int sum = 0;
  for (int i = 0; i < 100; ++i) sum += cz[i];
  CHECK_EQ_INT(sum, 0);
  // Sizes the compiler would reject outright go through a volatile.
  volatile size_t big_n = 0x10000, huge = 0xffffffffu, almost = 0xfffffff0u;
  CHECK(calloc(big_n, big_n + 1) == 0);

  // Exhaustion: about 16 MB in all, then NULL, and the heap still works.
  int blocks = 0;
  while (malloc(1 << 20)) ++blocks;
  CHECK(blocks >= 14 && blocks <= 16);
  CHECK(malloc(0x7fffffff) == 0);
  CHECK(malloc(huge) == 0);
  CHECK(realloc(a, almost) == 0);
  CHECK(malloc(16) != 0);
  return CHECK_DONE();
}
