// Cells, the symbol table, values and their conversions, and the setters.
#include <oxl/engine.h>
#include <ctype.h>
#include <errno.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <limits.h>

// Keeps the interpreter's values in Cells: allocates them, gives them names in a symbol table,
// converts them between integer, real and text, and assigns them. Unnamed cells made while running
// go on a temporaries stack; callers take a mark, evaluate, and release down to that mark, which
// recycles the cells. Assignment therefore copies a text into the variable or takes it over from
// the newest temporary. Cells removed while a function runs are queued and freed once call_depth
// is zero again. Array elements are ordinary symbols whose names join the array's name and the
// subscript.
Cell *const_zero, *const_one, *uninit, *scratch_int;
Cell *v_NR, *v_FNR, *v_NF, *v_OFMT, *v_CONVFMT, *v_OFS, *v_ORS, *v_RS, *v_FS, *v_ARGC,
    *v_SUBSEP, *v_ENVIRON, *v_FILENAME, *v_SYMTAB, *v_ARGV;
// The one shared empty text. Code compares str with this address, not with its content, to tell a
// variable that is still unset from one that holds an empty string, so it must never be written to
// or freed.
char uninit_text[1];
int running;
int concat_guard;
int decimal_point = '.';
int decimal_point_simple = 1;
// One cursor per active for-in loop, holding the element to visit next. hash_remove moves a cursor
// off a cell that it takes out, which lets a loop body delete elements. The ten slots are the
// nesting limit that run_forin enforces.
Cell *forin_cursor[10];
int forin_depth;

// ---- allocation

[[noreturn]] void nomem() { fatal("7##insufficient memory for string storage"); }

void *xalloc(size_t n) {
  void *p = malloc(n ? n : 1);
  if (!p) nomem();
  return p;
}

void *xrealloc(void *p, size_t n) {
  void *q = realloc(p, n ? n : 1);
  if (!q) nomem();
  return q;
}

char *xstrndup(const char *s, size_t n) {
  char *p = (char *)xalloc(n + 1);
  memcpy(p, s, n);
  p[n] = 0;
  return p;
}

char *xstrdup(const char *s) { return xstrndup(s, strlen(s)); }

// Temporaries: a stack of the cells made without a name while running, and
// a free list of small cells to make them from.
static Cell **tstack;
static size_t ttop, tcap;
static Cell *tfree;
static Cell **deferred;
static size_t ndeferred, capdeferred;
static void **deferred_buf;
static size_t ndeferred_buf, capdeferred_buf;
// A cell without a name is never in the symbol table: it ends before the
// table links.
static const size_t small_cell = offsetof(Cell, bprev);

// FALLOC on a text cell means that the cell owns its heap string; other texts point at storage
// that is not the cell's to free. The flags stay as they are, so the cell must be freed or set up
// again by alloc_cell before anything reads it.
static void release_cell_contents(Cell *c) {
  if ((c->flags & (FSTR | FALLOC)) == (FSTR | FALLOC)) free(c->str);
  else if (c->kind == REGEX && c->re) {
    regfree(c->re);
    free(c->re);
    free(c->src);
  }
}

// Unnamed cells made while running are recorded in tstack so that release_temporaries finds them.
// They end before bprev, so the table links and the name must not be touched on them. The result
// is flagged FNONTOK, as a tree node, and a caller that wants a value must replace the flags.
Cell *alloc_cell(int kind, size_t namelen) {
  Cell *c;
  if (running && namelen == 0) {
    if (tfree) {
      c = tfree;
      tfree = c->link;
    } else {
      c = (Cell *)xalloc(small_cell);
    }
    if (ttop == tcap) {
      tcap = tcap ? tcap * 2 : 256;
      tstack = (Cell **)xrealloc(tstack, tcap * sizeof *tstack);
    }
    tstack[ttop++] = c;
  } else if (namelen == 0) {
    c = (Cell *)xalloc(small_cell);
  } else {
    c = (Cell *)xalloc(offsetof(Cell, name) + namelen + 1);
    c->bprev = nullptr;
    c->inext = nullptr;
    c->name[0] = 0;
  }
  c->kind = (uint16_t)kind;
  c->flags = FNONTOK;
  c->literal = -1;
  c->link = nullptr;
  c->left = nullptr;
  c->right = nullptr;
  c->str = nullptr;
  c->len = 0;
  return c;
}

