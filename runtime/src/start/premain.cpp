// The pre-main hook slot: none in console programs.
#include <unistd.h>
#include <zeb/slots.h>
extern "C" {
int (*m_premain)(void) = 0;
}
