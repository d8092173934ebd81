// Allocates with m_malloc until the heap is exhausted.
#include <stdlib.h>
#include <zeb/heap.h>
#include <zeb/msg.h>

int main() {
  m_progname = (char *)"probe";
  for (;;) m_malloc(1 << 20);
}
