// Expression evaluation, statements and user function calls.
#include <oxl/engine.h>
#include <errno.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <limits.h>

// Runs the parsed program by walking its tree. execute goes through a statement list and exec_one
// carries out one statement, returning 0 or a code such as BREAK, NEXT or RETURN that travels
// outward until a loop or a call takes it. Expressions go to exprreduce, which returns a cell: a
// variable itself, a shared constant or a temporary that is released after the statement.
// call_function binds the parameters and calls execute for the body. Since a returned cell may be
// a live variable, its value has to be taken before anything else that could change it is
// evaluated.
unsigned call_depth;
Cell *return_cell;

static inline bool is_node(Cell *c) { return c->flags & FNONTOK; }
static inline bool shared_empty(Cell *c) { return (c->flags & FSTR) && c->str == uninit_text; }

// ---- arrays

// The cell that a local stands for; itself when none.
static inline Cell *stands_for(Cell *c) { return c->inext ? c->inext : c; }

// Turns an unset name into an array, together with the variables it was passed on from. If an
// unset global g is passed to f as x, and from there to h as y, then y[1] = 2 in h makes g the
// array and turns x and y into references to it.
Cell *make_array(Cell *c) {
  Cell *last = c;
  while ((last->flags & FLOCAL) && stands_for(last) != last) last = stands_for(last);
  // an array reached through references
  while (last->kind == ARRAY && (last->flags & FISLOCAL) && stands_for(last) != last)
    last = stands_for(last);
  if (last->kind != ARRAY) {
    if (!shared_empty(last)) fatal("3929##scalar \"%S\" cannot be used as array", last->name);
    uint16_t keep = last->flags & (FISLOCAL | FINARRAY);
    last->kind = ARRAY;
    last->flags = keep;
    last->right = nullptr;
    // An inext that points to the cell itself marks a local array that owns its elements.
    // call_function deletes those when the call ends.
    if (keep & FISLOCAL) last->inext = last;
  }
  for (Cell *p = c; p != last;) {
    // stands_for reads inext, which in a symbol table cell is the link of the index chain, so only
    // locals may be asked; p comes before last and is one. The next cell has to be read before
    // inext is overwritten below.
    Cell *n = stands_for(p);
    p->kind = ARRAY;
    p->flags = (uint16_t)(p->flags & (FISLOCAL | FINARRAY));
    p->right = nullptr;
    p->inext = last;
    if (n == p) break;
    p = n;
  }
  return last;
}

// The array that c (a variable, parameter or local) names.
Cell *resolve_array(Cell *c, int kind) {
  (void)kind;
  if (c->kind == PARAM) c = c->link;
  for (;;) {
    if (c->kind == ARRAY) {
      // A local array whose inext leads elsewhere is only a reference, so the search goes on to
      // the array that holds the elements.
      if ((c->flags & FISLOCAL) && stands_for(c) != c) {
        c = stands_for(c);
        continue;
      }
      return c;
    }
    if (c->kind == NAME && shared_empty(c)) return make_array(c);
    if (c->kind == FUNC) fatal("3931##variable \"%S\" cannot be used as a function", c->name);
    fatal("3929##scalar \"%S\" cannot be used as array", c->name);
  }
}

// A local array carries its call depth in the names of its elements, which keeps recursive calls
// apart: "t[1]k" and "t[2]k" are different symbols. For other arrays the depth is 0 and is left
// out of the name.
static unsigned array_depth(Cell *a) { return (a->flags & FISLOCAL) ? (unsigned)a->depth : 0; }

static Cell *symtab_entry(Cell *subs) {
  if (subs && is_node(subs) && subs->kind == LIST) fatal("63##SYMTAB must have exactly one index");
  Cell *v = exprreduce(subs);
  if (v->kind == PARAM) v = v->link;
  char *s = cell_string(v);
  Cell *sym = lookup_symbol_n(s, cell_strlen(v, s), 0);
  if (sym == v_NF) finish_partial_split();  // NF as a split to the end gives it
  switch (sym->kind) {
    case BUILTIN:
    case GETLINE: fatal("23##attempt to redefine builtin function");
    case KEYWORD: fatal("22##inadmissible use of reserved keyword");
    case FUNC: fatal("3933##cannot assign to function \"%S\"", sym->name);
    case ARRAY: fatal("3930##array \"%S\" cannot be used as a scalar", sym->name);
    default: return sym;
  }
}

// Puts a new element at the head of its array's chain.
static void link_element(Cell *array, Cell *e) {
  // New elements go in front. A for-in loop therefore visits the latest element first and does not
  // meet those that its own body adds, as its cursor is already further down the chain.
  e->flags |= FINARRAY;
  e->left = nullptr;
  e->right = array->right;
  if (array->right) array->right->left = e;
  array->right = e;
}

