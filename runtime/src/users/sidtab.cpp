// The SID table: uids and gids under NT security are positions in it.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zeb/heap.h>
#include "users_int.h"

// Maps Windows SIDs to small integers by giving each distinct SID a position in a growing heap
// array, and that position serves as its uid or gid. Lookups by SID or by name ask the system for
// the account and pass the result to SidTable_Add, which returns the existing position or appends
// an entry. Entries are only appended here, so a position handed out keeps its meaning. The lookup
// and add functions run m_sidinit first, which also fetches the NETAPI32 pointers that m_homedir
// uses.
struct m_sident *m_sidtab;
int m_sidcount;
m_netusergetinfo_t m_netusergetinfo;
m_netapibufferfree_t m_netapibufferfree;

namespace {
int capacity;
const int grow = 20;

bool sameuser(const char *a, const char *b) {
  // Two NULLs match, but NULL and "" do not, which is why m_acctindex searches with both for a
  // name shown without a domain.
  if (!a || !b) return a == b;
  return strcasecmp(a, b) == 0;
}

bool samedomain(const char *a, const char *b) {
  if (!a || !b) return a == b;
  return strcmp(a, b) == 0;
}

const char *shown(const char *s) { return s ? s : "(null)"; }

// Heap copy of s; NULL stays NULL. Sets *failed when memory runs out.
char *copy(const char *s, bool *failed) {
  if (!s) return 0;
  char *c = m_strdup(s);
  if (!c) *failed = true;
  return c;
}

SID *copysid(const SID *sid) {
  DWORD n = GetLengthSid((PSID)sid);
  SID *c = (SID *)malloc(n);
  if (c && !CopySid(n, c, (PSID)sid)) {
    free(c);
    c = 0;
  }
  return c;
}

// Makes space for one more entry: capacity goes from 0 to 20 on first use, then to 40 when entry
// 20 is to be added. realloc may move the array, so a pointer to an entry must not be held across
// a call.
bool room() {
  if (m_sidcount < capacity) return true;
  struct m_sident *t = (struct m_sident *)realloc(m_sidtab, (capacity + grow) * sizeof *t);
  if (!t) return false;
  m_sidtab = t;
  capacity += grow;
  return true;
}
}  // namespace

extern "C" void m_sidinit(void) {
  // The table pointer doubles as the "already set up" flag. If the first allocation fails it stays
  // NULL, and the next call tries again.
  if (m_sidtab) return;
  if (!room()) return;
  // Entry 0: the null SID S-1-0-0.
  SID_IDENTIFIER_AUTHORITY null_auth = {{0, 0, 0, 0, 0, 0}};
  PSID made = 0;
  SID *sid = 0;
  if (AllocateAndInitializeSid(&null_auth, 1, 0, 0, 0, 0, 0, 0, 0, 0, &made)) {
    sid = copysid((const SID *)made);
    FreeSid(made);
  }
  if (!sid) {
    // Fallback when the system call or the copy fails: zeroed memory already holds authority 0 and
    // subauthority 0, so only the revision and count need setting.
    sid = (SID *)calloc(1, 14);
    if (sid) {
      sid->Revision = 1;
      sid->SubAuthorityCount = 1;
    }
  }
  struct m_sident &e = m_sidtab[0];
  e.sid = sid;
  e.type = SidTypeWellKnownGroup;
  e.server = 0;
  e.domain = m_strdup("");
  e.user = m_strdup("<unavail>");
  m_sidcount = 1;

  // The library is never released, since the pointers taken from it stay in use; they remain NULL
  // when it can't be loaded.
  HMODULE net = LoadLibraryA("NETAPI32.DLL");
  if (net) {
    m_netusergetinfo = (m_netusergetinfo_t)GetProcAddress(net, "NetUserGetInfo");
    m_netapibufferfree = (m_netapibufferfree_t)GetProcAddress(net, "NetApiBufferFree");
  }
}

extern "C" int m_sidfind(const SID *sid) {
  m_sidinit();
  if (!sid) return -1;
  for (int i = 0; i < m_sidcount; ++i)
    if (m_sidtab[i].sid && EqualSid((PSID)sid, m_sidtab[i].sid)) return i;
  return -1;
}

extern "C" int m_sidfindname(const char *user, const char *domain) {
  m_sidinit();
  for (int i = 0; i < m_sidcount; ++i)
    if (sameuser(user, m_sidtab[i].user) && samedomain(domain, m_sidtab[i].domain)) return i;
  return -1;
}

extern "C" const SID *m_sidsid(int i) {
  m_sidinit();
  return i >= 0 && i < m_sidcount ? m_sidtab[i].sid : 0;
}

extern "C" const char *m_siduser(int i) {
  m_sidinit();
  return i >= 0 && i < m_sidcount ? m_sidtab[i].user : 0;
}

extern "C" const char *m_siddomain(int i) {
  m_sidinit();
  return i >= 0 && i < m_sidcount ? m_sidtab[i].domain : 0;
}