void free_cell(Cell *c) {
  release_cell_contents(c);
  free(c);
}

size_t temp_mark() { return ttop; }

// Ends the life of the temporaries made since temp_mark returned mark. With mark 3 and ttop 5,
// cells 4 and 3 are emptied and put on the free list, and ttop ends at 3. A value that has to
// survive must be copied out or lie below the mark.
void release_temporaries(size_t mark) {
  while (ttop > mark) {
    Cell *c = tstack[--ttop];
    release_cell_contents(c);
    c->link = tfree;
    tfree = c;
  }
  if (mark == 0 || (call_depth == 0 && (ndeferred || ndeferred_buf))) {
    if (call_depth == 0) {
      for (size_t i = 0; i < ndeferred; ++i) free_cell(deferred[i]);
      ndeferred = 0;
      for (size_t i = 0; i < ndeferred_buf; ++i) free(deferred_buf[i]);
      ndeferred_buf = 0;
    }
  }
}

void release_all_temporaries() { release_temporaries(0); }

// Cells and buffers that a pending expression may still use are freed at the
// next release outside every function call.
void defer_free(Cell *c) {
  if (call_depth == 0) {
    free_cell(c);
    return;
  }
  if (ndeferred == capdeferred) {
    capdeferred = capdeferred ? capdeferred * 2 : 64;
    deferred = (Cell **)xrealloc(deferred, capdeferred * sizeof *deferred);
  }
  deferred[ndeferred++] = c;
}

void defer_free_buffer(void *p) {
  if (!p) return;
  if (call_depth == 0) {
    free(p);
    return;
  }
  if (ndeferred_buf == capdeferred_buf) {
    capdeferred_buf = capdeferred_buf ? capdeferred_buf * 2 : 16;
    deferred_buf = (void **)xrealloc(deferred_buf, capdeferred_buf * sizeof(void *));
  }
  deferred_buf[ndeferred_buf++] = p;
}

// The record or the fields are about to change: temporaries that still
// point into them get copies of their own.
void detach_buffer_refs() {
  for (size_t i = ttop; i-- > 0;) {
    Cell *c = tstack[i];
    // The copy goes by length, since text inside a larger buffer need not end with a NUL. Swapping
    // FBUFREF for FALLOC makes the cell own the copy, so the normal release frees it.
    if (c->flags & FBUFREF) {
      c->str = xstrndup(c->str, c->len);
      c->flags = (uint16_t)((c->flags & ~FBUFREF) | FALLOC);
    }
  }
}

Cell *new_tree_node(int kind, Cell *left, Cell *right) {
  // The allocation stops before len, so neither len nor any later field may be used on a tree
  // node.
  Cell *c = (Cell *)xalloc(offsetof(Cell, len));
  c->kind = (uint16_t)kind;
  c->flags = FNONTOK;
  c->left = left;
  c->right = right;
  c->line = running ? (current_node ? current_node->line : 0) : lex_token_line;
  return c;
}

Cell *new_int_const(long n) {
  Cell *c = alloc_cell(CONST, 0);
  c->flags = FINT | FSTRINT;
  c->ival = n;
  return c;
}

Cell *new_real_const(double x) {
  Cell *c = alloc_cell(CONST, 0);
  c->flags = FREAL | FSTRREAL;
  c->dval = x;
  return c;
}

Cell *new_string_const(const char *text, int flags, size_t len) {
  Cell *c = alloc_cell(CONST, 0);
  // FTAKE hands over a heap buffer and FALLOC asks for a private copy. With neither, only the
  // pointer is kept, so text must outlive the cell. FNULTERM needs room for len + 1 bytes in the
  // buffer taken over.
  if (flags & FTAKE) {
    c->str = (char *)text;
    c->flags = FSTR | FALLOC;
    if (flags & FNULTERM) c->str[len] = 0;
  } else if (flags & FALLOC) {
    c->str = xstrndup(text, len);
    c->flags = FSTR | FALLOC;
  } else {
    c->str = (char *)text;
    c->flags = FSTR;
  }
  c->len = (unsigned)len;
  if (flags & FCHECKNUM) c->flags = (uint16_t)((c->flags & ~FSTR) | classify_number(c));
  return c;
}

