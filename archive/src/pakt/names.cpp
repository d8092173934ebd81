// Names: catalog texts, what makes a member name unsafe, the relative form
// of a member name, joining a name to a directory, and shortening a name
// the volume refuses. Apart from the rest so that a test can call them.
#include <ctype.h>
#include <stdio.h>
#include <string.h>
#include <zeb/msg.h>
#include "pakt.h"

const char *msg(int no, const char *text) { return m_msgtext(no, text, ""); }

namespace {
bool told_leading;   // the note on leading drives and separators, once a run

bool is_sep(char c) { return c == '/' || c == '\\'; }

// A component that names a device whatever its extension: CON, PRN, AUX,
// NUL, COM1-9, LPT1-9, CONIN$, CONOUT$.
bool device_component(const char *s, size_t n) {
  size_t base = 0;
  while (base < n && s[base] != '.') ++base;
  while (base > 0 && s[base - 1] == ' ') --base;
  char b[8];
  if (base == 0 || base > 7) return false;
  for (size_t i = 0; i < base; ++i) b[i] = (char)toupper((unsigned char)s[i]);
  b[base] = 0;
  static const char *const names[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char *d : names)
    if (strcmp(b, d) == 0) return true;
  return base == 4 && (strncmp(b, "COM", 3) == 0 || strncmp(b, "LPT", 3) == 0) && b[3] >= '1' && b[3] <= '9';
}

// A component of dots and blanks only, two dots or more: ".." as Windows
// reads it once it drops trailing dots and blanks.
bool parent_component(const char *s, size_t n) {
  size_t dots = 0;
  for (size_t i = 0; i < n; ++i) {
    if (s[i] == '.')
      ++dots;
    else if (s[i] != ' ')
      return false;
  }
  return dots >= 2;
}

// The last component of a name: after the last separator and any drive.
char *last_component(char *name) {
  char *p = name;
  if (p[0] && p[1] == ':') p += 2;
  for (char *q = p; *q; ++q)
    if (*q == '/' || *q == '\\') p = q + 1;
  return p;
}
}  // namespace

bool unsafe_name(const char *name) {
  const char *p = name;
  while (*p) {
    while (is_sep(*p)) ++p;
    const char *start = p;
    while (*p && !is_sep(*p)) ++p;
    size_t n = (size_t)(p - start);
    if (n && (parent_component(start, n) || device_component(start, n))) return true;
  }
  return false;
}

// The name without a leading drive ("X:") and leading separators, which
// would put the member outside the current directory.
const char *relative_name(const char *name) {
  const char *p = name;
  if (isalpha((unsigned char)p[0]) && p[1] == ':') p += 2;
  while (is_sep(*p)) ++p;
  if (p != name && !told_leading) {
    fprintf(stderr, msg(6204, "%s: removing leading drive and separators from member names\n"), m_progname);
    told_leading = true;
  }
  return p;
}

void join_target(const char *name, const char *dir, char *target) {
  snprintf(target, kNameMax + 1, "%s", dir);
  const char *n = name;
  if (isalpha((unsigned char)n[0]) && n[1] == ':') n += 2;
  if (is_sep(*n)) ++n;
  size_t len = strlen(target);
  if (len && !is_sep(target[len - 1]) && target[len - 1] != ':' && len < (size_t)kNameMax) {
    target[len++] = '/';
    target[len] = 0;
  }
  snprintf(target + len, kNameMax + 1 - len, "%s", n);
}

int convert_name(char *target) {
  char before[kNameMax + 1];
  snprintf(before, sizeof before, "%s", target);
  char *c = last_component(target);
  char *dot = strchr(c, '.');
  int dots = 0;
  for (char *p = c; *p; ++p) dots += *p == '.';
  size_t len = strlen(c);
  if (c[0] == '.' || dots >= 2) {
    memmove(dot, dot + 1, strlen(dot));
  } else if (dots == 0 && len > 8) {
    c[8] = 0;
  } else if (dots == 1 && (strlen(dot + 1) > 3 || dot - c > 8)) {
    if (strlen(dot + 1) > 3) dot[4] = 0;
    if (dot - c > 8) memmove(c + 8, dot, strlen(dot) + 1);
  } else {
    return 0;
  }
  fprintf(stderr, msg(1149, "%s: Invalid file name \"%s\""), m_progname, before);
  fprintf(stderr, msg(1150, "; converted to \"%s\"\n"), target);
  return 1;
}

