// The bound-program writer: the prototype's bytes, the marker, the header,
// the literal table, the bodies of the functions the program reaches, and
// the main tree. Every u16 is written high byte first.
#include "oxlc.h"
#include <errno.h>
#include <stdlib.h>
#include <string.h>

namespace {

FILE *out;

// The bytes go out in runs of up to 64 KB (most puts are of one or two):
// obuf holds those not yet handed to the stream.
unsigned char obuf[65536];
size_t oused;

void flush_out() {
  if (oused && fwrite(obuf, 1, oused, out) != oused) fatal("30##Bad write");
  oused = 0;
}

void put(const void *p, size_t n) {
  if (oused + n > sizeof obuf) {
    flush_out();
    if (n > sizeof obuf) {
      if (fwrite(p, 1, n, out) != n) fatal("30##Bad write");
      return;
    }
  }
  memcpy(obuf + oused, p, n);
  oused += n;
}
void put_u8(unsigned v) {
  unsigned char b = (unsigned char)v;
  put(&b, 1);
}
void put_u16(size_t v) {
  if (v > 0xFFFF) fatal("5266##internal error: buffer overflow");
  unsigned char b[2] = {(unsigned char)(v >> 8), (unsigned char)v};
  put(b, 2);
}
// A length, then the bytes.
void put_text(const char *s, size_t n) {
  put_u16(n);
  if (oused + n > sizeof obuf) flush_out();
  if (n <= sizeof obuf) {
    memcpy(obuf + oused, s, n);
    oused += n;
  } else if (fwrite(s, 1, n, out) != n) {
    fatal_sys("Cannot write %d!", (int)n);
  }
}
unsigned kind_code(int kind) { return (unsigned)(kind - 383) & 0xFF; }

// ---- literals

Cell **lits;
size_t nlits, caplits;

// Equal constants and regular expressions share one literal: an index by
// content into lits.
size_t *index_tab;
size_t index_size;

// The bytes that make two constants of one kind and flags the same.
const void *content(Cell *c, size_t *n) {
  if (c->kind == REGEX) {
    *n = strlen(c->src);
    return c->src;
  }
  if (c->flags & FSTR) {
    *n = c->len;
    return c->str;
  }
  if (c->flags & FINT) {
    *n = sizeof c->ival;
    return &c->ival;
  }
  if (c->flags & FREAL) {
    // the same source text, or (folded reals) the same bits
    if (c->src) {
      *n = strlen(c->src);
      return c->src;
    }
    *n = sizeof c->dval;
    return &c->dval;
  }
  fatal("Bad literal matching");
}

uint32_t content_hash(Cell *c) {
  size_t n;
  const unsigned char *p = (const unsigned char *)content(c, &n);
  uint32_t h = 2166136261u ^ c->kind ^ ((uint32_t)c->flags << 16);
  if (c->kind == CONST && (c->flags & FREAL) && !c->src) h ^= 0x55;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}

bool same_literal(Cell *a, Cell *b) {
  if (a->kind != b->kind || a->flags != b->flags) return false;
  if (a->kind == CONST && (a->flags & FREAL) && !a->src != !b->src) return false;
  size_t na, nb;
  const void *pa = content(a, &na), *pb = content(b, &nb);
  return na == nb && memcmp(pa, pb, na) == 0;
}

void index_put(size_t lit) {
  size_t h = content_hash(lits[lit]) & (index_size - 1);
  while (index_tab[h] != (size_t)-1) h = (h + 1) & (index_size - 1);
  index_tab[h] = lit;
}

void index_grow() {
  size_t old = index_size;
  size_t *ot = index_tab;
  index_size = index_size ? index_size * 2 : 1024;
  index_tab = (size_t *)xalloc(index_size * sizeof *index_tab);
  memset(index_tab, 0xFF, index_size * sizeof *index_tab);
  for (size_t i = 0; i < old; ++i)
    if (ot[i] != (size_t)-1) index_put(ot[i]);
  free(ot);
}

size_t nindexed;

void add_literal(Cell *c) {
  bool by_content = c->kind == CONST || c->kind == REGEX;
  if (by_content && index_size) {
    size_t h = content_hash(c) & (index_size - 1);
    for (; index_tab[h] != (size_t)-1; h = (h + 1) & (index_size - 1)) {
      if (same_literal(lits[index_tab[h]], c)) {
        c->literal = (int32_t)index_tab[h];
        return;
      }
    }
  }
  if (nlits == caplits) {
    caplits = caplits ? caplits * 2 : 256;
    lits = (Cell **)xrealloc(lits, caplits * sizeof *lits);
  }
  c->literal = (int32_t)nlits;
  lits[nlits++] = c;
  if (by_content) {
    if ((nindexed + 1) * 2 > index_size) index_grow();
    index_put(nlits - 1);
    ++nindexed;
  }
}

const int ASORT_ROW = 22;

void collect(Cell *c);

void add_function(Cell *f) {
  if (f->literal >= 0) return;
  add_literal(f);
  if (f->body) collect(f->body);
}

// Prefix walk: every leaf gets its literal when first seen; a function's
// literals follow its first call.
void collect(Cell *c) {
  if (!c) return;
  if (interior(c)) {
    collect(c->left);
    collect(c->right);
    if (c->kind == BUILTIN_CALL && c->left && c->left->kind == BUILTIN &&
        c->left->literal == -2 - ASORT_ROW) {
      // asort names its comparator by a string: a constant keeps it bound
      Cell *a = c->right;
      Cell *second = (interior(a) && a->kind == LIST) ? a->right : nullptr;
      if (interior(second) && second->kind == LIST) second = second->left;
      if (second && !(second->flags & FNONTOK) && second->kind == CONST && (second->flags & FSTR)) {
        Cell *f = lookup_symbol_n(second->str, second->len, 1);
        if (f && f->kind == FUNC) add_function(f);
      }
    }
    return;
  }
  if (c->kind == BUILTIN || c->literal >= 0) return;
  if (c->kind == FUNC) add_function(c);
  else add_literal(c);
}

// ---- records

void put_number_text(const char *s) {
  size_t n = strlen(s);
  if (n > RECSIZE) fatal("5266##internal error: buffer overflow");
  put_text(s, n);
}

void write_literal(Cell *c) {
  put_u8(kind_code(c->kind));
  put_u16(c->flags);
  char num[64];
  switch (c->kind) {
    case REGEX: put_text(c->src, strlen(c->src)); break;
    case CONST:
      if (c->flags & FSTR) put_text(c->str, c->len);
      else if (c->flags & FINT) put_number_text(int_to_string(c->ival));
      else if (c->flags & FREAL) put_number_text(c->src ? c->src : real_text(c->dval, num));
      else fatal("Bad literal");
      break;
    default: put_text(c->name, strlen(c->name)); break;
  }
  if (c->kind != NAME || c == v_ARGC) return;
  // The value: every string but the shared empty one (numeric-looking
  // strings too: the flags carry their attribute), integers, reals.
  if (c->flags & FSTR) {
    if (c->str == uninit_text) return;
    put_u8(1);
    put_text(c->str, c->len);
  } else if (c->flags & FINT) {
    put_u8(1);
    put_number_text(int_to_string(c->ival));
  } else if (c->flags & FREAL) {
    put_u8(1);
    put_number_text(real_text(c->dval, num));
  }
}

void write_tree(Cell *c, size_t *count) {
  if (!c) {
    put_u8(0);
    return;
  }
  if (interior(c)) {
    if (c->flags != FNONTOK)
      fatal("%x: %d %x node with flags!=FNONTOK", (unsigned)(uintptr_t)c, c->kind, c->flags);
    put_u8(kind_code(c->kind));
    ++*count;
    write_tree(c->left, count);
    write_tree(c->right, count);
    return;
  }
  put_u8(kind_code(c->kind));
  if (c->kind != REGEX) put_u16(c->flags);
  if (c->kind == BUILTIN) {
    put_u16((size_t)(-2 - c->literal) + 2);
    return;
  }
  if (c->literal < 0) fatal("33##Missing literal %x type=%d flags=%x\n", (unsigned)(uintptr_t)c, c->kind, c->flags);
  put_u16((size_t)c->literal);
}

}  // namespace