// ---- symbol table

static Cell *buckets[1024];
// Index by name beside the buckets: open hash of chains through inext.
static Cell **index_tab;
static size_t index_size, index_count;

unsigned name_sum(const char *name, size_t len) {
  unsigned s = 0;
  for (size_t i = 0; i < len; ++i) s += (unsigned char)name[i];
  return s & 0xFFFF;
}

static inline uint32_t name_hash(const char *name, size_t len) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < len; ++i) h = (h ^ (unsigned char)name[i]) * 16777619u;
  return h;
}

static void index_grow() {
  size_t nsize = index_size ? index_size * 2 : 4096;
  Cell **nt = (Cell **)calloc(nsize, sizeof *nt);
  if (!nt) nomem();
  // Rebuild from the buckets oldest first, so that each chain keeps the
  // newest cell of a name in front.
  for (size_t i = 0; i < index_size; ++i) {
    Cell *c = index_tab[i];
    // reverse each old chain onto the new table preserving relative order
    Cell *rev = nullptr;
    // A chain C, B, A is turned into A, B, C and then pushed cell by cell onto the new heads,
    // which gives C, B, A again. Pushing it directly would reverse it and change which cell of a
    // repeated name a lookup finds.
    while (c) {
      Cell *n = c->inext;
      c->inext = rev;
      rev = c;
      c = n;
    }
    while (rev) {
      Cell *n = rev->inext;
      size_t h = name_hash(rev->name, strlen(rev->name)) & (nsize - 1);
      rev->inext = nt[h];
      nt[h] = rev;
      rev = n;
    }
  }
  free(index_tab);
  index_tab = nt;
  index_size = nsize;
}

// Links c into two structures: a doubly linked bucket, which next_symbol walks, and an index chain
// for lookups. The name must not change while c is in the table, because hash_remove computes both
// hashes from it again.
void hash_insert(Cell *c) {
  size_t len = strlen(c->name);
  unsigned sum = name_sum(c->name, len);
  Cell **b = &buckets[sum & 1023];
  c->bprev = nullptr;
  c->link = *b;
  if (*b) (*b)->bprev = c;
  *b = c;
  // Growth comes before h is computed, since the new size changes the mask. It also makes the
  // first index of 4096 slots, as size and count both start at zero.
  if (index_count >= index_size) index_grow();
  size_t h = name_hash(c->name, len) & (index_size - 1);
  c->inext = index_tab[h];
  index_tab[h] = c;
  ++index_count;
}

void hash_remove(Cell *c, int free_it) {
  size_t len = strlen(c->name);
  if (c->bprev) c->bprev->link = c->link;
  else buckets[name_sum(c->name, len) & 1023] = c->link;
  if (c->link) c->link->bprev = c->bprev;
  size_t h = name_hash(c->name, len) & (index_size - 1);
  for (Cell **p = &index_tab[h]; *p; p = &(*p)->inext) {
    if (*p == c) {
      *p = c->inext;
      break;
    }
  }
  --index_count;
  // Steps a for-in cursor past the removed element while its right link is still intact. When a
  // whole array goes, the cursor moves on with each element and ends null, so the loop stops.
  for (int i = 0; i < forin_depth; ++i)
    if (forin_cursor[i] == c) forin_cursor[i] = c->right;
  c->link = c->bprev = c->inext = nullptr;
  if (free_it) free_cell(c);
}

Cell *lookup_symbol_n(const char *name, size_t len, int find_only) {
  if (index_size) {
    size_t h = name_hash(name, len) & (index_size - 1);
    for (Cell *c = index_tab[h]; c; c = c->inext)
      if (memcmp(c->name, name, len) == 0 && c->name[len] == 0) return c;
  }
  if (find_only) return nullptr;
  int was = running;
  running = 0;
  Cell *c = alloc_cell(NAME, len);
  running = was;
  memcpy(c->name, name, len);
  c->name[len] = 0;
  // A new symbol is empty text and zero at once. As long as str has the address of uninit_text the
  // name counts as unset, and resolve_array may still turn it into an array.
  c->flags = FSTR | FSTRINT;
  c->str = uninit_text;
  c->len = 0;
  hash_insert(c);
  return c;
}

