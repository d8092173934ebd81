// Which system the program runs on.
#include <zeb/win32.h>
#include "../rt.h"

extern "C" int m_iswin95(void) { return (GetVersion() & 0x80000000u) != 0; }
