/*
 * Owns a heap copy of a string-table entry or C string; refilling frees the old copy first, so
 * failure leaves null text and length 0.
 */
#include "vstring.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

vString::vString() : text_(nullptr), length_(0) {}

vString::vString(unsigned id) : vString() { Load(id); }

vString::vString(const char *text) : vString() { Assign(text); }

vString::vString(unsigned id, const char *fallback) : vString() {
  if (!Load(id)) Assign(fallback);
}

vString::~vString() { Free(); }

void vString::Free() {
  free(text_);
  text_ = nullptr;
  length_ = 0;
}

int vString::Load(unsigned id) {
  Free();
  // Room for 255 characters and the NUL: a 300-character entry is cut to n = 255.
  char buf[256];
  int n = LoadStringA(GetModuleHandleA(nullptr), id, buf, sizeof buf);
  // An empty entry counts as missing, since both give 0.
  if (n <= 0) return 0;
  char *copy = static_cast<char *>(malloc(static_cast<size_t>(n) + 1));
  if (!copy) return 0;
  memcpy(copy, buf, static_cast<size_t>(n));
  copy[n] = 0;
  text_ = copy;
  length_ = n;
  return 1;
}

int vString::Assign(const char *text) {
  Free();
  if (!text) return 0;
  char *copy = strdup(text);
  if (!copy) return 0;
  text_ = copy;
  length_ = static_cast<int32_t>(strlen(copy));
  return 1;
}
