// Initialisation files through the system's profile calls.
#include "owl/profile.h"

#include <windows.h>

#include <cstdio>

namespace owl {

// Reads and writes the keys of one section in an initialisation file; numbers are written as text
// through WriteString.
int Profile::GetInt(const char *key, int def) const {
  return static_cast<int>(GetPrivateProfileIntA(section_.c_str(), key, def, file_.c_str()));
}

int Profile::GetString(const char *key, char *buf, unsigned size, const char *def) const {
  if (!buf || !size) return 0;
  DWORD n =
      GetPrivateProfileStringA(section_.c_str(), key, def ? def : "", buf, size, file_.c_str());
  buf[size - 1] = 0;
  // Returns the length without the null, at most size - 1 for a value that was cut.
  return static_cast<int>(n < size ? n : size - 1);
}

bool Profile::WriteString(const char *key, const char *value) {
  return WritePrivateProfileStringA(section_.c_str(), key, value, file_.c_str()) != 0;
}

bool Profile::WriteInt(const char *key, int value) {
  char b[16];
  snprintf(b, sizeof b, "%d", value);
  return WriteString(key, b);
}

// Three nulls make the system drop its cached copy of the file.
void Profile::Flush() { WritePrivateProfileStringA(nullptr, nullptr, nullptr, file_.c_str()); }

}  // namespace owl
