// test and [: evaluate a conditional expression and answer by the exit
// status: 0 true, 1 false, 2 a syntax error or a bad number, 3 an internal
// error.
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zeb/getnum.h>
#include <zeb/msg.h>

namespace {

// Operator table: bit 7 a leading "-", bits 0-1 the class, bit 2 the test
// reads the file's status, bit 3 also an operator right after a unary one.
enum : unsigned char { DASH = 0x80, PLAIN = 1, UNARY = 2, BINARY = 3, STATUS = 4, AFTERUNARY = 8 };

struct op {
  unsigned char flags;
  char c1, c2;
};

enum {
  O_END, O_E, O_R, O_W, O_X, O_F, O_D, O_C, O_B, O_P, O_U, O_G, O_K, O_S, O_T, O_Z, O_N, O_A,
  O_PLAIN, O_EQ, O_NE, O_GT, O_GE, O_LT, O_LE, O_NT, O_OT, O_EF, O_SEQ, O_SNE, O_H, O_LL,
  O_COUNT
};

const op table[O_COUNT] = {
    {0, 0, 0},                               // end of the operands
    {DASH | UNARY | STATUS, 'e', 0},         // exists
    {DASH | UNARY | STATUS, 'r', 0},         // a read bit
    {DASH | UNARY | STATUS, 'w', 0},         // a write bit
    {DASH | UNARY | STATUS, 'x', 0},         // an execute bit
    {DASH | UNARY | STATUS, 'f', 0},         // regular file
    {DASH | UNARY | STATUS, 'd', 0},         // directory
    {DASH | UNARY | STATUS, 'c', 0},         // character device
    {DASH | UNARY | STATUS, 'b', 0},         // block device
    {DASH | UNARY | STATUS, 'p', 0},         // FIFO
    {DASH | UNARY | STATUS, 'u', 0},         // set-user-ID
    {DASH | UNARY | STATUS, 'g', 0},         // set-group-ID
    {DASH | UNARY | STATUS, 'k', 0},         // sticky
    {DASH | UNARY | STATUS, 's', 0},         // size above 0
    {DASH | UNARY, 't', 0},                  // descriptor is a terminal
    {DASH | UNARY, 'z', 0},                  // empty string
    {DASH | UNARY, 'n', 0},                  // string not empty
    {DASH | UNARY | STATUS, 'a', 0},         // exists
    {PLAIN, 0, 0},                           // a plain operand
    {DASH | BINARY, 'e', 'q'},
    {DASH | BINARY, 'n', 'e'},
    {DASH | BINARY, 'g', 't'},
    {DASH | BINARY, 'g', 'e'},
    {DASH | BINARY, 'l', 't'},
    {DASH | BINARY, 'l', 'e'},
    {DASH | BINARY, 'n', 't'},
    {DASH | BINARY, 'o', 't'},
    {DASH | BINARY, 'e', 'f'},
    {BINARY | AFTERUNARY, '=', 0},
    {BINARY | AFTERUNARY, '!', '='},
    {DASH | UNARY, 'h', 0},                  // never
    {DASH | UNARY, 'L', 0},                  // never
};

char **ops;     // the operands
int nops;
int pos;        // the next operand
int depth;      // nested parentheses and "!" being parsed

[[noreturn]] void fail(const char *msg) {
  m_error(msg);
  exit(2);
}

// The row of word w: an operator, or O_PLAIN. after_unary: only the rows
// that are operators right after a unary operator count.
int classify(const char *w, bool after_unary = false) {
  if (!w) return O_END;
  bool dash = w[0] == '-';
  const char *s = w + dash;
  size_t n = strlen(s);
  if (n < 1 || n > 2) return O_PLAIN;
  for (int i = 1; i < O_COUNT; ++i) {
    const op &o = table[i];
    if (i == O_PLAIN || !o.c1) continue;
    if (after_unary && !(o.flags & AFTERUNARY)) continue;
    if (bool(o.flags & DASH) != dash) continue;
    if (s[0] == o.c1 && s[1] == o.c2) return i;
  }
  return O_PLAIN;
}

int kind(int row) { return table[row].flags & 3; }

long number(const char *s) {
  long v;
  if (!m_getlong(&v, s, nullptr, 10)) exit(2);
  return v;
}

long mtime(const char *path) {
  struct stat st;
  return stat(path, &st) == 0 ? st.st_mtime : 0;
}

bool unary(int row, const char *arg) {
  if (table[row].flags & STATUS) {
    struct stat st;
    if (stat(arg, &st) != 0) return false;
    switch (row) {
      case O_E: case O_A: return true;
      case O_R: return st.st_mode & 0444;
      case O_W: return st.st_mode & 0222;
      case O_X: return st.st_mode & 0111;
      case O_F: return S_ISREG(st.st_mode);
      case O_D: return S_ISDIR(st.st_mode);
      case O_S: return st.st_size > 0;
      // No devices, FIFOs or set-ID bits on Windows files: the mode's bits
      // in those places are the hidden, system and archive attributes.
      case O_C: case O_B: case O_P: case O_U: case O_G: case O_K: return false;
    }
  }
  switch (row) {
    case O_T: {
      unsigned long fd;
      if (!m_getulong(&fd, arg, nullptr, 10)) exit(2);
      return fd <= 0x7fffffff && isatty((int)fd);
    }
    case O_Z: return arg[0] == 0;
    case O_N: return arg[0] != 0;
    case O_H: case O_LL: return false;
  }
  m_error("661##internal error");
  exit(3);
}

bool binary(int row, const char *a, const char *b) {
  switch (row) {
    case O_EQ: return number(a) == number(b);
    case O_NE: return number(a) != number(b);
    case O_GT: return number(a) > number(b);
    case O_GE: return number(a) >= number(b);
    case O_LT: return number(a) < number(b);
    case O_LE: return number(a) <= number(b);
    case O_NT: return mtime(a) > mtime(b);
    case O_OT: return mtime(a) < mtime(b);
    case O_EF: return strcmp(a, b) == 0;
    case O_SEQ: return strcmp(a, b) == 0;
    case O_SNE: return strcmp(a, b) != 0;
  }
  m_error("661##internal error");
  exit(3);
}

const char *peek() { return pos < nops ? ops[pos] : nullptr; }
const char *take() { return pos < nops ? ops[pos++] : nullptr; }
bool is(const char *w, const char *s) { return w && strcmp(w, s) == 0; }

bool or_expr(bool eval);

// Each nested level holds a few frames; the bound stays far inside the
// stack that test is linked with, whatever an argument block carries.
void deeper() {
  if (++depth > 100000) fail("807##expression syntax error");
}

bool primary(bool eval) {
  const char *w = take();
  int row = classify(w);
  if (row == O_END) fail("807##expression syntax error");
  if (kind(row) == UNARY) {
    const char *a = take();
    if (!a) fail("807##expression syntax error");
    int cmp = classify(a, true);
    if ((cmp == O_SEQ || cmp == O_SNE) && peek()) {
      // The operator's own text compared as a string.
      const char *b = take();
      return eval && binary(cmp, w, b);
    }
    return eval && unary(row, a);
  }
  if (kind(row) == PLAIN) {
    int b = classify(peek());
    if (b != O_END && kind(b) == BINARY) {
      take();
      const char *r = take();
      if (!r) fail("807##expression syntax error");
      return eval && binary(b, w, r);
    }
    return eval && w[0] != 0;
  }
  fail("807##expression syntax error");
}

bool factor(bool eval) {
  // A run of "!" is counted rather than recursed into.
  bool invert = false;
  while (is(peek(), "!")) {
    take();
    invert = !invert;
  }
  bool v;
  if (is(peek(), "(")) {
    take();
    deeper();
    v = or_expr(eval);
    --depth;
    if (!is(take(), ")")) fail("1767##missing closing )");
  } else {
    v = primary(eval);
  }
  return invert ? !v : v;
}

bool and_expr(bool eval) {
  bool v = factor(eval);
  while (is(peek(), "-a")) {
    take();
    bool r = factor(eval && v);
    v = v && r;
  }
  return v;
}

bool or_expr(bool eval) {
  bool v = and_expr(eval);
  while (is(peek(), "-o")) {
    take();
    bool r = and_expr(eval && !v);
    v = v || r;
  }
  return v;
}

bool grammar() {
  pos = 0;
  bool v = or_expr(true);
  if (pos < nops) fail("807##expression syntax error");
  return v;
}

bool evaluate() {
  // Three operands around a binary operator are that test, even when the
  // first is "!".
  if (nops == 3) {
    int row = classify(ops[1]);
    if (kind(row) == BINARY) return binary(row, ops[0], ops[2]);
  }
  int first = 0;
  bool invert = false;
  if (nops > 0 && is(ops[0], "!")) {
    first = 1;
    invert = true;
  }
  int n = nops - first;
  char **a = ops + first;
  bool v;
  if (n == 0) {
    v = false;
  } else if (n == 1) {
    v = a[0][0] != 0;
  } else if (n == 2 && kind(classify(a[0])) == UNARY) {
    v = unary(classify(a[0]), a[1]);
  } else if (n == 3 && kind(classify(a[1])) == BINARY) {
    v = binary(classify(a[1]), a[0], a[2]);
  } else {
    return grammar();
  }
  return invert ? !v : v;
}
}  // namespace

int main(int argc, char **argv) {
  m_progname = m_cmdname(argv[0]);
  setlocale(LC_ALL, "");
  ops = argv + 1;
  nops = argc - 1;
  if (strcmp(m_progname, "[") == 0) {
    if (nops == 0 || strcmp(ops[nops - 1], "]") != 0) fail("1766##unbalanced []");
    --nops;
  }
  return evaluate() ? 0 : 1;
}
