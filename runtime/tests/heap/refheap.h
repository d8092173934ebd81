// The heap's choices as a plain walk of the address-ordered circular free
// list, kept here only, to check the library's indexed heap against: the
// same rules, the same growth, on a 16 MB range of its own.
#ifndef ZEB_TEST_REFHEAP_H
#define ZEB_TEST_REFHEAP_H
#include <string.h>
#include <zeb/win32.h>

namespace ref {
constexpr unsigned HEAP_RANGE = 0x01000000u;
inline char *m_heapbase;
inline char *m_heapbrk;

// Reserves the range anywhere: 0 or -1.
inline int m_heapreserve(void) {
  if (m_heapbase) return 0;
  void *p = VirtualAlloc(0, HEAP_RANGE, MEM_RESERVE, PAGE_READWRITE);
  if (!p) return -1;
  m_heapbase = m_heapbrk = (char *)p;
  return 0;
}

// The library's break rule: base < addr <= base + 16 MB, pages committed up
// to the one holding the break's last byte.
inline int m_brk(unsigned addr) {
  constexpr unsigned PAGE = 4096;
  auto pageof = [](unsigned a) { return a & ~(PAGE - 1); };
  unsigned lo = (unsigned)m_heapbase, hi = lo + HEAP_RANGE;
  if (addr <= lo || addr > hi) return -1;
  unsigned old = (unsigned)m_heapbrk;
  if (addr > old) {
    unsigned from = old == lo ? lo : pageof(old - 1) + PAGE;
    unsigned to = pageof(addr - 1) + PAGE;
    if (to > from && !VirtualAlloc((void *)from, to - from, MEM_COMMIT, PAGE_READWRITE)) return -1;
  } else if (addr < old) {
    unsigned from = pageof(addr - 1) + PAGE;
    unsigned to = pageof(old - 1) + PAGE;
    if (to > from) VirtualFree((void *)from, to - from, MEM_DECOMMIT);
  }
  m_heapbrk = (char *)addr;
  return 0;
}

struct Block {
  unsigned size;   // whole block including this header, a multiple of 8
  Block *next;     // next free block (only while free)
};
static_assert(sizeof(Block) == 8);

Block head = {0, &head};
Block *rover = &head;

inline char *end_of(Block *b) { return (char *)b + b->size; }

// Block size for a request of n bytes; 0 when n is beyond any heap.
inline unsigned block_size(unsigned n) {
  if (n > HEAP_RANGE) return 0;
  return (n + 15) & ~7u;
}

inline unsigned round512(unsigned a) { return (a + 511) & ~511u; }

// The free block in front of the position of b in the address-ordered list.
Block *before(Block *b) {
  Block *q;
  if (rover != &head && rover < b) {
    q = rover;
  } else {
    rover = &head;
    q = &head;
  }
  while (q->next != &head && q->next < b) q = q->next;
  return q;
}

void *take(Block *prev, Block *q, unsigned b) {
  if (q->size >= b + 8) {
    Block *rest = (Block *)((char *)q + b);
    rest->size = q->size - b;
    rest->next = q->next;
    prev->next = rest;
    q->size = b;
  } else {
    prev->next = q->next;
  }
  rover = prev;
  return (char *)q + 8;
}

// Moves the break up so that a block starting at start reaches start + b
// (start + b lies above the break); false when the heap cannot grow that far.
bool grow_to(char *start, unsigned b) {
  unsigned long long want = (unsigned long long)(unsigned)start + b;
  return want <= 0xffffffffULL - 511 && m_brk(round512((unsigned)want)) == 0;
}

void *malloc(size_t n) {
  unsigned b = block_size(n);
  if (!b) return 0;
  Block *prev = rover, *q = rover->next;
  Block *best = 0, *bestprev = 0;
  for (;;) {
    if (q->size >= b) {
      if (q->size <= b + 16) return take(prev, q, b);
      if (!best || q->size < best->size) {
        best = q;
        bestprev = prev;
      }
    }
    if (q == rover) break;
    prev = q;
    q = q->next;
  }
  if (best) return take(bestprev, best, b);

  // Grow the heap: extend the highest free block when it ends at the break.
  if (m_heapreserve() < 0) return 0;
  Block *last = &head, *lastprev = &head;
  while (last->next != &head) {
    lastprev = last;
    last = last->next;
  }
  char *brk = m_heapbrk;
  bool extend = last != &head && end_of(last) == brk;
  unsigned long long want = (unsigned long long)(unsigned)brk + b - (extend ? last->size : 0);
  if (want > 0xffffffffULL) return 0;
  unsigned nb = round512((unsigned)want);
  if (nb <= (unsigned)brk || m_brk(nb) < 0) return 0;
  Block *blk;
  Block *blkprev;
  if (extend) {
    blk = last;
    blk->size = nb - (unsigned)blk;
    blkprev = lastprev;
  } else {
    blk = (Block *)brk;
    blk->size = nb - (unsigned)brk;
    blk->next = &head;
    last->next = blk;
    blkprev = last;
  }
  return take(blkprev, blk, b);
}

void free(void *p) {
  if (!p) return;
  Block *b = (Block *)((char *)p - 8);
  Block *q = before(b);
  Block *next = q->next;
  b->next = next;
  q->next = b;
  if (next != &head && end_of(b) == (char *)next) {
    b->size += next->size;
    b->next = next->next;
    if (rover == next) rover = q;
  }
  if (q != &head && end_of(q) == (char *)b) {
    q->size += b->size;
    q->next = b->next;
  }
}

void *realloc(void *p, size_t n) {
  if (!p) return malloc(n);
  unsigned b = block_size(n);
  if (!b) return 0;
  Block *blk = (Block *)((char *)p - 8);
  unsigned s = blk->size;
  if (s >= b) {
    if (s - b >= 8) {
      Block *tail = (Block *)((char *)blk + b);
      tail->size = s - b;
      blk->size = b;
      free((char *)tail + 8);
    }
    return p;
  }
  char *brk = m_heapbrk;
  if (end_of(blk) == brk) {
    if (!grow_to((char *)blk, b)) return 0;
    blk->size = (unsigned)(m_heapbrk - (char *)blk);
    return p;
  }
  Block *nb = (Block *)end_of(blk);
  Block *q = before(blk);
  if (q->next == nb) {
    unsigned merged = s + nb->size;
    if (merged >= b) {
      if (rover == nb) rover = q;
      if (merged >= b + 8) {
        Block *rest = (Block *)((char *)blk + b);
        rest->size = merged - b;
        rest->next = nb->next;
        q->next = rest;
        blk->size = b;
      } else {
        q->next = nb->next;
        blk->size = merged;
      }
      return p;
    }
    if (end_of(nb) == brk) {
      if (!grow_to((char *)blk, b)) return 0;
      if (rover == nb) rover = q;
      q->next = nb->next;
      blk->size = (unsigned)(m_heapbrk - (char *)blk);
      return p;
    }
  }
  void *np = malloc(n);
  if (!np) return 0;
  ::memcpy(np, p, s - 8);
  free(p);
  return np;
}

void *calloc(size_t n, size_t size) {
  unsigned long long total = (unsigned long long)n * size;
  if (total > 0xffffffffULL) return 0;
  void *p = malloc((size_t)total);
  if (p) ::memset(p, 0, (size_t)total);
  return p;
}

// Starts the list with one free block at offset off of size size (none when
// size is 0; the heap below it in use), the break at offset brk and the rover
// at the head.
inline void start(unsigned off, unsigned size, unsigned brk) {
  m_heapreserve();
  VirtualAlloc(m_heapbase, brk, MEM_COMMIT, PAGE_READWRITE);
  m_heapbrk = m_heapbase + brk;
  head.next = &head;
  if (size) {
    Block *b = (Block *)(m_heapbase + off);
    b->size = size;
    b->next = &head;
    head.next = b;
  }
  rover = &head;
}
}  // namespace ref
#endif
