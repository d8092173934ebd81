// Creating the files of extracted members and passed files, shortening names
// the volume refuses, writing member data (-q text, -s -S -b swaps), and
// setting times and modes, directories last and deepest first.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <utime.h>
#include <zeb/msg.h>
#include <zeb/path.h>
#include <zeb/string.h>
#include <zeb/win32.h>
#include "pakt.h"

namespace {
// Directories whose attributes wait for the end of the run, newest first.
struct Deferred {
  struct stat st;
  Deferred *next;
  char name[1];
};
Deferred *deferred;
bool deferred_registered;

bool defer_directory(const char *name, const struct stat *st) {
  size_t n = strlen(name);
  Deferred *d = (Deferred *)malloc(sizeof *d + n);
  if (!d) return false;
  d->st = *st;
  memcpy(d->name, name, n + 1);
  d->next = deferred;
  deferred = d;
  if (!deferred_registered) {
    atexit([] { apply_deferred_now(); });
    deferred_registered = true;
  }
  return true;
}

// The parent directory of the last target made with -d: members of one
// directory follow each other, and its parents need no second look.
char known_parent[kNameMax + 1];

// The length of target's parent part (0 without one).
size_t parent_length(const char *target) {
  const char *slash = nullptr;
  for (const char *p = target; *p; ++p)
    if (*p == '/' || *p == '\\') slash = p;
  return slash ? (size_t)(slash - target) : 0;
}

bool parents_known(const char *target) {
  size_t n = parent_length(target);
  return n == 0 || (n < sizeof known_parent && strncmp(known_parent, target, n) == 0 && known_parent[n] == 0);
}

void remember_parents(const char *target) {
  size_t n = parent_length(target);
  if (n >= sizeof known_parent) return;
  memcpy(known_parent, target, n);
  known_parent[n] = 0;
}

// The volume serial and file index of an existing file; false when the
// system cannot tell them.
bool file_identity(const char *path, DWORD id[3]) {
  HANDLE h = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  bool ok = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  if (!ok || (info.nFileIndexHigh == 0 && info.nFileIndexLow == 0)) return false;
  id[0] = info.dwVolumeSerialNumber;
  id[1] = info.nFileIndexHigh;
  id[2] = info.nFileIndexLow;
  return true;
}

// Whether source and target are one file: by the system's identity of the
// two, else by their full paths compared without case.
bool same_file(const char *source, const char *target) {
  DWORD a[3], b[3];
  if (file_identity(source, a) && file_identity(target, b)) return memcmp(a, b, sizeof a) == 0;
  char fa[MAX_PATH + 1], fb[MAX_PATH + 1];
  DWORD la = GetFullPathNameA(source, sizeof fa, fa, nullptr), lb = GetFullPathNameA(target, sizeof fb, fb, nullptr);
  return la && lb && la < sizeof fa && lb < sizeof fb && strcasecmp(fa, fb) == 0;
}

}  // namespace

int create_target(char *target, struct stat *st, unsigned hmode, unsigned size, bool link, bool symlink,
                  const char *source) {
  (void)size;
  if (hmode == 0xF000) return -1;
  unsigned type = hmode & 0xF000;
  bool from_archive = st->st_dev == -1;
  if (!(opt.u && from_archive)) {
    struct stat ts;
    // An existing directory for a directory is not replaced, only finished.
    if (stat(target, &ts) == 0 && !(S_ISDIR(ts.st_mode) && type == 0x4000)) {
      if (!opt.u && ts.st_mtime >= st->st_mtime) {
        fprintf(stderr, msg(1142, "Existing file \"%s\" is newer\n"), target);
        return -1;
      }
      if (!from_archive && S_ISREG(st->st_mode) && source && same_file(source, target)) {
        m_error("236##source \"%s\" and target \"%s\" are identical", source, target);
        return -1;
      }
    }
  }
  if (type == 0x4000) {
    size_t n = strlen(target);
    while (n > 1 && (target[n - 1] == '/' || target[n - 1] == '\\')) target[--n] = 0;
  }
  if (opt.d && !parents_known(target)) {
    if (m_mkparents(target) < 0) {
      m_warn(msg(1143, "cannot create parent directory to \"%s\""), target);
      return -1;
    }
    remember_parents(target);
  }
  if (link) {
    fprintf(stderr, msg(1145, "%s: %s: links not supported by OS\n"), m_progname, target);
    return -1;
  }
  if (symlink) {
    fprintf(stderr, msg(1499, "%s: %s: symbolic links not supported by OS\n"), m_progname, target);
    return -1;
  }
  int local = (int)header_to_mode(hmode);
  switch (type) {
  case 0x1000:
    if (mkfifo(target, local) < 0) {
      errno = EINVAL;  // the library has no FIFOs
      m_warn("%s", target);
      return -1;
    }
    return 0;
  case 0x2000:
  case 0x6000:
    if (mknod(target, (int)type | local, 0) < 0) {
      m_warn(msg(256, "special file \"%s\""), target);
      return -1;
    }
    return 0;
  case 0x4000:
    if (mkdir(target, 0777) == 0 || errno == EEXIST) return 0;
    m_warn(msg(404, "directory \"%s\""), target);
    return -1;
  case 0x8000:
    for (bool unlinked = false;;) {
      int fd = open(target, O_WRONLY | O_CREAT | O_TRUNC, local & ~0xE00);
      if (fd >= 0) return fd;
      struct stat ts;
      if (errno == EACCES && !unlinked && stat(target, &ts) == 0 && S_ISREG(ts.st_mode) && unlink(target) == 0) {
        // A read-only file that may be replaced.
        unlinked = true;
        continue;
      }
      // Only a name the volume refuses is shortened; a missing parent, a
      // denied access or a full disk is reported as it is.
      if ((errno == ENOENT || errno == ENAMETOOLONG) && convert_name(target)) continue;
      m_warn(msg(1148, "cannot create file \"%s\""), target);
      return -1;
    }
  default:
    return 0;
  }
}

