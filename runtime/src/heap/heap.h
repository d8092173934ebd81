// The allocator's page layer, shared by its members.
#ifndef ZEB_HEAP_H
#define ZEB_HEAP_H
extern "C" {
// Start and current end (break) of the reserved heap range; both 0 until the
// range is reserved.
extern char *m_heapbase;
extern char *m_heapbrk;
}
constexpr unsigned HEAP_RANGE = 0x01000000u;
constexpr unsigned HEAP_ADDR = 0x01000000u;
#endif
