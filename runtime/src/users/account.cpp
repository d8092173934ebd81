// Account names as users see them, and the lookup of a name typed back.
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include "users_int.h"

namespace {
void put(char *buf, unsigned len, unsigned &n, const char *s) {
  while (*s && n + 1 < len) buf[n++] = *s++;
}
}  // namespace

extern "C" char *m_acctname(int i, char *buf, unsigned len) {
  if (!buf || !len) return buf;
  unsigned n = 0;
  const char *user = m_siduser(i);
  const char *domain = m_siddomain(i);
  if (domain && *domain && strcasecmp(domain, "BUILTIN") != 0 && strcasecmp(domain, "NT AUTHORITY") != 0) {
    put(buf, len, n, domain);
    put(buf, len, n, "\\");
  }
  if (user) put(buf, len, n, user);
  buf[n] = 0;
  return buf;
}

extern "C" char *m_plusname(char *name) {
  for (char *p = name; p && *p; ++p)
    if (*p == ' ') *p = '+';
  return name;
}

extern "C" int m_acctindex(const char *name) {
  if (!name) {
    errno = EINVAL;
    return -1;
  }
  // Names come back as m_acctname and m_plusname gave them; '+' is not
  // allowed in account names, so it always stands for a blank.
  size_t n = strlen(name);
  char *full = (char *)malloc(n + 1);
  if (!full) {
    errno = ENOMEM;
    return -1;
  }
  for (size_t k = 0; k <= n; ++k) full[k] = name[k] == '+' ? ' ' : name[k];
  char *sep = strchr(full, '\\');
  int i;
  if (sep) {
    *sep = 0;
    i = m_sidfindname(sep + 1, full);
    *sep = '\\';
  } else {
    // Shown without a domain: no domain, or an empty one.
    i = m_sidfindname(full, 0);
    if (i < 0) i = m_sidfindname(full, "");
  }
  if (i < 0) i = m_sidbyname(full);
  free(full);
  return i;
}