// With create at 0 a missing element gives null and the table stays as it was, which the in
// operator needs. The key can be freed right after the lookup because a new symbol holds its own
// copy of the name.
Cell *find_element(Cell *array, Cell *subs, int create) {
  size_t klen;
  int alloc;
  char *key = element_key(subs, array->name, array_depth(array), &klen, &alloc);
  Cell *e = lookup_symbol_n(key, klen, !create);
  if (alloc) free(key);
  if (e && create && !(e->flags & FINARRAY)) link_element(array, e);
  return e;
}

// The element of array with the subscript text key.
Cell *element_named(Cell *array, const char *key, size_t keylen, int create) {
  // Builds the same name as element_key, but from a finished text. The two layouts must stay
  // alike, or elements made through one are not found through the other. For array t at depth 2
  // and key "k" the name is "t[2]k", with total = 1 + 2 + 1 + 1 = 5.
  size_t alen = strlen(array->name);
  char dep[12];
  size_t dlen = 0;
  if (unsigned d = array_depth(array)) {
    char t[12];
    size_t k = 0;
    do t[k++] = "0123456789ABCDEF"[d & 15];
    while (d >>= 4);
    dep[dlen++] = '[';
    while (k) dep[dlen++] = t[--k];
  }
  size_t total = alen + dlen + 1 + keylen;
  char buf[80];
  char *name = total + 1 <= sizeof buf ? buf : (char *)xalloc(total + 1);
  memcpy(name, array->name, alen);
  memcpy(name + alen, dep, dlen);
  name[alen + dlen] = ']';
  memcpy(name + alen + dlen + 1, key, keylen);
  name[total] = 0;
  Cell *e = lookup_symbol_n(name, total, !create);
  if (name != buf) free(name);
  if (e && create && !(e->flags & FINARRAY)) link_element(array, e);
  return e;
}

Cell *array_element_find(Cell *array, const char *key, size_t keylen) {
  return element_named(array, key, keylen, 0);
}

// Takes e out of the table, which also moves for-in cursors, and then out of the chain. An element
// without a left neighbour is the head, so array->right has to move on. defer_free comes last, as
// outside functions it frees e at once.
static void unlink_element(Cell *array, Cell *e) {
  hash_remove(e, 0);
  if (e->flags & FINARRAY) {
    if (e->left) e->left->right = e->right;
    else if (array->right == e) array->right = e->right;
    if (e->right) e->right->left = e->left;
  }
  e->flags &= ~FINARRAY;
  defer_free(e);
}

// ---- values

static Cell *value(Cell *c) {
  c = exprreduce(c);
  return c;
}

static inline int is_real(Cell *c) {
  if (c->flags & (FREAL | FSTRREAL)) return 1;
  // Plain text carries no numeric mark, so its prefix is examined. "1.5x" is real and counts as
  // 1.5, while "3 apples" is not and is read by cell_int as 3.
  if ((c->flags & (FSTR | FSTRINT)) == FSTR) return (classify_text(c->str) & FSTRREAL) != 0;
  return 0;
}

static Cell *real_result(int op, double a, double b) {
  double r;
  switch (op) {
    case ADD: r = a + b; break;
    case SUB: r = a - b; break;
    case MUL: r = a * b; break;
    case DIV:
      if (b == 0) fatal("54##division (/ or %%) by zero");
      r = a / b;
      break;
    case MOD:
      if (b == 0) fatal("54##division (/ or %%) by zero");
      r = fmod(a, b);
      break;
    default: r = pow(a, b); break;
  }
  return new_real_const(r);
}

// Integer arithmetic in 64 bits; results outside 32 bits become reals.
Cell *int_arith(int op, long a, long b) {
  long long r;
  switch (op) {
    case ADD: r = (long long)a + b; break;
    case SUB: r = (long long)a - b; break;
    case MUL: r = (long long)a * b; break;
    case DIV:
      if (b == 0) fatal("54##division (/ or %%) by zero");
      return new_real_const((double)a / (double)b);
    case MOD:
      if (b == 0) fatal("54##division (/ or %%) by zero");
      // LONG_MIN % -1 overflows and can trap, and the remainder by -1 is 0 for every a anyway.
      if (b == -1) return new_int_const(0);
      return new_int_const(a % b);
    default: return new_real_const(pow((double)a, (double)b));
  }
  // With a 32-bit long, 2147483647 + 1 gives 2147483648 here, which is above LONG_MAX and becomes
  // a real.
  if (r > LONG_MAX || r < LONG_MIN) return new_real_const((double)r);
  return new_int_const((long)r);
}

