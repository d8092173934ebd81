// oxlc's parts: constant folding and the bound-program writer.
#ifndef OXLC_H
#define OXLC_H
#include <oxl/engine.h>

// A tree node other than a leaf (regular-expression nodes are leaves).
inline bool interior(Cell *c) { return c && (c->flags & FNONTOK) && c->kind != REGEX; }

// Folds the constant expressions under node; returns what replaces it.
Cell *fold_constants(Cell *node);

// The shortest text that strtod reads back as exactly x ("." as the decimal
// point). buf holds at least 40 bytes.
char *real_text(double x, char *buf);

// Writes the bound program to out: the prototype's bytes, the marker, the
// header, the literal table, the function bodies and the main tree. extras
// are NAME symbols whose values the program needs although no tree names
// them (option targets, changed special variables).
void write_bound_program(FILE *out, FILE *proto, Cell **extras, int nextras);

#endif
