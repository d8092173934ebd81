// targv: the tests' command that writes its command line and arguments to
// the file TARGV_OUT names (targv.out by default), one per line.
#include <stdio.h>
#include <stdlib.h>
#include <zeb/win32.h>

int main(int argc, char **argv) {
  const char *out = getenv("TARGV_OUT");
  FILE *fp = fopen(out && *out ? out : "targv.out", "w");
  if (!fp) return 1;
  fprintf(fp, "cmdline %s\n", GetCommandLineA());
  for (int i = 0; i < argc; ++i) fprintf(fp, "argv[%d] %s\n", i, argv[i]);
  fclose(fp);
  return 0;
}
