// The allocator's page layer, shared by its members.
#ifndef ZEB_HEAP_INT_H
#define ZEB_HEAP_INT_H
extern "C" {
// Start and current end (break) of the reserved heap range; both 0 until the
// range is reserved.
extern char *m_heapbase;
extern char *m_heapbrk;
// Reserves the heap range once: 0, or -1 when no range can be had.
int m_heapreserve(void);
// Sets the break to addr inside the range, committing or decommitting pages:
// 0 or -1.
int m_brk(unsigned addr);
}
constexpr unsigned HEAP_RANGE = 0x01000000u;
constexpr unsigned HEAP_ADDR = 0x01000000u;
#endif