Cell *lookup_symbol(const char *name, int find_only) {
  return lookup_symbol_n(name, strlen(name), find_only);
}

static Cell *make_symbol(const char *name, int kind) {
  Cell *c = lookup_symbol(name, 0);
  c->kind = (uint16_t)kind;
  return c;
}

Cell *install_keyword(const char *name, int token) {
  Cell *c = make_symbol(name, KEYWORD);
  c->token = token;
  c->flags = 0;
  return c;
}

Cell *install_builtin(const char *name, builtin_fn fn, int kind) {
  Cell *c = make_symbol(name, kind);
  c->fn = fn;
  c->flags = 0;
  return c;
}

// Start with *bucket at -1 and a null cursor, then pass the cell returned last. Unset names are
// skipped, as are keywords, functions and arrays; null means the end of the table.
Cell *next_symbol(int *bucket, Cell *cursor) {
  Cell *c = cursor ? cursor->link : nullptr;
  for (;;) {
    while (!c) {
      if (++*bucket >= 1024) return nullptr;
      c = buckets[*bucket];
    }
    if (c->kind == NAME && !((c->flags & FSTR) && c->str == uninit_text)) return c;
    c = c->link;
  }
}

// ---- values

// The numeric attribute of a text, by its prefix.
int classify_text(const char *s) {
  // Empty text counts as the integer 0. Further down, "12" gives FSTRINT, while nine digits or
  // more give FSTRREAL because they may not fit 32 bits. A point next to a digit, or an exponent
  // letter after digits, settles on FSTRREAL without looking further, so "1.5x" counts as real but
  // "12x" is plain text.
  if (!*s) return FSTR | FSTRINT;
  const unsigned char *p = (const unsigned char *)s;
  while (isspace(*p)) ++p;
  if (*p == '+' || *p == '-') ++p;
  int digits = 0;
  while (isdigit(*p)) ++p, ++digits;
  if (*p == 0) {
    if (!digits) return FSTR;
    return digits <= 8 ? (FSTR | FSTRINT) : (FSTR | FSTRREAL);
  }
  if (*p == 'e' || *p == 'E') return digits ? (FSTR | FSTRREAL) : FSTR;
  if (*p == (unsigned char)decimal_point && (digits || isdigit(p[1]))) return FSTR | FSTRREAL;
  return FSTR;
}

int classify_number(Cell *c) {
  // Texts of our own cells are NUL-terminated at their length.
  return classify_text(c->str);
}

static Cell *value_of(Cell *c, const char *who) {
  if (c->flags & FNONTOK) {
    c = exprreduce(c);
    if (c->kind == PARAM) c = c->link;
    if (c->kind != CONST && c->kind != NAME) fatal("3922##internal execution tree error at \"%S\"", who);
  } else if (c->kind == PARAM) {
    c = c->link;
  }
  return c;
}

static long real_to_long(double x) {
  // NaN gives 0 and large values are clamped before the cast, because casting a double that the
  // integer type cannot hold is undefined.
  if (x != x) return 0;
  if (x >= 2147483647.0) return LONG_MAX;
  if (x <= -2147483648.0) return LONG_MIN;
  return (long)x;
}

long cell_int(Cell *c) {
  if (c->flags & FINT) return c->ival;
  if (c->flags & FREAL) return real_to_long(c->dval);
  if (c->flags & FSTR) return strtol(c->str, nullptr, 10);
  return 0;
}

