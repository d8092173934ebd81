// Alternate reader slot for descriptors without a handle: none here.
#include <unistd.h>
#include <zeb/slots.h>
extern "C" int m_altread(int, void *, unsigned) { return -1; }