// op applied to a value cell and an expression still to evaluate.
static Cell *arith_cells(int op, Cell *lv, Cell *rnode) {
  if (op == POW) {
    double a = cell_real(lv);
    Cell *rv = value(rnode);
    if (rv->kind == PARAM) rv = rv->link;
    return new_real_const(pow(a, cell_real(rv)));
  }
  if (is_real(lv)) {
    double a = cell_real(lv);
    Cell *rv = value(rnode);
    if (rv->kind == PARAM) rv = rv->link;
    return real_result(op, a, cell_real(rv));
  }
  // The number is taken from lv before the right side runs, because lv may be a variable that the
  // right side assigns. With x at 1, x + (x = 5) takes a = 1 first and gives 6.
  long a = cell_int(lv);
  Cell *rv = value(rnode);
  if (rv->kind == PARAM) rv = rv->link;
  if (is_real(rv)) return real_result(op, (double)a, cell_real(rv));
  return int_arith(op, a, cell_int(rv));
}

static Cell *scalar(Cell *c) {
  if (c->kind == PARAM) c = c->link;
  if (c->kind == ARRAY) fatal("3930##array \"%S\" cannot be used as a scalar", c->name);
  if (c->kind == FUNC) fatal("3931##variable \"%S\" cannot be used as a function", c->name);
  return c;
}

Cell *arith(int op, Cell *a, Cell *b) { return arith_cells(op, scalar(value(a)), b); }

static int compare(Cell *node) {
  Cell *a = scalar(value(node->left));
  // the left value may sit in a shared conversion buffer or be a variable
  // that the right operand changes: take what is needed first
  Cell *b = scalar(value(node->right));
  int r;
  // Numbers are compared only if both sides carry a numeric mark; otherwise both are compared as
  // text in the order of the locale. 10 against 9 is greater as numbers, but "10" sorts before "9"
  // as text. Only the sign of r is used below.
  if (!(a->flags & FNUMERIC) || !(b->flags & FNUMERIC)) {
    r = strcoll(cell_string(a), cell_string(b));
  } else if ((a->flags & (FREAL | FSTRREAL)) || (b->flags & (FREAL | FSTRREAL))) {
    double x = cell_real(a), y = cell_real(b);
    r = x < y ? -1 : x > y ? 1 : 0;
  } else {
    long x = cell_int(a), y = cell_int(b);
    r = x < y ? -1 : x > y ? 1 : 0;
  }
  switch (node->kind) {
    case EQ: return r == 0;
    case NE: return r != 0;
    case GE: return r >= 0;
    case LE: return r <= 0;
    case GT: return r > 0;
    default: return r < 0;
  }
}

// Text that was marked as numeric is judged by its number, so an input field "0" is false. Plain
// text is judged by its length, so the string constant "0" is true. An unset variable has FSTRINT
// and an empty text, which reads as 0 and is false.
static int value_truth(Cell *v) {
  if (v->flags & (FINT | FSTRINT)) return cell_int(v) != 0;
  if (v->flags & (FREAL | FSTRREAL)) return cell_real(v) != 0;
  if (v->flags & FSTR) return v->len != 0;
  return 0;
}

int truth(Cell *node) {
  if (!node) return 1;
  return value_truth(scalar(value(node)));
}

// ---- regular expressions

int regex_match_cell(Cell *re, const char *s) {
  int rc = regexec(re->re, s, 0, nullptr, 0);
  if (rc > 1) {
    char buf[256];
    regerror(rc, re->re, buf, sizeof buf);
    fatal("/%S/: %s", re->src, buf);
  }
  return rc == 0;
}

// A small cache of expressions compiled from values.
struct DynRe {
  // A null src marks a free slot. Otherwise src is the slot's own copy of the text that re was
  // compiled from, and used is the clock value of its last use.
  char *src;
  size_t len;
  regex_t re;
  unsigned long used;
};
static DynRe dyn[8];
static unsigned long dyn_clock;

regex_t *dynamic_regex(Cell *v, Cell **tmp) {
  (void)tmp;
  char *s = cell_string(v);
  size_t n = cell_strlen(v, s);
  for (auto &d : dyn)
    if (d.src && d.len == n && memcmp(d.src, s, n) == 0) {
      d.used = ++dyn_clock;
      return &d.re;
    }
  // Free slots have used at 0 and so win over filled ones; once all eight are filled, the one
  // unused for longest is replaced. The returned pointer belongs to the cache and goes stale after
  // eight other texts have been compiled.
  DynRe *slot = &dyn[0];
  for (auto &d : dyn)
    if (!d.src || d.used < slot->used) slot = &d;
  if (slot->src) {
    regfree(&slot->re);
    free(slot->src);
    slot->src = nullptr;
  }
  char *copy = xstrndup(s, n);
  int rc = regcomp(&slot->re, copy, REG_EXTENDED);
  if (rc) {
    char buf[256];
    regerror(rc, &slot->re, buf, sizeof buf);
    fatal("/%S/: %s", copy, buf);
  }
  slot->src = copy;
  slot->len = n;
  slot->used = ++dyn_clock;
  return &slot->re;
}

static regex_t *regex_of(Cell *node, const char **src) {
  if (node->kind == REGEX && is_node(node)) {
    *src = node->src;
    return node->re;
  }
  Cell *v = scalar(value(node));
  regex_t *re = dynamic_regex(v, nullptr);
  *src = "";
  return re;
}

