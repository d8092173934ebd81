// m_condev: the console input device for open.
#include <zeb/fd.h>
#include "../rt.h"

extern "C" const char *m_condev(void) { return m_iswin95() ? "con" : "CONIN$"; }
