#include <unistd.h>
#include <zeb/win32.h>

extern "C" unsigned sleep(unsigned seconds) {
  // In pieces, so that seconds x 1000 never overflows.
  while (seconds) {
    unsigned s = seconds < 86400 ? seconds : 86400;
    Sleep(s * 1000UL);
    seconds -= s;
  }
  return 0;
}
