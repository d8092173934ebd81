// Suffixes of temporary names: "PPPP.xyz", the process id's low 16 bits in
// hexadecimal and three letters counting from "aaa", so names fit 8.3.
#include <stdio.h>
#include <zeb/win32.h>

namespace {
unsigned counter;
}

extern "C" char *m_tmpsuffix(char *buf) {
  static const char hex[] = "0123456789ABCDEF";
  unsigned pid = (unsigned)GetCurrentProcessId() & 0xFFFF;
  unsigned n = counter++ % (26 * 26 * 26);
  for (int i = 0; i < 4; ++i) buf[i] = hex[(pid >> (12 - 4 * i)) & 0xF];
  buf[4] = '.';
  buf[5] = (char)('a' + n / (26 * 26));
  buf[6] = (char)('a' + n / 26 % 26);
  buf[7] = (char)('a' + n % 26);
  buf[8] = 0;
  return buf;
}
