// The library's heap against the plain walk of its rules (refheap.h): the
// same operations on both give the same block for every allocation and the
// same break after every step.
//   t_reference [SEED [OPERATIONS]]
// The operations: malloc of 0 to 64 KB with a heavy small end, free in
// random order, realloc up and down, calloc, and rounds that grow the heap
// to its 16 MB limit and free everything back. Every live block carries its
// slot's tag in its first and last bytes, checked when it is freed or
// moved, so an index that wrote into a live block shows too.
#include <stdlib.h>
#include <string.h>
#include <zeb/heap.h>
#include <zeb/win32.h>
#include "check.h"
#include "heap/heap_int.h"
#include "refheap.h"

namespace {
unsigned long long state;
unsigned rnd() {
  state = state * 6364136223846793005ull + 1442695040888963407ull;
  return (unsigned)(state >> 33);
}

// 0 to 64 KB, most of them small.
unsigned size() {
  unsigned r = rnd() % 100;
  if (r < 3) return 0;
  if (r < 60) return 1 + rnd() % 64;
  if (r < 85) return 65 + rnd() % 960;
  if (r < 97) return 1025 + rnd() % 7168;
  return 8193 + rnd() % 57344;
}

struct Slot {
  char *lib;      // the library's block, NULL when the slot is empty
  char *ref;      // the reference's
  unsigned n;     // bytes asked for
};
constexpr int NSLOTS = 8192;
Slot *slots;
char *libbase;    // where the library's heap starts
long step;

unsigned long off(const void *p, const char *base) { return p ? (unsigned long)((const char *)p - base) : 0; }

bool same(const void *lib, const void *ref) {
  return (lib == 0) == (ref == 0) && off(lib, libbase) == off(ref, ref::m_heapbase);
}

bool same_break() {
  return off(m_sbrk(0), libbase) == off(ref::m_heapbrk, ref::m_heapbase);
}

// The slot number's low byte first, its high byte last (blocks of 2 bytes
// or more).
void tag(Slot &s, int i) {
  if (s.n == 0) return;
  if (s.n > 1) s.lib[s.n - 1] = (char)(i >> 8);
  s.lib[0] = (char)i;
}

bool tagged(const Slot &s, int i) {
  if (s.n == 0) return true;
  return s.lib[0] == (char)i && (s.n == 1 || s.lib[s.n - 1] == (char)(i >> 8));
}

int failed;
void report(const char *what, const Slot &s) {
  if (failed++ > 10) return;
  check::out("FAIL step ");
  check::num(step);
  check::out(": ");
  check::out(what);
  check::out(": library offset ");
  check::num((long)off(s.lib, libbase));
  check::out(", reference offset ");
  check::num((long)off(s.ref, ref::m_heapbase));
  check::out("\n");
}

void put(int i, char *lib, char *ref, unsigned n) {
  Slot &s = slots[i];
  s.lib = lib;
  s.ref = ref;
  s.n = n;
  if (!same(lib, ref)) report("malloc", s);
  if (lib) tag(s, i);
}

void release(int i) {
  Slot &s = slots[i];
  if (!s.lib && !s.ref) return;
  if (!tagged(s, i)) report("block damaged", s);
  free(s.lib);
  ref::free(s.ref);
  s.lib = s.ref = 0;
}

void one(int i) {
  Slot &s = slots[i];
  unsigned r = rnd() % 100;
  if (s.lib || s.ref) {
    if (r < 55) {
      release(i);
    } else {
      // realloc up or down; on failure both keep the old block.
      unsigned n = r < 80 ? size() : s.n + rnd() % (s.n + 64);
      char *l = (char *)realloc(s.lib, n);
      char *f = (char *)ref::realloc(s.ref, n);
      Slot t = {l, f, n};
      if (!same(l, f)) report("realloc", t);
      if (l) {
        if (!(l[0] == (char)i || s.n == 0 || n == 0)) report("realloc lost the bytes", t);
        s.lib = l;
        s.ref = f;
        s.n = n;
        tag(s, i);
      }
    }
  } else if (r < 8) {
    unsigned k = 1 + rnd() % 16, m = 1 + rnd() % 256;
    char *l = (char *)calloc(k, m);
    bool zero = true;
    for (unsigned j = 0; l && j < k * m; ++j) zero &= l[j] == 0;
    if (!zero) report("calloc did not clear", slots[i]);
    put(i, l, (char *)ref::calloc(k, m), k * m);
  } else {
    unsigned n = size();
    put(i, (char *)malloc(n), (char *)ref::malloc(n), n);
  }
  if (!same_break()) report("break", s);
}

// Grows both heaps until an allocation fails, then frees the blocks in
// random order.
void to_the_limit() {
  int order[NSLOTS];
  int n = 0;
  for (int i = 0; i < NSLOTS; ++i)
    if (!slots[i].lib && !slots[i].ref) order[n++] = i;
  int used = 0;
  for (; used < n; ++used, ++step) {
    int i = order[used];
    unsigned want = 4096 + rnd() % 65536;
    put(i, (char *)malloc(want), (char *)ref::malloc(want), want);
    if (!same_break()) report("break", slots[i]);
    if (!slots[i].lib) break;
  }
  if (used == n) report("the limit was not reached", slots[0]);
  for (int j = used; j > 0; --j, ++step) {
    int k = (int)(rnd() % (unsigned)j);
    int i = order[k];
    order[k] = order[j - 1];
    release(i);
    if (!same_break()) report("break", slots[i]);
  }
}
}  // namespace

int main(int argc, char **argv) {
  unsigned seed = argc > 1 ? (unsigned)atoi(argv[1]) : 1;
  long ops = argc > 2 ? atol(argv[2]) : 1000000;
  state = seed;
  slots = (Slot *)VirtualAlloc(0, NSLOTS * sizeof(Slot), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  CHECK(slots != 0);
  if (!slots) return CHECK_DONE();

  // Take every free block of the library's heap in 8-byte pieces until one
  // comes from the break: then at most one free block is left, the rest of
  // the new top, and the rover is at the list head. The reference starts so.
  char *rest = 0;
  for (;;) {
    char *brk = (char *)m_sbrk(0);
    char *p = (char *)malloc(0);
    CHECK(p != 0);
    if (!p) return CHECK_DONE();
    if (p - 8 == brk) {
      rest = p;
      break;
    }
  }
  libbase = m_heapbase;
  char *brk = (char *)m_sbrk(0);
  ref::start((unsigned)(rest - libbase), (unsigned)(brk - rest), (unsigned)(brk - libbase));

  for (step = 0; step < ops && failed == 0; ++step) {
    if (step % 200000 == 100000) to_the_limit();
    one((int)(rnd() % NSLOTS));
  }
  for (int i = 0; i < NSLOTS; ++i) release(i);
  CHECK(same_break());
  CHECK_EQ_INT(failed, 0);
  return CHECK_DONE();
}
