// Terminal name of the standard descriptors: the console device.
#include <unistd.h>
#include <zeb/fd.h>

extern "C" char *ttyname(int fd) {
  return fd >= 0 && fd <= 2 ? (char *)m_condev() : 0;
}
