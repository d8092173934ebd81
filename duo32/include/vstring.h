// vString: a heap-owned string that can be loaded from the program's string
// table, with a built-in default for a missing entry.
#pragma once

#include <cstdint>

class vString {
 public:
  vString();
  explicit vString(unsigned id);
  explicit vString(const char *text);
  vString(unsigned id, const char *fallback);
  ~vString();
  vString(const vString &) = delete;
  vString &operator=(const vString &) = delete;

  // Loads string-table entry id (at most 255 characters); 0 and an empty
  // string when the entry is missing or empty.
  int Load(unsigned id);
  // Copies text; 0 and an empty string for a null text or a failed copy.
  int Assign(const char *text);

  const char *Text() const { return text_; }
  int32_t Length() const { return length_; }

 private:
  void Free();

  char *text_;
  int32_t length_;
};