static int match_op(Cell *node) {
  Cell *l = scalar(value(node->left));
  char *s = cell_string(l);
  char *keep = nullptr;
  char local[128];
  // the right operand may convert numbers through the same buffers
  if (!(l->flags & FSTR)) {
    size_t n = strlen(s);
    keep = n < sizeof local ? local : (char *)xalloc(n + 1);
    memcpy(keep, s, n + 1);
    s = keep;
  }
  const char *src;
  regex_t *re = regex_of(node->right, &src);
  int rc = regexec(re, s, 0, nullptr, 0);
  if (keep && keep != local) free(keep);
  if (rc > 1) {
    char buf[256];
    regerror(rc, re, buf, sizeof buf);
    fatal("/%S/: %s", src, buf);
  }
  // The comparison turns the result round for NOMATCH: a match gives 1 != 1, which is 0, and a
  // miss gives 0 != 1, which is 1.
  return (rc == 0) != (node->kind == NOMATCH);
}

// ---- concatenation

struct Buf {
  char *p;
  size_t n, cap;
};

// Walks nested CONCAT nodes from left to right and appends to one buffer, so a long chain needs no
// intermediate strings. Each part is copied before the next is evaluated, which keeps it right
// when a later part changes a variable or reuses a conversion buffer. The spare byte in the
// capacity is for the NUL that exprreduce adds.
static void concat_into(Buf &b, Cell *node) {
  if (is_node(node) && node->kind == CONCAT) {
    concat_into(b, node->left);
    concat_into(b, node->right);
    return;
  }
  Cell *v = scalar(value(node));
  char *s = cell_string(v);
  size_t n = cell_strlen(v, s);
  if (b.n + n + 1 > b.cap) {
    b.cap = (b.n + n + 1) * 2;
    b.p = (char *)xrealloc(b.p, b.cap);
  }
  memcpy(b.p + b.n, s, n);
  b.n += n;
}

// ---- assignment

static Cell *element_of(Cell *index) {
  Cell *arr = index->left;
  if (arr->kind == NAME && arr == v_SYMTAB) return symtab_entry(index->right);
  Cell *a = resolve_array(arr, INDEX);
  if (a == v_SYMTAB) return symtab_entry(index->right);
  // create is 1 even when the element is only read, so merely looking at a[i] brings it into
  // being. The in operator calls find_element with 0 instead.
  return find_element(a, index->right, 1);
}

Cell *assign_lvalue(Cell *target, Cell *val) {
  if (is_node(val)) val = exprreduce(val);
  if (val->kind == PARAM) val = val->link;
  val = scalar(val);
  if (target->kind == PARAM) target = target->link;
  if (!is_node(target)) {
    if (target->kind == NAME) {
      assign_cell(target, val);
      return target;
    }
    if (target->kind == ARRAY) fatal("3930##array \"%S\" cannot be used as a scalar", target->name);
    if (target->kind == FUNC) {
      fatal("3933##cannot assign to function \"%S\"", target->name);
    }
    if (target->kind == BUILTIN || target->kind == GETLINE)
      fatal("23##attempt to redefine builtin function");
    if (target->kind == KEYWORD) fatal("22##inadmissible use of reserved keyword");
    fatal("58##lvalue required in assignment");
  }
  switch (target->kind) {
    case FIELD: {
      // keep the value apart from the record while the field changes
      long n = exprint(target->left);
      set_field(n, val);
      return get_field(n);
    }
    case INDEX: {
      Cell *e = element_of(target);
      assign_cell(e, val);
      return e;
    }
    case CALL: fatal("3933##cannot assign to function \"%S\"", target->left->name);
    default: fatal("58##lvalue required in assignment");
  }
}

// The variable an increment, a compound assignment or sub/gsub works on,
// evaluated once.
Place place_of(Cell *t) {
  // The target is worked out here and remembered, so that reading the old value and storing the
  // new one run its subscript only once: a[i++] += 2 moves i by one. A null var means that field
  // holds the number of a record field, and 0 is a valid number there.
  Place p{nullptr, 0};
  if (t->kind == PARAM) t = t->link;
  if (!is_node(t)) {
      p.var = scalar(t);
    return p;
  }
  if (t->kind == INDEX) p.var = element_of(t);
  else if (t->kind == FIELD) p.field = exprint(t->left);
  else if (t->kind == CALL) fatal("3933##cannot assign to function \"%S\"", t->left->name);
  else fatal("58##lvalue required in assignment");
  return p;
}

Cell *place_value(Place &p) { return p.var ? p.var : get_field(p.field); }

Cell *place_store(Place &p, Cell *v) {
  if (p.var) {
    assign_cell(p.var, v);
    return p.var;
  }
  set_field(p.field, v);
  return get_field(p.field);
}

