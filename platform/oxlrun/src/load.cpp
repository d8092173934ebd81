// Reads the bound program that follows this executable's own image and
// rebuilds the engine's state from it: literals become cells (names bound
// to the globals of the same name, values stored through the setters so
// that FS and RS install their splitter and reader), then the function
// bodies and the main tree.
//
// Nothing in the data is trusted: every read is bounds-checked, and every
// node is checked against the shapes the parser makes, in the place where
// it stands, so the evaluator only ever sees trees it can run. Anything
// else ends with a report and status 1.
#include "load.h"
#include <errno.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include <zeb/msg.h>
#include <zeb/win32.h>

namespace {

const char *self;

[[noreturn]] void no_program() { fatal("6103##no program bound to \"%s\"", self); }

uint32_t le16(const unsigned char *p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8; }
uint32_t le32(const unsigned char *p) { return le16(p) | le16(p + 2) << 16; }

// The bytes after the end of the last section of our own PE image.
unsigned char *read_own_data(size_t *len) {
  FILE *fp = fopen(self, "rb");
  if (!fp) fatal_sys("6102##cannot read \"%s\"", self);
  auto read_at = [&](unsigned long off, void *buf, size_t n) {
    return fseek(fp, (long)off, SEEK_SET) == 0 && fread(buf, 1, n, fp) == n;
  };
  unsigned char mz[64], pe[24];
  if (!read_at(0, mz, sizeof mz) || mz[0] != 'M' || mz[1] != 'Z') no_program();
  uint32_t lfanew = le32(mz + 0x3C);
  if (lfanew > 0x100000 || !read_at(lfanew, pe, sizeof pe) || memcmp(pe, "PE\0\0", 4) != 0)
    no_program();
  uint32_t nsec = le16(pe + 6), optsize = le16(pe + 20);
  static unsigned char sections[40 * 96];
  if (nsec == 0 || nsec > 96 || !read_at(lfanew + 24 + optsize, sections, 40 * nsec)) no_program();
  uint32_t end = 0;
  for (uint32_t i = 0; i < nsec; ++i) {
    uint32_t size = le32(sections + 40 * i + 16), ptr = le32(sections + 40 * i + 20);
    if (!size) continue;
    if (ptr + size < ptr) no_program();
    if (ptr + size > end) end = ptr + size;
  }
  if (fseek(fp, 0, SEEK_END) != 0) fatal_sys("6102##cannot read \"%s\"", self);
  long total = ftell(fp);
  if (total < 0 || (unsigned long)total <= end) no_program();
  size_t n = (size_t)total - end;
  unsigned char *data = (unsigned char *)malloc(n);
  if (!data) nomem();
  if (!read_at(end, data, n)) fatal_sys("6102##cannot read \"%s\"", self);
  fclose(fp);
  *len = n;
  return data;
}

// ---- reading

struct Reader {
  const unsigned char *base, *p, *end;
  [[noreturn]] void damaged() const {
    fatal("6104##bound program \"%s\" is damaged at byte %lu", self, (unsigned long)(p - base));
  }
  unsigned u8() {
    if (p >= end) damaged();
    return *p++;
  }
  unsigned u16() {
    if (end - p < 2) damaged();
    unsigned v = (unsigned)p[0] << 8 | p[1];
    p += 2;
    return v;
  }
  const char *bytes(size_t n) {
    if ((size_t)(end - p) < n) damaged();
    const char *s = (const char *)p;
    p += n;
    return s;
  }
};

int kind_of(unsigned code) { return 256 + (int)((code + 127) & 0xFF); }

struct Literal {
  int kind;
  unsigned flags;
  const char *text;
  size_t len;
  const char *value;  // NULL: no value record
  size_t vlen;
  Cell *cell;
  int owner;  // PARAM: the function literal whose parameter list holds it
};

Literal *lits;
unsigned nlits;

bool valid_name(const char *s, size_t n) { return n > 0 && !memchr(s, 0, n); }

[[noreturn]] void bad(Reader &r, const unsigned char *at) {
  r.p = at;
  r.damaged();
}

// ---- literals into cells

bool shared_empty(Cell *c) { return (c->flags & FSTR) && c->str == uninit_text; }

Cell *bind_symbol(Reader &r, const unsigned char *at, Literal &l) {
  Cell *s = lookup_symbol_n(l.text, l.len, 0);
  if (s->literal != -1) bad(r, at);  // a built-in, or bound twice
  s->literal = (int32_t)(&l - lits);
  return s;
}

void set_value(Reader &r, const unsigned char *at, Literal &l) {
  Cell *v = l.cell;
  if (v == v_ARGC) return;  // made from the arguments
  char *text = xstrndup(l.value, l.vlen);
  if (l.flags & FINT) {
    char *e;
    errno = 0;
    long n = strtol(text, &e, 10);
    if (!l.vlen || *e || errno) bad(r, at);
    set_int(v, n);
  } else if (l.flags & FREAL) {
    Cell real{};
    real.kind = CONST;
    real.flags = FREAL | FSTRREAL;
    real.dval = strtod(text, nullptr);
    assign_cell(v, &real);
  } else if (l.flags & FSTR) {
    unsigned num = l.flags & (FSTRINT | FSTRREAL);
    set_string(v, text, FALLOC | (num ? FCHECKNUM : 0), l.vlen);
    // the attribute the value had when it was bound
    if (!(v->flags & FSPECIAL)) v->flags = (uint16_t)((v->flags & ~(FSTRINT | FSTRREAL)) | num);
  } else {
    bad(r, at);
  }
  free(text);
}

void make_cell(Reader &r, const unsigned char *at, Literal &l) {
  switch (l.kind) {
    case NAME: {
      Cell *s = bind_symbol(r, at, l);
      if (s->kind != NAME && s->kind != ARRAY) bad(r, at);
      l.cell = s;
      return;
    }
    case ARRAY: {
      Cell *s = bind_symbol(r, at, l);
      if (s->kind == NAME && shared_empty(s)) {
        s->kind = ARRAY;
        s->flags = 0;
        s->right = nullptr;
      } else if (s->kind != ARRAY) {
        bad(r, at);
      }
      l.cell = s;
      return;
    }
    case FUNC: {
      Cell *s = bind_symbol(r, at, l);
      if (s->kind != NAME || !shared_empty(s) || (s->flags & FSPECIAL)) bad(r, at);
      for (Cell *sv : special_vars)
        if (sv == s) bad(r, at);
      if (l.flags != 0) bad(r, at);
      s->kind = FUNC;
      s->flags = 0;
      s->body = nullptr;
      l.cell = s;
      return;
    }
    case PARAM: {
      if (l.flags != FSTR) bad(r, at);
      Cell *p = alloc_cell(PARAM, l.len);
      memcpy(p->name, l.text, l.len);
      p->name[l.len] = 0;
      p->flags = FSTR;
      p->str = uninit_text;
      p->len = 0;
      l.cell = p;
      return;
    }
    case REGEX: {
      if (l.flags != FNONTOK) bad(r, at);
      Cell *re = alloc_cell(REGEX, 0);
      re->src = xstrndup(l.text, l.len);
      re->re = nullptr;
      compile_regex_node(re);
      l.cell = re;
      return;
    }
    case CONST: {
      char *text = xstrndup(l.text, l.len);
      if (l.flags == (FINT | FSTRINT)) {
        char *e;
        errno = 0;
        long n = strtol(text, &e, 10);
        if (!l.len || *e || errno) bad(r, at);
        l.cell = new_int_const(n);
      } else if (l.flags == (FREAL | FSTRREAL)) {
        l.cell = new_real_const(strtod(text, nullptr));
      } else if (l.flags == FSTR || l.flags == (FSTR | FALLOC)) {
        l.cell = new_string_const(text, FALLOC, l.len);
      } else {
        bad(r, at);
      }
      free(text);
      return;
    }
    default: bad(r, at);
  }
}

// ---- trees

// Where a node stands; OPT allows a missing operand there.
enum Ctx {
  C_NULL, C_ITEMS, C_PACT, C_PATTERN, C_STMT, C_EXPR, C_LVALUE, C_VAR, C_EXPRLIST, C_REDIR,
  C_GETSRC, C_COLON, C_ELSE, C_FORHEAD, C_FORHEAD2, C_FORIN, C_BUILTIN, C_CALLEE, C_PARAMS,
  C_PARAM, C_FUNCTION,
  OPT = 0x100,
};

// The contexts of an interior node's operands; false when kind cannot
// stand in ctx.
bool rule(int ctx, int kind, int *lc, int *rc) {
  auto set = [&](int l, int r) {
    *lc = l;
    *rc = r;
    return true;
  };
  switch (ctx) {
    case C_ITEMS:
      if (kind == LIST) return set(C_PACT, C_ITEMS);
      [[fallthrough]];
    case C_PACT: return kind == PACT && set(C_PATTERN | OPT, C_STMT | OPT);
    case C_PATTERN:
      if (kind == BEGIN || kind == END) return set(C_NULL | OPT, C_NULL | OPT);
      if (kind == LIST) return set(C_EXPR, C_EXPR);
      return rule(C_EXPR, kind, lc, rc);
    case C_STMT:
      switch (kind) {
        case LIST: return set(C_STMT | OPT, C_STMT | OPT);
        case PRINT:
        case PRINTF: return set(C_EXPRLIST | OPT, C_REDIR | OPT);
        case EXIT:
        case RETURN: return set(C_EXPR | OPT, C_NULL | OPT);
        case DELETE: return set(C_LVALUE, C_NULL | OPT);
        case NEXT:
        case BREAK:
        case CONTINUE: return set(C_NULL | OPT, C_NULL | OPT);
        case IF: return set(C_EXPR, C_ELSE);
        case WHILE:
        case DO: return set(C_EXPR, C_STMT | OPT);
        case FORIN: return set(C_FORIN, C_STMT | OPT);
        case FOR: return set(C_FORHEAD, C_STMT | OPT);
        default: return rule(C_EXPR, kind, lc, rc);
      }
    case C_EXPRLIST:
      if (kind == LIST) return set(C_EXPR, C_EXPRLIST);
      [[fallthrough]];
    case C_EXPR:
      switch (kind) {
        case ADD: case SUB: case MUL: case DIV: case MOD: case POW: case AND: case OR:
        case EQ: case NE: case GE: case LE: case GT: case LT: case MATCH: case NOMATCH:
        case CONCAT: return set(C_EXPR, C_EXPR);
        case NOT: return set(C_EXPR, C_NULL | OPT);
        case COND: return set(C_EXPR, C_COLON);
        case ASSIGN: case ADD_ASSIGN: case SUB_ASSIGN: case MUL_ASSIGN: case DIV_ASSIGN:
        case MOD_ASSIGN: case POW_ASSIGN: return set(C_LVALUE, C_EXPR);
        case POSTINC: case POSTDEC: case PREINC: case PREDEC: return set(C_LVALUE, C_NULL | OPT);
        case IN:
        case INDEX: return set(C_VAR, C_EXPRLIST);
        case FIELD: return set(C_EXPR, C_NULL | OPT);
        case GETLINE: return set(C_LVALUE | OPT, C_GETSRC | OPT);
        case BUILTIN_CALL: return set(C_BUILTIN, C_EXPRLIST | OPT);
        case CALL: return set(C_CALLEE, C_EXPRLIST | OPT);
        default: return false;
      }
    case C_LVALUE:
      if (kind == INDEX) return set(C_VAR, C_EXPRLIST);
      return kind == FIELD && set(C_EXPR, C_NULL | OPT);
    case C_REDIR:
      return (kind == OUT || kind == APPEND || kind == PIPE_OUT) && set(C_EXPR, C_NULL | OPT);
    case C_GETSRC: return (kind == LT || kind == PIPE_CMD) && set(C_EXPR, C_NULL | OPT);
    case C_COLON: return kind == COLON && set(C_EXPR, C_EXPR);
    case C_ELSE: return kind == ELSE && set(C_STMT | OPT, C_STMT | OPT);
    case C_FORHEAD: return kind == LIST && set(C_EXPR | OPT, C_FORHEAD2);
    case C_FORHEAD2: return kind == LIST && set(C_EXPR | OPT, C_EXPR | OPT);
    case C_FORIN: return kind == IN && set(C_VAR, C_VAR);
    case C_PARAMS: return kind == LIST && set(C_PARAM, C_PARAMS);
    case C_FUNCTION: return kind == FUNCTION && set(C_PARAMS | OPT, C_STMT | OPT);
    default: return false;
  }
}

// Whether a leaf of kind may stand in ctx.
bool leaf_ok(int ctx, int kind) {
  bool var = kind == NAME || kind == PARAM || kind == ARRAY || kind == FUNC;
  switch (ctx) {
    case C_ITEMS:
    case C_PACT:
    case C_NULL:
    case C_REDIR:
    case C_GETSRC:
    case C_COLON:
    case C_ELSE:
    case C_FORHEAD:
    case C_FORHEAD2:
    case C_FORIN:
    case C_FUNCTION: return false;
    case C_BUILTIN: return kind == BUILTIN;
    case C_PARAMS:
    case C_PARAM: return kind == PARAM;
    case C_LVALUE:
    case C_VAR:
    case C_CALLEE: return var;
    default: return var || kind == CONST || kind == REGEX;  // expressions, patterns, statements
  }
}

struct Pending {
  Cell **slot;
  int ctx;
};

// Reads one tree in prefix order without recursion: each operand's slot
// waits on a stack with the context it must fit. fn is the function literal
// whose body is read (-1 for the main tree); count gets the interior nodes.
Cell *read_tree(Reader &r, int root_ctx, int fn, unsigned *count) {
  static Pending *stack;
  static size_t cap;
  Cell *root = nullptr;
  size_t top = 0;
  auto push = [&](Cell **slot, int ctx) {
    if (top == cap) {
      cap = cap ? cap * 2 : 256;
      stack = (Pending *)xrealloc(stack, cap * sizeof *stack);
    }
    stack[top++] = {slot, ctx};
  };
  push(&root, root_ctx);
  while (top) {
    Pending e = stack[--top];
    const unsigned char *at = r.p;
    unsigned code = r.u8();
    int ctx = e.ctx & ~OPT;
    if (code == 0) {
      if (!(e.ctx & OPT) && ctx != C_NULL) bad(r, at);
      *e.slot = nullptr;
      continue;
    }
    if (ctx == C_NULL) bad(r, at);
    int kind = kind_of(code);
    if (kind == PARAM || kind == ARRAY || kind == FUNC || kind == REGEX || kind == CONST ||
        kind == NAME || kind == BUILTIN) {
      if (!leaf_ok(ctx, kind)) bad(r, at);
      unsigned flags = kind == REGEX ? FNONTOK : r.u16();
      unsigned n = r.u16();
      if (kind == BUILTIN) {
        // the row of the built-in table plus 2; getline is no function
        if (flags != 0 || n < 2 || n - 2 >= 24 || n - 2 == 1) bad(r, at);
        *e.slot = lookup_symbol(builtin_names[n - 2], 1);
        continue;
      }
      if (n >= nlits || lits[n].kind != kind || lits[n].flags != flags) bad(r, at);
      Literal &l = lits[n];
      if (kind == PARAM) {
        // a parameter belongs to one function; its body alone names it
        if (fn < 0) bad(r, at);
        if (ctx == C_PARAM || ctx == C_PARAMS) {
          if (l.owner != -1 && l.owner != fn) bad(r, at);
          l.owner = fn;
        } else if (l.owner != fn) {
          bad(r, at);
        }
      }
      *e.slot = l.cell;
      continue;
    }
    int lc, rc;
    if (!rule(ctx, kind, &lc, &rc)) bad(r, at);
    if (kind == FIELD) lex_fields_used = 1;  // the records will be split
    Cell *node = new_tree_node(kind, nullptr, nullptr);
    ++*count;
    *e.slot = node;
    push(&node->right, rc);
    push(&node->left, lc);
  }
  return root;
}

}  // namespace

