// The names one search-path directory holds, read once, so that a command
// looked up in many directories costs a look-up only where the file exists.
#ifndef WHICH_DIRCACHE_H
#define WHICH_DIRCACHE_H
#include <stddef.h>

struct dircache {
  int state;          // 0 not read, 1 read, 2 cannot be read: ask the system
  char *pool;         // per entry: 'f' file or 'd' directory, the name in
                      // lower case, a NUL
  unsigned *slots;    // open addressing over pool offsets + 1, 0 = empty
  unsigned mask;
};

// Whether the cache can answer for this file name: plain ASCII without
// separators, patterns, short-name marks or trailing dots and blanks, which
// the system may match in other ways than by spelling.
bool dircache_name_ok(const char *name);

// What the directory whose candidates begin with prefix[0..plen) holds
// under name: 0 nothing, 1 a file, 2 a directory, -1 unknown (the directory
// cannot be listed; ask the system). Reads the directory on first use. The
// listing carries the same record that a look-up of the single name gets.
int dircache_lookup(dircache *c, const char *prefix, size_t plen, const char *name);

#endif
