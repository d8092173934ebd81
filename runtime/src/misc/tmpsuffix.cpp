// Suffixes of temporary names: "PPPP.xyz", the process id's low 16 bits in
// hexadecimal and three letters counting from "aaa", so names fit 8.3.
#include <errno.h>
#include <stdio.h>
#include <sys/stat.h>
#include <zeb/misc.h>
#include <zeb/win32.h>
#include "misc_int.h"

namespace {
unsigned counter;
const unsigned suffixes = 26 * 26 * 26;
}

extern "C" char *m_tmpsuffix(char *buf) {
  static const char hex[] = "0123456789ABCDEF";
  unsigned pid = (unsigned)GetCurrentProcessId() & 0xFFFF;
  unsigned n = counter++ % suffixes;
  for (int i = 0; i < 4; ++i) buf[i] = hex[(pid >> (12 - 4 * i)) & 0xF];
  buf[4] = '.';
  buf[5] = (char)('a' + n / (26 * 26));
  buf[6] = (char)('a' + n / 26 % 26);
  buf[7] = (char)('a' + n % 26);
  buf[8] = 0;
  return buf;
}

// Every suffix once: past that the counter only repeats names already tried.
bool m_tmpunused(const char *name, char *suffix) {
  for (unsigned tries = 0; tries < suffixes; ++tries) {
    m_tmpsuffix(suffix);
    struct stat st;
    if (stat(name, &st) == 0) continue;
    return errno == ENOENT;
  }
  return false;
}
