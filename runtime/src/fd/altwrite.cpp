// Alternate writer slot for descriptors without a handle: none here.
#include <unistd.h>
#include <zeb/slots.h>
extern "C" int m_altwrite(int, const void *, unsigned) { return -1; }
