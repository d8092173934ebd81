// tcat: the tests' filter that copies its input.
#include <stdio.h>

int main() {
  int c;
  while ((c = getchar()) != EOF) putchar(c);
  return 0;
}
