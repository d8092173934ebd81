/*
 * Directory streams over the Win32 find calls. Opening only checks the path and prepares the
 * record; the first read starts the search and later reads continue it. A position is the count of
 * entries read, so seeking back means searching again from the start.
 */
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <zeb/path.h>
#include "../path/path_int.h"
#include "dir_int.h"

extern "C" DIR *opendir(const char *p) {
  size_t n = p ? strlen(p) : 0;
  if (n >= 257) {
    errno = ENAMETOOLONG;
    return 0;
  }
  DWORD a = p ? GetFileAttributesA(n ? p : ".") : INVALID_FILE_ATTRIBUTES;
  if (!p || !n || a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY)) {
    errno = ENOTDIR;
    return 0;
  }
  DIR *d = (DIR *)malloc(sizeof(DIR));
  if (!d) {
    errno = ENOMEM;
    return 0;
  }
  memset(&d->fd, 0, sizeof d->fd);
  d->h = INVALID_HANDLE_VALUE;
  d->count = 0;
  d->ent.d_name[0] = 0;
  d->fsflags = -1;
  d->done = false;
  memcpy(d->path, p, n + 1);
  // A bare drive such as C: gets no separator, because with one it would name the root instead of
  // the drive's current directory.
  if (!path::issep(p[n - 1]) && !(n == 2 && p[1] == ':')) {
    d->path[n++] = '\\';
    d->path[n] = 0;
  }
  d->len = (int)n;
  return d;
}

extern "C" struct dirent *readdir(DIR *d) {
  if (!d) {
    errno = EBADF;
    return 0;
  }
  if (d->done) return 0;
  if (d->h == INVALID_HANDLE_VALUE) {
    strcpy(d->path + d->len, "*.*");
    d->h = FindFirstFileA(d->path, &d->fd);
    // Cuts the pattern off again, since m_fsflags and m_dirstat use path as the plain directory.
    d->path[d->len] = 0;
    if (d->h == INVALID_HANDLE_VALUE) {
      d->done = true;
      return 0;
    }
  } else if (!FindNextFileA(d->h, &d->fd)) {
    d->done = true;
    return 0;
  }
  ++d->count;
  if (d->fsflags < 0) d->fsflags = m_fsflags(d->path);
  strcpy(d->ent.d_name, d->fd.cFileName);
  path::fixwith(d->ent.d_name, d->fsflags);
  return &d->ent;
}

extern "C" int closedir(DIR *d) {
  if (!d) {
    errno = EBADF;
    return -1;
  }
  if (d->h != INVALID_HANDLE_VALUE) FindClose(d->h);
  free(d);
  return 0;
}

extern "C" long telldir(DIR *d) { return d->count; }

extern "C" void seekdir(DIR *d, long pos) {
  // With count 5 and pos 2, the search is dropped and two entries are read again.
  if (pos < d->count) {
    if (d->h != INVALID_HANDLE_VALUE) FindClose(d->h);
    d->h = INVALID_HANDLE_VALUE;
    d->count = 0;
    d->done = false;
  }
  while (d->count < pos && readdir(d)) {
  }
}