void load_program(int argc, char **argv) {
  static char path[1024];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  self = argv[0];
  if (n == 0 || n >= sizeof path) fatal_sys("6102##cannot read \"%s\"", self);
  self = path;
  size_t len;
  unsigned char *data = read_own_data(&len);
  if (len < 10 || memcmp(data, "<ZEB OXLC>", 10) != 0) no_program();
  Reader r{data, data + 10, data + len};

  // header
  unsigned nodes = r.u16();
  const unsigned char *at = r.p;
  if (r.u16() != 0) bad(r, at);
  unsigned flag[3];
  for (unsigned &f : flag) {
    at = r.p;
    f = r.u8();
    if (f > 1) bad(r, at);
  }

  // literal records
  at = r.p;
  nlits = r.u16();
  if ((size_t)(r.end - r.p) / 5 < nlits) bad(r, at);
  lits = (Literal *)xalloc((nlits ? nlits : 1) * sizeof *lits);
  const unsigned char **where = (const unsigned char **)xalloc((nlits ? nlits : 1) * sizeof *where);
  for (unsigned i = 0; i < nlits; ++i) {
    Literal &l = lits[i];
    where[i] = r.p;
    l.kind = kind_of(r.u8());
    l.flags = r.u16();
    l.len = r.u16();
    l.text = r.bytes(l.len);
    l.value = nullptr;
    l.vlen = 0;
    l.cell = nullptr;
    l.owner = -1;
    if (l.kind == NAME && r.p < r.end && *r.p == 1) {
      ++r.p;
      l.vlen = r.u16();
      l.value = r.bytes(l.vlen);
    }
    bool named = l.kind == NAME || l.kind == ARRAY || l.kind == FUNC || l.kind == PARAM;
    if (named && !valid_name(l.text, l.len)) bad(r, where[i]);
  }
  // The symbols that had values when the program was bound come first, as
  // the options made them before the arguments and the program text.
  for (unsigned i = 0; i < nlits; ++i)
    if (lits[i].value) {
      make_cell(r, where[i], lits[i]);
      set_value(r, where[i], lits[i]);
    }
  build_argv(argc, argv, 1);
  for (unsigned i = 0; i < nlits; ++i)
    if (!lits[i].cell) make_cell(r, where[i], lits[i]);
  for (unsigned i = 0; i < nlits; ++i)
    if (lits[i].cell == v_SYMTAB) lex_symtab_used = 1;
  free(where);

  // function bodies, then the main tree
  unsigned unused = 0;
  for (unsigned i = 0; i < nlits; ++i)
    if (lits[i].kind == FUNC) lits[i].cell->body = read_tree(r, C_FUNCTION | OPT, (int)i, &unused);
  unsigned counted = 0;
  program_list = read_tree(r, C_ITEMS | OPT, -1, &counted);
  if (r.p != r.end || counted != nodes) r.damaged();
  items_need_input = (int)flag[0];
  lex_eager_split = (int)flag[1];
  lex_environ_used = (int)flag[2];
  free(data);
}
