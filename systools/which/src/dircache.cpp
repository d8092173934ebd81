/*
 * Answers from memory whether a directory holds a name, after one scan at the first lookup. The
 * scan packs the entries into one pool of strings and builds a hash table of pool offsets over it.
 * The outcome, good or failed, is kept in the state, so later changes to the directory go unseen.
 */
#include "dircache.h"
#include <stdlib.h>
#include <string.h>
#include <zeb/win32.h>

namespace {

inline unsigned char fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

unsigned hash(const char *s) {
  unsigned h = 2166136261u;
  for (; *s; ++s) h = (h ^ fold((unsigned char)*s)) * 16777619u;
  return h;
}

// Folds only the name; the pool entry must already be lower case. The last test rejects a longer
// entry, such as "foo.exe" for "foo".
bool same(const char *folded, const char *name) {
  for (; *name; ++folded, ++name)
    if (*folded != (char)fold((unsigned char)*name)) return false;
  return *folded == 0;
}

// Slots hold the offset plus 1, because 0 marks a free slot and ends a probe.
void insert(dircache *c, unsigned off) {
  unsigned i = hash(c->pool + off + 1) & c->mask;
  while (c->slots[i]) i = (i + 1) & c->mask;
  c->slots[i] = off + 1;
}

// Reads the directory: every name into the pool, then the table over it.
bool load(dircache *c, const char *prefix, size_t plen) {
  for (size_t i = 0; i < plen; ++i)
    if (prefix[i] == '*' || prefix[i] == '?') return false;
  char *pattern = (char *)malloc(plen + 2);
  if (!pattern) return false;
  memcpy(pattern, prefix, plen);
  strcpy(pattern + plen, "*");
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA(pattern, &fd);
  free(pattern);
  // No entry at all reads as "file not found": an empty directory.
  if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  size_t used = 0, cap = 4096;
  unsigned count = 0;
  char *pool = (char *)malloc(cap);
  bool ok = pool != 0;
  while (ok) {
    size_t n = strlen(fd.cFileName) + 2;
    if (used + n > cap) {
      char *p = (char *)realloc(pool, cap * 2);
      if (!p) {
        ok = false;
        break;
      }
      pool = p;
      cap *= 2;
    }
    // A kind byte, then the name folded to lower case.
    pool[used] = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 'd' : 'f';
    for (size_t i = 1; i < n; ++i) pool[used + i] = (char)fold((unsigned char)fd.cFileName[i - 1]);
    used += n;
    ++count;
    if (!FindNextFileA(h, &fd)) break;
  }
  FindClose(h);
  // A power of two, so the mask works, and at most half full, so every probe meets a free slot: 20
  // entries get 64 slots.
  unsigned size = 16;
  while (size < count * 2) size *= 2;
  c->slots = ok ? (unsigned *)calloc(size, sizeof *c->slots) : 0;
  if (!c->slots) {
    free(pool);
    return false;
  }
  c->pool = pool;
  c->mask = size - 1;
  for (size_t off = 0; off < used; off += strlen(pool + off) + 1) insert(c, (unsigned)off);
  return true;
}

}  // namespace

bool dircache_name_ok(const char *name) {
  if (!*name) return false;
  const unsigned char *s = (const unsigned char *)name;
  for (; *s; ++s)
    if (*s < 0x21 || *s >= 0x7f || strchr("\\/:*?\"<>|~", *s)) return false;
  return s[-1] != '.';
}

// Gives 2 for a directory, 1 for another entry, 0 for none, -1 if the scan failed. The prefix
// counts only in the first call, so each cache serves one directory.
int dircache_lookup(dircache *c, const char *prefix, size_t plen, const char *name) {
  if (c->state == 0) c->state = load(c, prefix, plen) ? 1 : 2;
  if (c->state != 1) return -1;
  if (!c->slots) return 0;   // a directory without entries
  for (unsigned i = hash(name) & c->mask; c->slots[i]; i = (i + 1) & c->mask) {
    const char *e = c->pool + c->slots[i] - 1;
    if (same(e + 1, name)) return *e == 'd' ? 2 : 1;
  }
  return 0;
}
