// Recycling allocator for rp6's many small records. Blocks are taken from
// per-size free lists and handed back to them, so the macro engine's
// allocate-and-free churn costs a few instructions instead of a heap walk.
// Large blocks go straight to the heap. A failed allocation ends the run
// through the engine's fatal report with the record's tag.
#ifndef RP6_POOL_H
#define RP6_POOL_H
#include <stddef.h>

namespace rp6 {
// A zero-filled block of n bytes; tag names the record in the report.
void *zalloc(size_t n, const char *tag);
// A block of n bytes whose content is not cleared.
void *ralloc(size_t n, const char *tag);
void zfree(void *p);
}  // namespace rp6
#endif