static int compound_op(int kind) {
  switch (kind) {
    case ADD_ASSIGN: return ADD;
    case SUB_ASSIGN: return SUB;
    case MUL_ASSIGN: return MUL;
    case DIV_ASSIGN: return DIV;
    case MOD_ASSIGN: return MOD;
    default: return POW;
  }
}

// ---- integer variables in place

// The value word holds an integer and nothing else.
static inline bool int_only(Cell *c) { return (c->flags & (FINT | FREAL | FSTR)) == FINT; }

// The value word holds a real and the cell owns no string.
static inline bool real_only(Cell *c) {
  return (c->flags & (FINT | FREAL | FSTR | FALLOC)) == FREAL;
}

// var = a op b for ADD, SUB or MUL, stored in place when the result fits in
// 32 bits (as assign_cell would store it); false when it does not.
static inline bool store_int(Cell *var, int op, long a, long b) {
  long long r = op == ADD ? (long long)a + b : op == SUB ? (long long)a - b : (long long)a * b;
  // A variable that owns a string is refused, since overwriting its value word would leak the
  // string. The caller then takes the ordinary path through assign_cell.
  if (r > LONG_MAX || r < LONG_MIN || (var->flags & FALLOC)) return false;
  var->flags = (uint16_t)((var->flags & (FSPECIAL | FINARRAY | FISLOCAL)) | FINT | FSTRINT);
  var->ival = (long)r;
  return true;
}

// ++ and --; result: whether the value is wanted (a statement's is not).
static Cell *increment(Cell *node, int result) {
  Place p = place_of(node->left);
  Cell *old = scalar(place_value(p));
  int op = (node->kind == POSTINC || node->kind == PREINC) ? ADD : SUB;
  int post = node->kind == POSTINC || node->kind == POSTDEC;
  if (p.var && int_only(old)) {
    long a = old->ival;
    // a was saved because store_int overwrites old, which is the variable itself. With x at 5, x++
    // returns a new cell with 5 and leaves 6 in x; as a statement it makes no temporary.
    if (store_int(p.var, op, a, 1)) return post && result ? new_int_const(a) : p.var;
  }
  Cell *before = nullptr;
  if (post && result)
    before = (old->flags & FREAL) ? new_real_const(old->dval) : new_int_const(cell_int(old));
  Cell *r = place_store(p, arith_cells(op, old, const_one));
  return before ? before : r;
}

// ---- evaluation

Cell *exprreduce(Cell *node) {
  // A cell that is already a value comes back as it is. The result of this function may be a live
  // variable or the shared const_zero and const_one, so callers must not write to it.
  if (!is_node(node)) {
    // The tree refers to a parameter through its PARAM cell, whose link is the local that
    // call_function bound last.
    if (node->kind == PARAM) {
      Cell *b = node->link;
      if (b->kind == ARRAY) fatal("3930##array \"%S\" cannot be used as a scalar", b->name);
      return b;
    }
    if (node->kind == ARRAY) fatal("3930##array \"%S\" cannot be used as a scalar", node->name);
    if (node->kind == FUNC) fatal("3931##variable \"%S\" cannot be used as a function", node->name);
    return node;
  }
  switch (node->kind) {
    case FIELD: return get_field(exprint(node->left));
    case INDEX: return element_of(node);
    case IN: {
      Cell *arr = node->left;
      if (arr == v_SYMTAB) return symtab_entry(node->right);
      Cell *a = resolve_array(arr, IN);
      if (a == v_SYMTAB) return symtab_entry(node->right);
      return find_element(a, node->right, 0) ? const_one : const_zero;
    }
    case CONCAT: {
      Buf b{nullptr, 0, 0};
      concat_into(b, node);
      if (!b.p) return new_string_const(uninit_text, 0, 0);
      b.p[b.n] = 0;
      return new_string_const(b.p, FTAKE, b.n);
    }
    case NOT: return truth(node->left) ? const_zero : const_one;
    // The C++ operators keep the short circuit: once the left side decides, the right side is not
    // evaluated and has no effects.
    case AND: return (truth(node->left) && truth(node->right)) ? const_one : const_zero;
    case OR: return (truth(node->left) || truth(node->right)) ? const_one : const_zero;
    case POW:
    case ADD:
    case SUB:
    case MUL:
    case DIV:
    case MOD: return arith(node->kind, node->left, node->right);
    case COND: {
      Cell *c = node->right;
      if (!c || c->kind != COLON) internal_tree_error("?:");
      return exprreduce(truth(node->left) ? c->left : c->right);
    }
    case EQ:
    case NE:
    case GE:
    case LE:
    case GT:
    case LT: return compare(node) ? const_one : const_zero;
    case POSTINC:
    case POSTDEC:
    case PREINC:
    case PREDEC: return increment(node, 1);
    case ADD_ASSIGN:
    case SUB_ASSIGN:
    case MUL_ASSIGN:
    case DIV_ASSIGN:
    case MOD_ASSIGN:
    case POW_ASSIGN: {
      Place p = place_of(node->left);
      Cell *old = scalar(place_value(p));
      int op = compound_op(node->kind);
      if (p.var && real_only(old) && (op == ADD || op == SUB || op == MUL) && p.var != v_FS &&
          p.var != v_RS) {
        // a real variable: the result is stored in place, as assign_cell
        // would store it
        double a = old->dval;
        Cell *rv = value(node->right);
        if (rv->kind == PARAM) rv = rv->link;
        double b = cell_real(rv);
        double r = op == ADD ? a + b : op == SUB ? a - b : a * b;
        // The right side may have assigned this same variable, so its state is tested again before
        // the value word is overwritten.
        if (real_only(p.var)) {
          p.var->dval = r;
          p.var->flags = (uint16_t)((p.var->flags & (FSPECIAL | FINARRAY | FISLOCAL)) | FREAL | FSTRREAL);
          return p.var;
        }
        return place_store(p, new_real_const(r));
      }
      if (!p.var || !int_only(old) || op == DIV || op == POW) return place_store(p, arith_cells(op, old, node->right));
      // an integer variable: its value is taken before the operand runs
      long a = old->ival;
      Cell *rv = value(node->right);
      if (rv->kind == PARAM) rv = rv->link;
      // MOD is kept out because store_int handles just ADD, SUB and MUL. With x at 3, x += 4
      // stores 7 in place; a result out of range goes on to int_arith, which makes it a real.
      if (int_only(rv) && op != MOD && store_int(p.var, op, a, rv->ival)) return p.var;
      return place_store(p, is_real(rv) ? real_result(op, (double)a, cell_real(rv))
                                        : int_arith(op, a, cell_int(rv)));
    }
    case ASSIGN: return assign_lvalue(node->left, node->right);
    case GETLINE: return do_getline(node);
    case BUILTIN_CALL: return node->left->fn(node->right, node);
    case CALL: return call_function(node);
    case REGEX: return regex_match_cell(node, record) ? const_one : const_zero;
    case MATCH:
    case NOMATCH: return match_op(node) ? const_one : const_zero;
    default: fatal("64##panic: exprreduce(%d)", node->kind);
  }
}

