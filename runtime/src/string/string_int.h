// Private helpers of the string area.
#ifndef ZEB_STRING_INT_H
#define ZEB_STRING_INT_H
// The memory and string primitives must never be compiled into calls of
// themselves: no loop may become a call of memcpy, memset or strlen.
#pragma GCC optimize("no-tree-loop-distribute-patterns")
#endif
