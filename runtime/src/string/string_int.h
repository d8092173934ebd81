// Private helpers of the string area.
#ifndef ZEB_STRING_INT_H
#define ZEB_STRING_INT_H
// The memory and string primitives must never be compiled into calls of
// themselves: no loop may become a call of memcpy, memset or strlen.
#pragma GCC optimize("no-tree-loop-distribute-patterns")

// A word of bytes that may alias any other object, for reading and writing
// strings four bytes at a time.
typedef unsigned word __attribute__((__may_alias__));
// Nonzero when a byte of v is 0.
inline unsigned haszero(unsigned v) { return (v - 0x01010101u) & ~v & 0x80808080u; }
#endif