// ---- statements

static Cell *loop_target(Cell *var) {
  if (var->kind == PARAM) var = var->link;
  if (var->kind == ARRAY) fatal("3930##array \"%S\" cannot be used as a scalar", var->name);
  return var;
}

static int run_forin(Cell *node) {
  Cell *in = node->left;
  Cell *var = in->left;
  Cell *arr = in->right;
  Cell *a = arr == v_SYMTAB ? v_SYMTAB : resolve_array(arr, FORIN);
  if (a == v_SYMTAB && a->kind != ARRAY) {
    // every variable with a value, in table order
    int bucket = -1;
    Cell *c = next_symbol(&bucket, nullptr);
    while (c) {
      Cell *next = next_symbol(&bucket, c);
      set_string(loop_target(var), c->name, FALLOC, c->nlen);
      size_t m = temp_mark();
      int code = execute(node->right);
      release_temporaries(m);
      if (code == BREAK) return 0;
      if (code && code != CONTINUE) return code;
      c = next;
    }
    return 0;
  }
  if (!a->right) return 0;
  if (forin_depth >= 10) fatal("55##too deeply nested for in loop (LIMIT: %d)", 10);
  int slot = forin_depth++;
  forin_cursor[slot] = a->right;
  int result = 0;
  while (Cell *e = forin_cursor[slot]) {
    // The cursor moves on before the body runs, so the body may delete the current element. If it
    // deletes the one after, hash_remove advances the cursor: in a chain c, b, a, deleting b while
    // at c leads on to a.
    forin_cursor[slot] = e->right;
    size_t klen;
    const char *k = element_subscript(e, &klen);
    if (!k) internal_tree_error("for: invalid array");
    set_string(loop_target(var), k, FALLOC, klen);
    size_t m = temp_mark();
    int code = execute(node->right);
    release_temporaries(m);
    if (code == BREAK) break;
    if (code && code != CONTINUE) {
      result = code;
      break;
    }
  }
  // Gives the slot back however the loop ended, also when next or return is on its way out through
  // result.
  forin_depth = slot;
  return result;
}

static void do_delete(Cell *node) {
  Cell *t = node->left;
  if (t->kind == PARAM) t = t->link;
  if (!is_node(t)) {
    if (t == v_SYMTAB) fatal("60##may delete only array element or array");
    if (t->kind == ARRAY || (t->flags & FISLOCAL)) {
      Cell *a = t->kind == ARRAY ? resolve_array(t, DELETE) : t;
      if (a->kind == ARRAY) {
        delete_array(a);
        return;
      }
    }
    if (t->kind == NAME && shared_empty(t)) return;
    fatal("60##may delete only array element or array");
  }
  if (t->kind == INDEX) {
    Cell *arr = t->left;
    if (arr == v_SYMTAB) fatal("60##may delete only array element or array");
    Cell *a = resolve_array(arr, DELETE);
    if (a == v_SYMTAB) fatal("60##may delete only array element or array");
    // create is 1, so e is not null: deleting a missing element makes it and takes it out again.
    Cell *e = find_element(a, t->right, 1);
    unlink_element(a, e);
    return;
  }
  fatal("60##may delete only array element or array");
}

