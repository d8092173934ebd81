#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <zeb/path.h>
#include "path_int.h"

// Sets the process variable name (a drive entry such as "=C:") and keeps a
// copy "name=value" in m_drivelist, replacing the entry of that name.
extern "C" int m_setdrivedir(const char *name, const char *value) {
  if (!SetEnvironmentVariableA(name, value)) return 0;
  size_t nl = strlen(name), vl = strlen(value);
  char *e = (char *)malloc(nl + vl + 2);
  if (!e) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  memcpy(e, name, nl);
  e[nl] = '=';
  memcpy(e + nl + 1, value, vl + 1);
  size_t count = 0;
  if (m_drivelist)
    for (; m_drivelist[count]; ++count)
      if (strncasecmp(m_drivelist[count], name, nl) == 0 && m_drivelist[count][nl] == '=') {
        free(m_drivelist[count]);
        m_drivelist[count] = e;
        return 1;
      }
  char **v = (char **)realloc(m_drivelist, (count + 2) * sizeof(char *));
  if (!v) {
    free(e);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  v[count] = e;
  v[count + 1] = 0;
  m_drivelist = v;
  return 1;
}