int extract_data(int fd, unsigned size, unsigned char *buf, unsigned bufsize, const char *name, unsigned *sum) {
  FILE *text = nullptr;
  if (opt.q && fd > 0) {
    text = fdopen(fd, "w");
    if (!text) {
      m_warn(m_strmsg("260##write error on file \"%s\""), name);
      close(fd);
      fd = -1;
    }
  }
  int result = 0;
  unsigned s = 0;
  while (size) {
    unsigned k = size < bufsize ? size : bufsize;
    int r = archive_read(buf, k);
    if (r <= 0) {
      if (r == 0) archive_premature_end();
      if (text) fclose(text);
      else if (fd > 0) close(fd);
      if (fd > 0) m_warn(m_strmsg("260##write error on file \"%s\""), name);
      return -1;
    }
    for (unsigned i = 0; i < k; ++i) s += buf[i];
    if (opt.swap & 2) m_swabw(buf, buf, (int)(k & ~3u));
    if (opt.swap & 1) swab(buf, buf, (int)(k & ~1u));
    if (fd < 0) {
      // dropped
    } else if (text) {
      for (unsigned i = 0; i < k; ++i)
        if (buf[i] != '\r') putc(buf[i], text);
    } else if (write(fd, buf, k) != (int)k) {
      m_warn(m_strmsg("260##write error on file \"%s\""), name);
      result = 1;
      close(fd);
      fd = -1;
    }
    size -= k;
  }
  *sum = s;
  if (text) {
    if (fflush(text) != 0 || ferror(text)) {
      m_warn(m_strmsg("260##write error on file \"%s\""), name);
      result = 1;
    }
    fclose(text);
  } else if (fd > 0) {
    close(fd);
  }
  return result;
}

int set_times(const char *name, const struct stat *st, bool keep_access, bool keep_mod) {
  struct utimbuf t;
  t.actime = t.modtime = time(nullptr);
  if (keep_access) t.actime = st->st_atime;
  if (keep_mod) t.modtime = st->st_mtime;
  utime(name, &t);
  return 0;
}

int set_attributes(const char *name, const struct stat *st, bool is_dir) {
  if (is_dir && defer_directory(name, st)) return 0;
  int r = 0;
  if (opt.m) set_times(name, st, false, true);
  if (chmod(name, st->st_mode & ~0xC00) < 0) {
    m_warn(msg(1170, "%s: cannot set mode"), name);
    r = 1;
  } else if ((st->st_mode & 0xC00) && chmod(name, st->st_mode) < 0) {
    // (When only the archive bit 0x200 is set the first call gave the whole
    // mode already.)
    m_warn(msg(1170, "%s: cannot set mode"), name);
    r = 1;
  }
  return r;
}

int apply_deferred_now() {
  int r = 0;
  while (deferred) {
    Deferred *d = deferred;
    deferred = d->next;
    if (set_attributes(d->name, &d->st, false)) r = 1;
    free(d);
  }
  return r;
}