static int exec_one(Cell *s) {
  current_node = s;
  if (!is_node(s)) {
    exprreduce(s);
    // A function called in the expression may have run next. The code cannot travel through an
    // expression, so next_pending carries it and the calling statement reports NEXT here.
    return next_pending ? NEXT : 0;
  }
  switch (s->kind) {
    case ASSIGN: assign_lvalue(s->left, s->right); return next_pending ? NEXT : 0;
    case PRINT: do_print(s); return 0;
    case PRINTF: do_printf(s); return 0;
    case EXIT: run_end_and_exit(s->left ? (int)exprint(s->left) : pending_exit);
    case RETURN: {
      if (!call_depth) fatal("59##return outside of a function");
      Cell *v = s->left ? scalar(value(s->left)) : const_zero;
      // The value is copied now because the locals that v may refer to are freed when the call
      // ends.
      assign_cell(return_cell, v);
      return RETURN;
    }
    case BREAK: return BREAK;
    case CONTINUE: return CONTINUE;
    case NEXT: next_pending = 1; return NEXT;
    case DELETE: do_delete(s); return 0;
    case WHILE: {
      size_t m = temp_mark();
      for (;;) {
        // Releasing on each turn keeps a long loop from piling up temporaries. The mark was taken
        // before the loop, so cells of outer statements are not touched.
        release_temporaries(m);
        current_node = s;
        if (!truth(s->left)) break;
        int code = execute(s->right);
        if (code == BREAK) break;
        if (code && code != CONTINUE) return code;
      }
      return 0;
    }
    case DO: {
      size_t m = temp_mark();
      for (;;) {
        int code = execute(s->right);
        if (code == BREAK) break;
        if (code && code != CONTINUE) return code;
        release_temporaries(m);
        current_node = s;
        if (!truth(s->left)) break;
      }
      return 0;
    }
    case FOR: {
      Cell *h = s->left;
      Cell *init = h->left, *cond = h->right->left, *step = h->right->right;
      if (init) exprreduce(init);
      size_t m = temp_mark();
      for (;;) {
        release_temporaries(m);
        current_node = s;
        if (cond && !truth(cond)) break;
        int code = execute(s->right);
        if (code == BREAK) break;
        // A continue does not return here but goes on to the step, so the loop still advances.
        if (code && code != CONTINUE) return code;
        release_temporaries(m);
        current_node = s;
        if (step) exprreduce(step);
      }
      return 0;
    }
    case FORIN: return run_forin(s);
    case POSTINC:
    case POSTDEC:
    case PREINC:
    case PREDEC: increment(s, 0); return next_pending ? NEXT : 0;
    case IF: {
      Cell *e = s->right;
      if (!e || e->kind != ELSE) internal_tree_error("if/else");
      return execute(truth(s->left) ? e->left : e->right);
    }
    case LIST: return execute(s);
    default:
      exprreduce(s);
      return next_pending ? NEXT : 0;
  }
}

int execute(Cell *list) {
  while (list) {
    Cell *s = list;
    if (is_node(list) && list->kind == LIST) {
      s = list->left;
      list = list->right;
    } else {
      list = nullptr;
    }
    if (!s) continue;
    // Temporaries last for one statement. Marks nest, since loops and function bodies call execute
    // again, so a release here ends just the cells made since this statement began.
    size_t m = temp_mark();
    int code = exec_one(s);
    release_temporaries(m);
    if (code) return code;
  }
  return 0;
}

// ---- functions

