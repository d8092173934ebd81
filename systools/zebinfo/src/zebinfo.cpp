// zebinfo: lists the installed products from the product files and prints
// where to find support.
//   zebinfo [any]      with an argument, waits for Return at the end
#include <locale.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>
#include <zeb/path.h>
#include <systools/output.h>

namespace {

const char support[] =
    "For help with these programs, see the documentation that came with\n"
    "them, or ask whoever supplied your copy.\n";

// Reads one line of at most size - 1 bytes into buf (with its newline when
// it fits); the rest of a longer line is skipped so that it is not taken for
// further product lines. false at the end of the file.
bool read_line(FILE *f, char *buf, int size) {
  int n = 0, c = EOF;
  while (n < size - 1 && (c = getc(f)) != EOF) {
    buf[n++] = (char)c;
    if (c == '\n') break;
  }
  buf[n] = 0;
  if (n == 0 && c == EOF) return false;
  if (n == size - 1 && buf[n - 1] != '\n')
    while ((c = getc(f)) != EOF && c != '\n') {
    }
  return true;
}

// Writes the product lines of one file; true when it wrote any.
bool list_products(const char *name) {
  char path[64];
  strcpy(path, name);
  FILE *f = fopen(m_rootpath(path), "r");
  if (!f) return false;
  bool any = false;
  char line[292];
  while (read_line(f, line, sizeof line)) {
    char major[24], minor[24], product[80], other[80], serial[80];
    strcpy(serial, "000000");
    int k = sscanf(line, "%23[^.].%23s\t\"%79[^\"]\"\t\"%79[^\"]\"\t\"%79[^\"]\"", major, minor, product, other,
                   serial);
    if (k < 3) break;
    printf("%s Release %s.%s Serial Number: %s\n", product, major, minor, serial);
    any = true;
  }
  fclose(f);
  return any;
}

}  // namespace

int main(int argc, char **argv) {
  (void)argv;
  setlocale(LC_ALL, "");
  bool any = list_products("/product.cfg");
  any |= list_products("/etc/product.cfg");
  if (any) putchar('\n');
  fputs(support, stdout);
  if (argc > 1) {
    fputs("\nPress the <return> key to continue.\n", stdout);
    fflush(stdout);
    getchar();
  }
  return output_done() ? 0 : 1;
}
