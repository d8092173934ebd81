// regfree: releases the node blocks of a compiled expression and what their
// bracket and string nodes point to.
#include <stdlib.h>
#include "regex_int.h"

using namespace rx;

extern "C" void regfree(regex_t *preg) {
  if (!preg) return;
  Block *b = (Block *)preg->blocks;
  while (b) {
    for (Node &n : b->node)
      if (n.kind == SET || n.kind == NSET || n.kind == STR || n.kind == SEARCH || n.kind == BOL)
        free((void *)n.value);
    Block *next = b->next;
    free(b);
    b = next;
  }
  preg->blocks = nullptr;
  preg->start = nullptr;
  preg->must = nullptr;
}