Cell *call_function(Cell *call) {
  // The call has three phases: make and fill a local for each parameter, bind the locals and run
  // the body, then unbind and free them. The first two must stay apart: when f itself calls f(n -
  // 1, n), both arguments need the caller's n, which an early binding of the first parameter would
  // hide.
  Cell *f = call->left;
  if (!f) fatal("65##impossible function call");
  if (f->kind != FUNC || !f->body) fatal("3931##variable \"%S\" cannot be used as a function", f->name);
  if (call_depth >= 3000) fatal("3934##function \"%S\" nesting level > %u", f->name, 3000u);
  Cell *def = f->body;
  // The result cell is made before the body runs, so it lies below the marks taken there and
  // survives their releases until the caller's own statement ends.
  Cell *rc = new_int_const(0);
  // locals, paired with the arguments, made before any is bound
  Cell *locals_buf[16];
  Cell **locals = locals_buf;
  int nparams = 0;
  for (Cell *p = def->left; p; p = (is_node(p) && p->kind == LIST) ? p->right : nullptr) ++nparams;
  if (nparams > 16) locals = (Cell **)xalloc(nparams * sizeof(Cell *));
  Cell *args = call->right;
  Cell *params = def->left;
  unsigned newdepth = call_depth + 1;
  for (int i = 0; i < nparams; ++i) {
    Cell *p = (is_node(params) && params->kind == LIST) ? params->left : params;
    params = (is_node(params) && params->kind == LIST) ? params->right : nullptr;
    Cell *a = nullptr;
    if (args) {
      a = (is_node(args) && args->kind == LIST) ? args->left : args;
      args = (is_node(args) && args->kind == LIST) ? args->right : nullptr;
    }
    size_t nl = strlen(p->name);
    int was = running;
    running = 0;
    Cell *l = alloc_cell(NAME, nl);
    running = was;
    memcpy(l->name, p->name, nl + 1);
    // A local starts as an unset name that stands for itself, which is also what a missing
    // argument leaves it as. It is neither in the symbol table nor on the temporaries stack; the
    // last loop of this function frees it.
    l->flags = FSTR | FSTRINT | FLOCAL | FISLOCAL;
    l->str = uninit_text;
    l->len = 0;
    l->depth = newdepth;
    l->inext = l;
    if (a && !is_node(a) && a->kind == PARAM) a = a->link;  // the caller's local
    if (!a) {
    } else if (!is_node(a) && a->kind == ARRAY) {
      // Arrays are passed by reference. Resolving the argument first means that inext leads
      // straight to the array that holds the elements, however many calls it was handed through.
      l->kind = ARRAY;
      l->flags = FISLOCAL;
      l->depth = 0;
      l->inext = (a->flags & FISLOCAL) ? resolve_array(a, CALL) : a;
    } else if (!is_node(a) && (a->flags & FISLOCAL)) {
      // a local of the caller
      l->kind = a->kind;
      l->depth = a->depth;
      if (a->kind == NAME) {
        assign_cell(l, a);
        // assign_cell has dropped FLOCAL, but a freshly bound copy needs it: if the argument is
        // unset and the function uses it as an array, make_array must find its way to the caller's
        // variable.
        l->flags |= FLOCAL | FISLOCAL;
      } else {
        l->flags = FISLOCAL;
      }
      l->inext = (a->flags & FLOCAL) ? a : stands_for(a);
    } else if (!is_node(a) && a->kind == NAME) {
      assign_cell(l, a);
      l->flags |= FLOCAL | FISLOCAL;
      // The value was copied, yet the link to the global stays. If a is unset and the function
      // sets x[1] on its parameter x, a becomes an array with that element.
      l->inext = a;
    } else {
      Cell *v = scalar(value(a));
      assign_cell(l, v);
      l->flags |= FLOCAL | FISLOCAL;
    }
    locals[i] = l;
  }
  // further arguments are evaluated for their effects
  while (args) {
    Cell *a = (is_node(args) && args->kind == LIST) ? args->left : args;
    args = (is_node(args) && args->kind == LIST) ? args->right : nullptr;
    if (is_node(a)) value(a);
  }
  params = def->left;
  for (int i = 0; i < nparams; ++i) {
    Cell *p = (is_node(params) && params->kind == LIST) ? params->left : params;
    params = (is_node(params) && params->kind == LIST) ? params->right : nullptr;
    // The local's link keeps the former binding of the parameter, so recursive calls form a stack:
    // a call at depth 2 hides the locals of depth 1, and the loop after the body uncovers them
    // again.
    locals[i]->link = p->link;
    p->link = locals[i];
  }
  Cell *saved_node = current_node;
  Cell *saved_ret = return_cell;
  return_cell = rc;
  ++call_depth;
  int code = execute(def->right);
  --call_depth;
  return_cell = saved_ret;
  current_node = saved_node;
  // A body that runs to its end, or is left by next, gives 0. After next, next_pending is still
  // set and stops the calling statement.
  if (code != RETURN) {
    rc->flags = FINT | FSTRINT;
    rc->ival = 0;
  }
  params = def->left;
  for (int i = 0; i < nparams; ++i) {
    Cell *p = (is_node(params) && params->kind == LIST) ? params->left : params;
    params = (is_node(params) && params->kind == LIST) ? params->right : nullptr;
    // The former binding has to be back before the local is freed, or the parameter would point to
    // freed memory.
    Cell *l = p->link;
    p->link = l->link;
  }
  for (int i = 0; i < nparams; ++i) {
    Cell *l = locals[i];
    // The elements of a local array are symbols named with the call depth, and left in the table
    // they would turn up in a later call at the same depth. A reference is skipped, because its
    // elements belong to the caller's array.
    if (l->kind == ARRAY && stands_for(l) == l) delete_array(l);
    free_cell(l);
  }
  if (locals != locals_buf) free(locals);
  return rc;
}
