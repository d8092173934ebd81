// A section of an initialisation file on a given path.
#pragma once

#include <string>

namespace owl {

class Profile {
 public:
  Profile(const char *section, const char *file)
      : section_(section ? section : ""), file_(file ? file : "") {}
  // An integer key (GetPrivateProfileInt: digits at the start, else def).
  int GetInt(const char *key, int def = 0) const;
  // A string key into buf of size bytes (cut, always terminated); answers
  // its length.
  int GetString(const char *key, char *buf, unsigned size, const char *def = "") const;
  bool WriteString(const char *key, const char *value);
  bool WriteInt(const char *key, int value);
  // Writes what the system keeps cached out to the file.
  void Flush();

 private:
  std::string section_, file_;
};

}  // namespace owl