// A text's value as strtod reads it. Plain decimals of at most 15
// significant digits, without an exponent, convert in one exact division or
// multiplication by a power of ten up to 10^22: both operands are exact, so
// the one rounding gives the correctly rounded double, as strtod does.
// Anything else goes to strtod.
double text_to_real(const char *s) {
  static const double tens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (!decimal_point_simple) return strtod(s, nullptr);
  const unsigned char *p = (const unsigned char *)s;
  while (*p == ' ' || *p == '\t') ++p;  // what strtod skips
  bool neg = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  // digits in 32 bits while they fit (nine), then in 64
  uint32_t m = 0;
  uint64_t big = 0;
  int sig = 0, scale = 0, seen = 0, point = 0;
  for (;; ++p) {
    unsigned d = (unsigned)*p - '0';
    if (d > 9) {
      if (point || *p != (unsigned char)decimal_point) break;
      point = 1;
      continue;
    }
    seen = 1;
    // Each digit after the point lowers scale, leading zeros included. "12.5" collects m = 125
    // with scale -1, and 125 / 10 gives 12.5; "0.05" ends as 5 / 100.
    scale -= point;
    if (!sig && !d) continue;  // leading zeros
    if (++sig <= 9) m = m * 10 + d;
    else if (sig <= 15) big = (sig == 10 ? (uint64_t)m : big) * 10 + d;
    else return strtod(s, nullptr);
  }
  if (!seen || *p == 'e' || *p == 'E' || scale < -22) return strtod(s, nullptr);
  double x = sig <= 9 ? (double)(int32_t)m : (double)(int64_t)big;
  if (scale) x /= tens[-scale];
  return neg ? -x : x;
}

double cell_real(Cell *c) {
  if (c->flags & FREAL) return c->dval;
  if (c->flags & FINT) return (double)c->ival;
  if (c->flags & FSTR) return text_to_real(c->str);
  return 0;
}

static char convbuf[8][352];
static int convnext;

char *int_to_string(long n) {
  // Eight buffers, shared with real_to_string, are used in turn, so the text is overwritten by the
  // eighth conversion after this one. A caller that needs it longer must copy it.
  char *b = convbuf[convnext++ & 7];
  char *p = b + 31;
  *p = 0;
  // Negating as unsigned also works for LONG_MIN, whose positive value does not fit a long. Digits
  // are written backwards: -45 stores 5, then 4, then the sign.
  unsigned long u = n < 0 ? 0UL - (unsigned long)n : (unsigned long)n;
  do *--p = (char)('0' + u % 10);
  while (u /= 10);
  if (n < 0) *--p = '-';
  return p;
}

// A double's format from CONVFMT or OFMT, used only when it holds exactly
// one e, E, f, g or G conversion besides "%%" and plain text.
const char *checked_format(Cell *fmtvar) {
  if (!fmtvar || !(fmtvar->flags & FSTR)) return "%.6g";
  const char *f = fmtvar->str;
  if (fmtvar->len > 300) return "%.6g";
  int convs = 0;
  for (const char *p = f; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p && strchr("-+ #0", *p)) ++p;
    int w = 0;
    while (isdigit((unsigned char)*p)) ++p, ++w;
    if (*p == '.') {
      ++p;
      while (isdigit((unsigned char)*p)) ++p, ++w;
    }
    // w counts the digits of width and precision together: "%5.2f" has 2 and passes, "%1000f" has
    // 4 and falls back. The end of the text is tested apart because strchr also finds the
    // terminating NUL. A "*" or a type such as d is refused, as it would not fit the single double
    // passed to snprintf.
    if (w > 3 || !*p || !strchr("eEfgG", *p)) return "%.6g";
    ++convs;
  }
  return convs == 1 ? f : "%.6g";
}

char *real_to_string(double x, Cell *fmtvar) {
  char *b = convbuf[convnext++ & 7];
  const char *f = checked_format(fmtvar);
  int n = snprintf(b, sizeof convbuf[0], f, x);
  if (n < 0) b[0] = 0;
  return b;
}

char *cell_string(Cell *c) {
  if (c->flags & FSTR) return c->str;
  if (c->flags & FINT) return int_to_string(c->ival);
  if (c->flags & FREAL) return real_to_string(c->dval, v_CONVFMT);
  return uninit_text;
}

size_t cell_strlen(Cell *c, const char *s) { return (c->flags & FSTR) ? c->len : strlen(s); }

long exprint(Cell *c) { return cell_int(value_of(c, "exprint")); }
double exprreal(Cell *c) { return cell_real(value_of(c, "exprreal")); }
char *exprstring(Cell *c) { return cell_string(value_of(c, "exprstring")); }

// ---- setters