void write_bound_program(FILE *o, FILE *proto, Cell **extras, int nextras) {
  out = o;
  // prototype copy and header
  static char buf[20000];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, proto)) > 0)
    if (fwrite(buf, 1, n, out) != n) fatal_sys("2839##Bad prototype copy");
  if (ferror(proto)) fatal_sys("2839##Bad prototype copy");
  fclose(proto);
  put("<ZEB OXLC>", 10);
  flush_out();
  long count_pos = ftell(out);
  put_u16(0);
  put_u16(0);
  put_u8(items_need_input ? 1 : 0);
  put_u8(lex_eager_split ? 1 : 0);
  put_u8(lex_environ_used ? 1 : 0);
  // literals: the main tree's, then the values the program starts with
  collect(program_list);
  for (int i = 0; i < nextras; ++i)
    if (extras[i]->kind == NAME && extras[i]->literal < 0) add_literal(extras[i]);
  put_u16(nlits);
  for (size_t i = 0; i < nlits; ++i) write_literal(lits[i]);
  size_t unused = 0;
  for (size_t i = 0; i < nlits; ++i)
    if (lits[i]->kind == FUNC) write_tree(lits[i]->body, &unused);
  size_t nodes = 0;
  write_tree(program_list, &nodes);
  // the main tree's node count at its place in the header
  if (nodes > 0xFFFF) fatal("5266##internal error: buffer overflow");
  flush_out();
  if (count_pos < 0 || fflush(out) == EOF || fseek(out, count_pos, SEEK_SET) != 0)
    fatal_sys("2840##Bad seek");
  put_u16(nodes);
  flush_out();
}
