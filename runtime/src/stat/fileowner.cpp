// File owner and group as indexes into the SID table, read from the file's
// security descriptor; entry 0 ("<unavail>") when they can't be read.
#include <stdlib.h>
#include <zeb/win32.h>
#include "../users/users_int.h"
#include "stat_int.h"

namespace {
int indexof(PSID sid) {
  if (!sid) return -1;
  int i = m_sidfind((const SID *)sid);
  return i >= 0 ? i : m_sidbysid((const SID *)sid);
}
}  // namespace

extern "C" void m_fileowner(const char *path, void *h, unsigned short *uid, unsigned short *gid) {
  unsigned short u = 0, g = 0;
  m_ntsecset();
  if (m_ntsecurity.inuse) {
    m_sidinit();
    const SECURITY_INFORMATION what = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION;
    bool byhandle = h && h != INVALID_HANDLE_VALUE;
    DWORD need = 0;
    BOOL ok = byhandle ? GetKernelObjectSecurity(h, what, 0, 0, &need)
                       : path ? GetFileSecurityA(path, what, 0, 0, &need) : FALSE;
    PSECURITY_DESCRIPTOR sd = 0;
    if (!ok && need && GetLastError() == ERROR_INSUFFICIENT_BUFFER && (sd = malloc(need)) != 0) {
      ok = byhandle ? GetKernelObjectSecurity(h, what, sd, need, &need)
                    : GetFileSecurityA(path, what, sd, need, &need);
      if (ok) {
        PSID owner = 0, group = 0;
        BOOL defaulted;
        int i;
        if (GetSecurityDescriptorOwner(sd, &owner, &defaulted) && (i = indexof(owner)) >= 0)
          u = (unsigned short)i;
        if (GetSecurityDescriptorGroup(sd, &group, &defaulted) && (i = indexof(group)) >= 0)
          g = (unsigned short)i;
      }
      free(sd);
    }
  }
  if (uid) *uid = u;
  if (gid) *gid = g;
}
