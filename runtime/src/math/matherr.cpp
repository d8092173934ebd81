// The library's matherr, in an archive member of its own so that a
// program's matherr replaces it: it handles nothing.
#include <math.h>

extern "C" int matherr(struct exception *) { return 0; }