void set_string(Cell *var, const char *text, int flags, size_t len) {
  if (var->kind == BUILTIN) fatal("23##attempt to redefine builtin function");
  if (var->kind == GETLINE || var->kind == KEYWORD) fatal("22##inadmissible use of reserved keyword");
  // a function's body or an array's elements would be overwritten
  if (var->kind == FUNC) fatal("3933##cannot assign to function \"%S\"", var->name);
  if (var->kind == ARRAY) fatal("3930##array \"%S\" cannot be used as a scalar", var->name);
  if (var->flags & FSPECIAL) {
    assign_cell(var, new_string_const(text, flags, len));
    return;
  }
  // The old string is freed before the new text is copied, so text must not point into var's own
  // string.
  if ((var->flags & (FSTR | FALLOC)) == (FSTR | FALLOC)) free(var->str);
  var->len = (unsigned)len;
  uint16_t keep = var->flags & (FSPECIAL | FINARRAY | FISLOCAL);
  if (flags & FTAKE) {
    var->str = (char *)text;
    keep |= FALLOC;
    if (flags & FNULTERM) var->str[len] = 0;
  } else if (flags & FALLOC) {
    var->str = xstrndup(text, len);
    keep |= FALLOC;
  } else {
    var->str = (char *)text;
  }
  var->flags = keep;
  if (flags & FCHECKNUM) var->flags |= (uint16_t)classify_number(var);
  else var->flags |= FSTR;
}

void set_int(Cell *var, long n) {
  if ((var->flags & (FSTR | FALLOC)) == (FSTR | FALLOC)) free(var->str);
  var->flags = (uint16_t)((var->flags & (FSPECIAL | FINARRAY | FISLOCAL)) | FINT | FSTRINT);
  var->ival = n;
}

void assign_cell(Cell *var, Cell *value) {
  if (var == value) return;
  // RS and FS are kept out because a new value there must be stored as text and announced, and a
  // variable with FALLOC because its string would leak.
  if ((value->flags & (FINT | FREAL | FSTR)) == FINT && !(var->flags & FALLOC) &&
      var != v_RS && var != v_FS) {
    // an integer into a variable that owns no string: the common count
    var->flags = (uint16_t)((var->flags & (FSPECIAL | FINARRAY | FISLOCAL)) |
                            (value->flags & ~(FSPECIAL | FINARRAY | FLOCAL | FALLOC | FBUFREF |
                                              FNONTOK | FISLOCAL)));
    var->ival = value->ival;
    return;
  }
  // RS and FS are held as text even when a number is assigned. The change is announced only after
  // the new text is in place.
  if ((var == v_RS || var == v_FS) && (var->flags & FSPECIAL)) {
    char *s = cell_string(value);
    size_t n = cell_strlen(value, s);
    char *copy = xstrndup(s, n);
    if ((var->flags & (FSTR | FALLOC)) == (FSTR | FALLOC)) free(var->str);
    var->str = copy;
    var->len = (unsigned)n;
    var->flags = FSTR | FSPECIAL | FALLOC;
    if (var == v_RS) rs_changed();
    else fs_changed();
    return;
  }
  int owned = (var->flags & (FSTR | FALLOC)) == (FSTR | FALLOC);
  char *old = owned ? var->str : nullptr;
  uint16_t keep = var->flags & (FSPECIAL | FINARRAY | FISLOCAL);
  // FLOCAL is in neither keep nor vf, so an assignment clears it, and make_array no longer follows
  // this local to the caller's variable. FALLOC is added again only where var gets a string of its
  // own.
  uint16_t vf = value->flags & ~(FSPECIAL | FINARRAY | FLOCAL | FALLOC | FBUFREF | FNONTOK | FISLOCAL);
  if ((value->flags & (FSTR | FALLOC)) == (FSTR | FALLOC) && ttop && tstack[ttop - 1] == value) {
    // The newest temporary is the value just computed for this assignment
    // and nothing else holds it: its string moves over instead of a copy.
    var->str = value->str;
    var->len = value->len;
    var->flags = (uint16_t)(vf | keep | FALLOC);
    // Only ownership moves. The temporary still points at the text, but its release no longer
    // frees it.
    value->flags &= ~FALLOC;
  } else if ((value->flags & FSTR) && value->str != uninit_text) {
    var->str = xstrndup(value->str, value->len);
    var->len = value->len;
    var->flags = (uint16_t)(vf | keep | FALLOC);
  } else {
    // Numbers and the unset text are copied as they are. Assigning an unset variable thus leaves
    // var unset too, as str keeps the address of uninit_text.
    var->dval = value->dval;  // value and length words together
    var->flags = (uint16_t)(vf | keep);
  }
  free(old);
}

