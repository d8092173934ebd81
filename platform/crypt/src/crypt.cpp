// crypt: the stand-in for the editor's outside filter. A keyed byte stream
// XORed over standard input; running it twice with one key gives the input
// back. It hides nothing from anyone (see README.md).
#include <stdio.h>
#include <string.h>
#include <zeb/stdio.h>

int main(int argc, char **argv) {
  int i = 1;
  if (i < argc && !strcmp(argv[i], "-t")) ++i;
  if (i + 1 != argc || !argv[i][0]) {
    fputs("usage: crypt [-t] KEY\n", stderr);
    return 2;
  }
  const unsigned char *key = (const unsigned char *)argv[i];
  unsigned state = 2166136261u;
  for (const unsigned char *k = key; *k; ++k) state = (state ^ *k) * 16777619u;
  m_binmode(stdin, 1);
  m_binmode(stdout, 1);
  static unsigned char buf[16384];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, stdin)) > 0) {
    for (size_t j = 0; j < n; ++j) {
      state = state * 1103515245u + 12345u;
      buf[j] ^= (unsigned char)(state >> 16);
    }
    if (fwrite(buf, 1, n, stdout) != n) return 1;
  }
  return fflush(stdout) ? 1 : 0;
}
