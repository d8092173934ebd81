// Absolute values.
#include <stdlib.h>

extern "C" {
// v must be above INT_MIN, whose negation does not fit an int.
int abs(int v) { return v < 0 ? -v : v; }
long labs(long v) { return v < 0 ? -v : v; }
}
