// The page layer beneath the allocator: one 16 MB range of address space,
// committed page by page up to the break.
#include <stdlib.h>
#include <zeb/heap.h>
#include <zeb/win32.h>
#include "heap_int.h"

extern "C" {
char *m_heapbase;
char *m_heapbrk;
static int reserved;   // 0 not tried, 1 granted, -1 refused
}

namespace {
constexpr unsigned PAGE = 4096;
inline unsigned pageof(unsigned a) { return a & ~(PAGE - 1); }
}

// Reserves the range once. The fixed address is asked for first; a process
// started by another Win32 process often has that address taken already, so
// the same 16 MB are then reserved wherever the system puts them.
extern "C" int m_heapreserve(void) {
  if (reserved) return reserved > 0 ? 0 : -1;
  void *p = VirtualAlloc((void *)HEAP_ADDR, HEAP_RANGE, MEM_RESERVE, PAGE_READWRITE);
  if (!p) p = VirtualAlloc(0, HEAP_RANGE, MEM_RESERVE, PAGE_READWRITE);
  if (!p) {
    reserved = -1;
    return -1;
  }
  reserved = 1;
  m_heapbase = m_heapbrk = (char *)p;
  return 0;
}

extern "C" int m_brk(unsigned addr) {
  if (reserved <= 0) return -1;
  unsigned lo = (unsigned)m_heapbase, hi = lo + HEAP_RANGE;
  if (addr <= lo || addr > hi) return -1;
  unsigned old = (unsigned)m_heapbrk;
  if (addr > old) {
    // Pages after the one holding the old break's last byte, up to the one
    // holding the new break's last byte.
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

extern "C" void *m_sbrk(int increment) {
  if (m_heapreserve() < 0) return 0;
  char *old = m_heapbrk;
  long long want = (long long)(unsigned)old + increment;
  if (want < 0 || want > 0xffffffffLL) return 0;
  if (increment && m_brk((unsigned)want) < 0) return 0;
  return old;
}
