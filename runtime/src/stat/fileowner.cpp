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
    // The descriptor goes into a buffer kept from call to call, large enough
    // for what the files asked so far needed: each query opens the file, so
    // the query that only learns the size is made only when the buffer is
    // too small.
    static PSECURITY_DESCRIPTOR sd;
    static DWORD room;
    if (!sd && (sd = malloc(256)) != 0) room = 256;
    auto query = [&](DWORD *need) {
      return byhandle ? GetKernelObjectSecurity(h, what, sd, room, need)
                      : path ? GetFileSecurityA(path, what, sd, room, need) : FALSE;
    };
    DWORD need = 0;
    BOOL ok = query(&need);
    if (!ok && need > room && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
      void *bigger = malloc(need);
      if (bigger) {
        free(sd);
        sd = bigger;
        room = need;
        ok = query(&need);
      }
    }
    if (ok) {
      PSID owner = 0, group = 0;
      BOOL defaulted;
      int i;
      if (GetSecurityDescriptorOwner(sd, &owner, &defaulted) && (i = indexof(owner)) >= 0) u = (unsigned short)i;
      if (GetSecurityDescriptorGroup(sd, &group, &defaulted) && (i = indexof(group)) >= 0) g = (unsigned short)i;
    }
  }
  if (uid) *uid = u;
  if (gid) *gid = g;
}