extern "C" int SidTable_Add(const SID *sid, int type, const char *server, const char *domain,
                            const char *user) {
  m_sidinit();
  if (!sid || !IsValidSid((PSID)sid)) {
    errno = EINVAL;
    return -1;
  }
  int i = m_sidfind(sid);
  if (i >= 0) {
    // Same SID under another name: worth a note, the entry stays as it is.
    if (!samedomain(domain, m_sidtab[i].domain)) {
      printf("Internal Warning: getpw.SidTable_Add() ");
      printf("domname = %s, sidtab[%d].domname = %s\n", shown(domain), i, shown(m_sidtab[i].domain));
    }
    if (!sameuser(user, m_sidtab[i].user)) {
      printf("Internal Warning: getpw.SidTable_Add() ");
      printf("username = %s, sidtab[%d].username = %s\n", shown(user), i, shown(m_sidtab[i].user));
    }
    return i;
  }
  if (!m_sidtab || !room()) {
    errno = ENOMEM;
    return -1;
  }
  // The entry is built in a local and stored only once every copy has succeeded, so a failure
  // leaves the count and the existing entries unchanged.
  bool failed = false;
  struct m_sident e;
  e.sid = copysid(sid);
  e.type = type;
  e.user = copy(user, &failed);
  e.server = copy(server, &failed);
  e.domain = copy(domain, &failed);
  if (!e.sid || failed) {
    free(e.sid);
    free(e.user);
    free(e.server);
    free(e.domain);
    errno = ENOMEM;
    return -1;
  }
  m_sidtab[m_sidcount] = e;
  return m_sidcount++;
}

extern "C" int m_sidbysid(const SID *sid) {
  if (!sid) {
    errno = EINVAL;
    return -1;
  }
  char name[200], domain[200];
  DWORD nlen = sizeof name, dlen = sizeof domain;
  SID_NAME_USE use = 0;
  if (!LookupAccountSidA(0, (PSID)sid, name, &nlen, domain, &dlen, &use)) {
    // A SID the system can't name is entered with its S-1-... text as the user name and an empty
    // domain.
    if (m_sidtext(sid, name, sizeof name) != 0) name[0] = 0;
    domain[0] = 0;
    use = 0;
  }
  return SidTable_Add(sid, use, 0, domain, name);
}

extern "C" int m_sidbyname(const char *account) {
  m_sidinit();
  if (!account) {
    errno = EINVAL;
    return -1;
  }
  DWORD sidlen = 0, domlen = 0;
  SID_NAME_USE use = 0;
  // The first call passes no buffers and is expected to fail with ERROR_INSUFFICIENT_BUFFER,
  // leaving the needed sizes behind; other failures put the Windows error code in errno.
  if (!LookupAccountNameA(0, account, 0, &sidlen, 0, &domlen, &use)) {
    DWORD e = GetLastError();
    if (e != ERROR_INSUFFICIENT_BUFFER) {
      errno = (int)e;
      return -1;
    }
  }
  SID *sid = (SID *)malloc(sidlen ? sidlen : 1);
  char *domain = (char *)malloc(domlen + 1);
  int r = -1;
  if (!sid || !domain) {
    errno = ENOMEM;
  } else if (!LookupAccountNameA(0, account, sid, &sidlen, domain, &domlen, &use)) {
    errno = (int)GetLastError();
  } else {
    // The table keeps the user part; the domain is the one the system named.
    const char *user = strrchr(account, '\\');
    r = SidTable_Add(sid, use, 0, domain, user ? user + 1 : account);
  }
  free(sid);
  free(domain);
  return r;
}

extern "C" int m_sidtext(const SID *sid, char *buf, unsigned len) {
  if (!sid || !buf) {
    errno = EINVAL;
    return -1;
  }
  // Large enough for the longest text: 4 characters of prefix, 14 of hex authority and 15
  // subauthorities of up to 11 each make 183, plus the NUL.
  char t[16 * 12 + 40];
  const BYTE *a = sid->IdentifierAuthority.Value;
  int n = sprintf(t, "S-%lu-", 1UL);
  // An authority whose top two bytes are zero fits in 32 bits and prints in decimal, so bytes
  // 0,0,0,0,0,5 give "S-1-5".
  if (a[0] == 0 && a[1] == 0)
    n += sprintf(t + n, "%lu",
                 (unsigned long)a[2] << 24 | (unsigned long)a[3] << 16 | (unsigned long)a[4] << 8 | a[5]);
  else
    n += sprintf(t + n, "0x%02x%02x%02x%02x%02x%02x", a[0], a[1], a[2], a[3], a[4], a[5]);
  unsigned count = sid->SubAuthorityCount;
  if (count > 15) count = 15;
  for (unsigned i = 0; i < count; ++i) n += sprintf(t + n, "-%lu", (unsigned long)sid->SubAuthority[i]);
  if ((unsigned)n + 1 > len) {
    errno = ERROR_INSUFFICIENT_BUFFER;
    return -1;
  }
  memcpy(buf, t, n + 1);
  return 0;
}
