// m_cmdname: "C:\TOOLS\Pakt.EXE" -> "pakt", in place.
#include <ctype.h>
#include <string.h>
#include <zeb/msg.h>

extern "C" char *m_cmdname(char *path) {
  if (!path) return path;
  for (char *p = path; *p; ++p) *p = (char)tolower((unsigned char)*p);
  char *name = path;
  // Skips the drive, so "c:pakt.exe" without any separator still gives "pakt".
  if (isalpha((unsigned char)name[0]) && name[1] == ':') name += 2;
  for (char *p = name; *p; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  // Searching from name keeps dots in directories out of it; "a.b.exe" becomes "a.b".
  char *dot = strrchr(name, '.');
  if (dot) *dot = 0;
  return name;
}
