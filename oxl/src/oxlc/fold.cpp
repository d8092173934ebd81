// Constant folding (-O): bottom-up over the tree, only what gives exactly the
// run time's result: concatenations of string and integer constants, and
// integer arithmetic of two integer constants. Folding always makes new
// constants, so shared cells (the 0 of every unary minus) never change.
#include "oxlc.h"
#include <string.h>

static bool is_const(Cell *c) { return c && !(c->flags & FNONTOK) && c->kind == CONST; }
static bool int_const(Cell *c) { return is_const(c) && (c->flags & FINT); }
// A real's text depends on CONVFMT at run time: reals are not joined.
static bool joinable(Cell *c) { return is_const(c) && (c->flags & (FINT | FSTR)); }

static const char *const_text(Cell *c, size_t *len) {
  if (c->flags & FSTR) {
    *len = c->len;
    return c->str;
  }
  char *s = int_to_string(c->ival);
  *len = strlen(s);
  return s;
}

// A string constant of a's text then b's; NULL when it would pass the
// record size.
static Cell *joined(Cell *a, Cell *b) {
  size_t la, lb;
  const char *sa = const_text(a, &la);
  char keep[32];
  if (!(a->flags & FSTR)) {
    memcpy(keep, sa, la);
    sa = keep;
  }
  const char *sb = const_text(b, &lb);
  if (la + lb > RECSIZE) return nullptr;
  char *t = (char *)xalloc(la + lb + 1);
  memcpy(t, sa, la);
  memcpy(t + la, sb, lb);
  t[la + lb] = 0;
  return new_string_const(t, FTAKE, la + lb);
}

Cell *fold_constants(Cell *n) {
  if (!interior(n)) return n;
  n->left = fold_constants(n->left);
  n->right = fold_constants(n->right);
  Cell *l = n->left, *r = n->right;
  switch (n->kind) {
    case CONCAT:
      if (!joinable(r)) return n;
      if (joinable(l)) {
        Cell *j = joined(l, r);
        return j ? j : n;
      }
      if (interior(l) && l->kind == CONCAT && joinable(l->right)) {
        Cell *j = joined(l->right, r);
        if (!j) return n;
        l->right = j;
        return l;
      }
      return n;
    case ADD:
    case SUB:
    case MUL:
    case DIV:
    case MOD:
      if (int_const(l) && int_const(r)) return int_arith(n->kind, l->ival, r->ival);
      return n;
    default: return n;
  }
}
