// Allocates with m_malloc until the heap is exhausted.
#include <stdlib.h>
#include <zeb/heap.h>

int main() {
  for (;;) m_malloc(1 << 20);
}
