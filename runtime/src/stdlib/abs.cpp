// Absolute values and integer division with remainder.
#include <stdlib.h>

extern "C" {
int abs(int v) { return v < 0 ? -v : v; }
long labs(long v) { return v < 0 ? -v : v; }
div_t div(int a, int b) { return div_t{a / b, a % b}; }
ldiv_t ldiv(long a, long b) { return ldiv_t{a / b, a % b}; }
}
