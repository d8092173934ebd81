// The exit hook slot: empty in console programs; a program's own definition
// replaces it at link time.
#include <unistd.h>
#include <zeb/slots.h>
extern "C" void m_exithook(int) {}
