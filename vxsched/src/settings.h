// vxsched.ini: the settings file beside the program, read as the system's
// profile calls read it and written through them.
//
// The file is read whole into a snapshot (one profile call per key costs
// about a third of a millisecond under Wine, and a thousand items hold
// twenty thousand keys); writes go through WritePrivateProfileStringA (and
// WritePrivateProfileSectionA for a section with several changed keys), and
// a key whose value the file already holds is not written again, since
// every write that changes the file rewrites it whole. The snapshot is read
// again when the file changed behind the program's back.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vxsched {

// Buffer size of a string value read from the file (259 characters).
constexpr int kValueSize = 260;

class IniFile {
 public:
  explicit IniFile(std::string path);
  const std::string &Path() const { return path_; }

  // Reads the file again when it changed since the last read or write.
  void Refresh();

  // GetPrivateProfileStringA's answer (quotes around the value dropped), cut
  // to size - 1 characters; def when the key is missing.
  std::string GetString(const char *section, const char *key, const char *def = "",
                        int size = kValueSize) const;
  // GetPrivateProfileIntA's answer: def for a missing or empty value, else
  // the number at the value's start (0x, 0o, 0b prefixes; wrapping).
  int GetInt(const char *section, const char *key, int def) const;
  bool HasKey(const char *section, const char *key) const;
  // The sections' names, in file order.
  std::vector<std::string> SectionNames() const;
  // The keys of a section with their values, in file order.
  std::vector<std::pair<std::string, std::string>> SectionKeys(const char *section) const;

  // Writes a value (null: deletes the key) unless the file holds it already.
  bool Write(const char *section, const char *key, const char *value);
  bool WriteInt(const char *section, const char *key, int value);
  // Writes a section's keys in the given order: key by key when one of
  // them changes, else the whole section at once (its other keys kept after
  // them).
  bool WriteSection(const char *section, const std::vector<std::pair<const char *, std::string>> &keys);
  // WritePrivateProfileStringA with no section, key or value.
  void Flush();

  // Called once, on the first write that fails.
  void OnWriteFailure(std::function<void()> f) { onFailure_ = std::move(f); }
  bool WriteFailed() const { return failed_; }
  // Profile calls made (reads and writes), for the benchmarks.
  long Calls() const { return calls_; }

  // The number at a value's start as GetPrivateProfileIntA reads it.
  static int ParseInt(const std::string &value, int def);

 private:
  struct Key {
    std::string name;
    std::string value;
    bool hasValue;
  };
  struct Section {
    std::string name;
    std::vector<Key> keys;
  };
  struct Stamp {
    unsigned long long size = 0, time = 0;
    bool exists = false;
    bool operator==(const Stamp &) const = default;
  };

  void Load();
  Stamp CurrentStamp() const;
  Section *FindSection(const char *name);
  const Section *FindSection(const char *name) const;
  const Key *FindKey(const char *section, const char *key) const;
  void Remember(const char *section, const char *key, const char *value);
  void Failed();
  static std::string Clean(const char *value);
  static std::string Lower(const char *s);

  std::string path_;
  std::vector<Section> sections_;
  std::map<std::string, size_t> index_;  // lower-case name: first section of that name
  Stamp stamp_;
  bool failed_ = false;
  std::function<void()> onFailure_;
  long calls_ = 0;
};

// Where the settings and the help file are: beside the program.
void MakePaths(const char *moduleName, char *settings, char *help, int size);

}  // namespace vxsched
