/*
 * Turns Windows file information into a stat record, from a search result repacked by m_findinfo
 * or from an open handle. m_fillstat maps attributes to mode bits and converts the times at DOS
 * grain, then asks for the owner only when the security flags allow it. Those flags are worked out
 * once by m_ntsecset and shared through m_ntsecurity, so it must run before they are read.
 */
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <zeb/stat.h>
#include <zeb/win32.h>
#include "../rt.h"
#include "stat_int.h"

struct m_ntsecflags m_ntsecurity;
int m_umask;

extern "C" void m_ntsecset(void) {
  if (m_ntsecurity.set) return;
  m_ntsecurity.win95 = m_iswin95();
  // Merely defining the variable, even with an empty value, turns owner lookup off.
  m_ntsecurity.inuse = !m_ntsecurity.win95 && getenv("VX_NTSECURITYINFO_OFF") == 0;
  m_ntsecurity.set = 1;
}

// The record's layout is shared with every caller: eleven fields, 40 bytes.
static_assert(sizeof(struct stat) == 40 && __builtin_offsetof(struct stat, st_size) == 24 &&
              __builtin_offsetof(struct stat, st_ctime) == 36);

namespace {
bool zero(const FILETIME &f) { return f.dwLowDateTime == 0 && f.dwHighDateTime == 0; }
}  // namespace

extern "C" void m_findinfo(const WIN32_FIND_DATAA *fd, BY_HANDLE_FILE_INFORMATION *info) {
  memset(info, 0, sizeof *info);
  info->dwFileAttributes = fd->dwFileAttributes;
  info->ftCreationTime = fd->ftCreationTime;
  info->ftLastAccessTime = fd->ftLastAccessTime;
  info->ftLastWriteTime = fd->ftLastWriteTime;
  info->nFileSizeHigh = fd->nFileSizeHigh;
  info->nFileSizeLow = fd->nFileSizeLow;
  info->dwVolumeSerialNumber = 3;
  info->nNumberOfLinks = 1;
}

// With info null the data comes from h, which must then be a real handle; otherwise the result is
// -1 with EINVAL.
extern "C" int m_fillstat(const BY_HANDLE_FILE_INFORMATION *info, const char *path, void *h, struct stat *st) {
  BY_HANDLE_FILE_INFORMATION q;
  if (!info) {
    if (!h || h == INVALID_HANDLE_VALUE) {
      errno = EINVAL;
      return -1;
    }
    // A failed query is no error: zeroed data yields an ordinary file of size 0 with mode bits
    // 0777 and one link.
    if (!GetFileInformationByHandle(h, &q)) memset(&q, 0, sizeof q);
    info = &q;
  }
  m_ntsecset();
  memset(st, 0, sizeof *st);
  DWORD a = info->dwFileAttributes;
  int mode = (a & FILE_ATTRIBUTE_DIRECTORY) ? S_IFDIR : S_IFREG;
  // Read-only removes the write bits of owner, group and others alike.
  mode |= (a & FILE_ATTRIBUTE_READONLY) ? 0555 : 0777;
  if (a & FILE_ATTRIBUTE_HIDDEN) mode |= S_IHIDDEN;
  if (a & FILE_ATTRIBUTE_SYSTEM) mode |= S_ISYSTEM;
  if (a & FILE_ATTRIBUTE_ARCHIVE) mode |= S_IARCHIVE;
  st->st_mode = mode;
  st->st_ino = (unsigned short)(info->dwVolumeSerialNumber & 0xFFFF);
  st->st_nlink = info->nNumberOfLinks ? (short)info->nNumberOfLinks : 1;
  st->st_size = (int)info->nFileSizeLow;
  st->st_mtime = m_ft2time(&info->ftLastWriteTime);
  // A zero time means none was recorded; the write time stands in, since converting zero would
  // give 1980.
  st->st_atime = zero(info->ftLastAccessTime) ? st->st_mtime : m_ft2time(&info->ftLastAccessTime);
  st->st_ctime = zero(info->ftCreationTime) ? st->st_mtime : m_ft2time(&info->ftCreationTime);
  // Without this call both ids keep the 0 from the memset.
  if (m_ntsecurity.inuse) m_fileowner(path, h, &st->st_uid, &st->st_gid);
  return 0;
}