// ---- arrays

char *element_key(Cell *subs, const char *arrayname, unsigned depth, size_t *keylen,
                  int *allocated) {
  // The result is this buffer, good until the next call, or a heap block that the caller frees
  // when *allocated is set. Subscript 7 of array a gives "a]7"; subscript k of a local array t at
  // depth 18 gives "t[12]k", with the depth in hex.
  static char small[50];
  if (!depth && subs && !(subs->kind == LIST && (subs->flags & FNONTOK))) {
    // one subscript of a global array: its value first, then the name is
    // put together at once
    Cell *v = exprreduce(subs);
    if (v->kind == PARAM) v = v->link;
    if (v->kind == ARRAY) fatal("3930##array \"%S\" cannot be used as a scalar", v->name);
    char *t = cell_string(v);
    size_t tl = cell_strlen(v, t), an = strlen(arrayname), n = an + 1 + tl;
    char *key = n < sizeof small ? small : (char *)xalloc(n + 1);
    memcpy(key, arrayname, an);
    key[an] = ']';
    memcpy(key + an + 1, t, tl);
    key[n] = 0;
    *keylen = n;
    *allocated = key != small;
    return key;
  }
  // The key is collected on the stack and not in small, because evaluating a subscript, as in
  // a[b[1],2], can call this function again and overwrite small.
  char local[256];
  TextBuf tb{local, 0, sizeof local, local};
  auto put = [&](const char *s, size_t k) { tb.put(s, k); };
  put(arrayname, strlen(arrayname));
  if (depth) {
    char t[12];
    size_t k = 0;
    unsigned d = depth;
    do t[k++] = "0123456789ABCDEF"[d & 15];
    while (d >>= 4);
    put("[", 1);
    while (k) put(&t[--k], 1);
  }
  put("]", 1);
  int first = 1;
  for (Cell *l = subs; l; l = (l->kind == LIST ? l->right : nullptr)) {
    Cell *e = l->kind == LIST ? l->left : l;
    Cell *v = exprreduce(e);
    if (v->kind == PARAM) v = v->link;
    if (v->kind == ARRAY) fatal("3930##array \"%S\" cannot be used as a scalar", v->name);
    if (!first) {
      // a[1,2] has the key "a]1", SUBSEP, "2", the same as a single subscript that holds the
      // joined text.
      const char *sep = cell_string(v_SUBSEP);
      put(sep, cell_strlen(v_SUBSEP, sep));
    }
    first = 0;
    char *s = cell_string(v);
    put(s, cell_strlen(v, s));
  }
  char *buf = tb.buf;
  size_t n = tb.n;
  buf[n] = 0;
  *keylen = n;
  if (n < sizeof small) {
    memcpy(small, buf, n + 1);
    if (buf != local) free(buf);
    *allocated = 0;
    return small;
  }
  *allocated = 1;
  if (buf != local) return buf;
  char *copy = (char *)xalloc(n + 1);
  memcpy(copy, local, n + 1);
  return copy;
}

char *TextBuf::room(size_t k) {
  if (n + k + 1 > cap) {
    // With both numbers at most 0x3FFFFFFF, the doubled size is at most 0xFFFFFFFE and still fits
    // 32 bits.
    if (k > 0x3FFFFFFF || n > 0x3FFFFFFF) nomem();  // beyond any heap
    size_t ncap = (n + k + 1) * 2;
    char *nb = (char *)xalloc(ncap);
    memcpy(nb, buf, n);
    if (buf != local) free(buf);
    buf = nb;
    cap = ncap;
  }
  return buf + n;
}

void delete_array(Cell *array) {
  Cell *c = array->right;
  array->right = nullptr;
  while (c) {
    Cell *n = c->right;
    hash_remove(c, 0);
    defer_free(c);
    c = n;
  }
}
