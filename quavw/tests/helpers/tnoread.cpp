// tnoread: the tests' filter that never reads its input: one line out.
#include <stdio.h>

int main() {
  puts("tnoread");
  return 0;
}
