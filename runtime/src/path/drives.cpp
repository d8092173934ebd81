#include <errno.h>
#include <stdlib.h>
#include <unistd.h>
#include <zeb/path.h>
#include "path_int.h"

extern "C" int m_curdrive(void) {
  DWORD n = GetCurrentDirectoryA(0, 0);
  char *b = (char *)malloc(n ? n + 1 : 261);
  if (!b) {
    errno = ENOMEM;
    return -1;
  }
  int d = 0;
  if (GetCurrentDirectoryA(n ? n + 1 : 261, b) && path::isletter(b[0])) d = path::upper(b[0]) - 'A';
  free(b);
  return d;
}

extern "C" int m_sysdrive(void) {
  char *b = (char *)malloc(261);
  if (!b) return 0;
  int d = 0;
  UINT n = GetSystemDirectoryA(b, 261);
  if (n && n < 261 && path::isletter(b[0])) d = path::upper(b[0]) - 'A' + 1;
  free(b);
  return d;
}

namespace {
typedef BOOL(WINAPI *VolByHandle)(HANDLE, LPWSTR, DWORD, LPDWORD, LPDWORD, LPDWORD, LPWSTR, DWORD);

// The file-system flags of the volume whose root (a drive root) is root. Asked
// through a handle where the system can (only the flags are read, never the
// label and serial, which some volumes refuse), else by name.
bool volflags(const char *root, DWORD *flags) {
  static VolByHandle byhandle;
  static bool looked;
  if (!looked) {
    HMODULE k = GetModuleHandleA("kernel32.dll");
    if (k) byhandle = (VolByHandle)(void *)GetProcAddress(k, "GetVolumeInformationByHandleW");
    looked = true;
  }
  if (byhandle) {
    HANDLE h = CreateFileA(root, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, 0);
    if (h != INVALID_HANDLE_VALUE) {
      BOOL ok = byhandle(h, 0, 0, 0, 0, flags, 0, 0);
      CloseHandle(h);
      if (ok) return true;
    }
  }
  return GetVolumeInformationA(root, 0, 0, 0, 0, flags, 0, 0) != 0;
}
}  // namespace

// Name-restriction flags of the volume: 0 when it keeps the case of names,
// 0xF9 otherwise (bit 0x80: names are folded to lower case).
extern "C" int m_fsflags(const char *p) {
  char root[4] = {'A', ':', '\\', 0};
  if (p && path::hasdrive(p)) root[0] = path::upper(p[0]);
  else {
    int d = m_curdrive();
    if (d < 0) d = 2;
    root[0] = char('A' + d);
  }
  DWORD flags = 0;
  if (volflags(root, &flags) && (flags & 0x2)) return 0;
  return 0xF9;
}
