// The pattern-action engine: one record type for every object (tree nodes,
// constants, variables, arrays, elements, keywords, functions), the symbol
// table, values and conversions, the lexer, parser, run loop, evaluator and
// built-ins. Shared by oxl, oxlc and the bound-program runner.
#ifndef OXL_ENGINE_H
#define OXL_ENGINE_H
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <regex.h>
#include <zeb/locale.h>
#include <zeb/regex.h>
#include <zeb/stdio.h>

// Kinds; the same numbers are the parser's tokens and are written into bound
// programs.
enum Kind : uint16_t {
  PARAM = 257, ARRAY, FUNC, FIELD, IN, INDEX, CONCAT, NOT, AND, OR, POW, COND,
  EQ, NE, GE, LE, GT, LT, ADD, SUB, MUL, DIV, MOD,
  POSTINC, POSTDEC, PREINC, PREDEC, GETLINE, BUILTIN_CALL, REGEX, MATCH, NOMATCH,
  ASSIGN, PRINT, PRINTF, EXIT, RETURN, BREAK, CONTINUE, NEXT, DELETE, WHILE, DO,
  FOR, FORIN, IF, CONST, NAME, BUILTIN, FUNCTION, BEGIN, END,
  ELSE = 310, PACT, DOT_TOKEN, CALL, KEYWORD,
  PIPE_CMD = 316,
  T_BAR = 317, T_CARET, T_LT, T_GT, T_PLUS, T_MINUS, T_STAR, T_SLASH, T_PERCENT,
  T_BANG, T_DOLLAR, T_LBRACKET, T_RBRACKET, T_LPAREN, T_RPAREN, T_SEMI, T_LBRACE,
  T_RBRACE,
  LIST = 335, PIPE_OUT, OUT, APPEND,
  ADD_ASSIGN, SUB_ASSIGN, MUL_ASSIGN, DIV_ASSIGN, MOD_ASSIGN, POW_ASSIGN,
  COLON = 345, RE_BODY = 348,
  SPECIAL_MARK = 315,
};

enum : uint16_t {
  FALLOC = 0x0001, FRANGE = 0x0002, FSPECIAL = 0x0004, FINARRAY = 0x0008,
  FTAKE = 0x0010, FCHECKNUM = 0x0020, FNULTERM = 0x0040,
  FINT = 0x0080, FREAL = 0x0100, FSTR = 0x0200, FNONTOK = 0x0400,
  FSTRINT = 0x0800, FSTRREAL = 0x1000, FLOCAL = 0x2000,
  // Private: a temporary string that points into the record or field buffer
  // and must be copied before those buffers change.
  FBUFREF = 0x4000,
  FNUMERIC = FINT | FREAL | FSTRINT | FSTRREAL,
  // Private: the cell is a function's local.
  FISLOCAL = 0x8000,
};

struct Cell;
typedef Cell *(*builtin_fn)(Cell *args, Cell *node);
// A double on a 4-byte boundary: the value word follows the two pointers
// directly, so that a tree node is 16 bytes.
typedef double real4 __attribute__((aligned(4)));

// Interior tree nodes end after the value word (they never carry a length,
// a literal number or a link); cells without a name (constants, regular
// expressions, temporaries) end before the link.
struct Cell {
  uint16_t kind;
  uint16_t flags;
  union {
    Cell *left;
    uintptr_t hash;   // symbols: byte sum of the name
    uintptr_t depth;  // locals: call depth
    char *src;        // REGEX nodes, real constants: source text
  };
  Cell *right;
  union {
    struct {
      union {
        char *str;
        long ival;
        Cell *body;      // FUNC: the FUNCTION node
        regex_t *re;     // REGEX: compiled expression (NULL in oxlc)
        builtin_fn fn;   // BUILTIN
        unsigned line;   // tree nodes
        long token;      // KEYWORD
      };
      unsigned len;
    };
    real4 dval;
  };
  int32_t literal;
  Cell *link;   // bucket chain; PARAM symbols: the bound cell
  Cell *bprev;  // previous cell in the bucket (NULL at the head)
  Cell *inext;  // next cell in the name index chain; locals: the cell stood for
  uint32_t nhash;  // hash of the name (set when it enters the table)
  uint32_t nlen;   // length of the name: an element's subscript may hold NUL bytes
  char name[8];
};
// The subscript part of an element's name (after its first "]"), or NULL.
inline const char *element_subscript(const Cell *e, size_t *len) {
  const char *k = (const char *)memchr(e->name, ']', e->nlen);
  if (!k) return nullptr;
  ++k;
  *len = e->nlen - (size_t)(k - e->name);
  return k;
}
static_assert(offsetof(Cell, len) == 16 && offsetof(Cell, link) == 24, "compact cells");

// A text being put together: a buffer on the caller's stack (local, cap
// bytes) that moves to the heap when it grows.
struct TextBuf {
  char *buf;
  size_t n, cap;
  char *local;
  char *room(size_t k);  // room for k more bytes (and a NUL) at buf + n
  void put(const char *s, size_t k) {
    memcpy(room(k), s, k);
    n += k;
  }
};

// ---- cells, symbols, values (cell.cpp)
extern Cell *const_zero, *const_one, *uninit, *scratch_int;
extern Cell *v_NR, *v_FNR, *v_NF, *v_OFMT, *v_CONVFMT, *v_OFS, *v_ORS, *v_RS, *v_FS,
    *v_ARGC, *v_SUBSEP, *v_ENVIRON, *v_FILENAME, *v_SYMTAB, *v_ARGV;
extern char uninit_text[];  // the shared empty string
extern int running;
extern int concat_guard;  // raised while a temporary must not be released
extern int decimal_point;
extern int decimal_point_simple;  // the locale's decimal point is one byte

Cell *alloc_cell(int kind, size_t namelen);
// Set while the program text is read: the cells made meanwhile (symbols,
// constants, regular expressions) are never freed.
extern int permanent_cells;
// Memory never freed, without a heap header apiece.
void *alloc_permanent(size_t size);
void free_cell(Cell *c);
Cell *new_tree_node(int kind, Cell *left, Cell *right);
Cell *new_int_const(long n);
Cell *new_real_const(double x);
Cell *new_string_const(const char *text, int flags, size_t len);
char *xstrdup(const char *s);
char *xstrndup(const char *s, size_t n);
void *xalloc(size_t n);
void *xrealloc(void *p, size_t n);
[[noreturn]] void nomem();

Cell *lookup_symbol(const char *name, int find_only);
Cell *lookup_symbol_n(const char *name, size_t len, int find_only);
void hash_insert(Cell *c);
void hash_remove(Cell *c, int free_it);
Cell *install_keyword(const char *name, int token);
Cell *install_builtin(const char *name, builtin_fn fn, int kind);
Cell *next_symbol(int *bucket, Cell *cursor);
unsigned name_sum(const char *name, size_t len);

int classify_number(Cell *c);
int classify_text(const char *s);
long exprint(Cell *c);
double exprreal(Cell *c);
char *exprstring(Cell *c);
long cell_int(Cell *c);      // value cell (no tree node) to integer
double cell_real(Cell *c);   // value cell to double
double text_to_real(const char *s);  // as strtod, fast for plain decimals
char *cell_string(Cell *c);  // value cell to text (static buffers for numbers)
size_t cell_strlen(Cell *c, const char *s);
char *int_to_string(long n);
char *real_to_string(double x, Cell *fmtvar);
const char *checked_format(Cell *fmtvar);
void set_string(Cell *var, const char *text, int flags, size_t len);
void assign_cell(Cell *var, Cell *value);
char *element_key(Cell *subscripts, const char *arrayname, unsigned depth, size_t *keylen,
                  int *allocated);
void delete_array(Cell *array);
void set_int(Cell *var, long n);

// Temporaries: every cell made without a name while running. They form a
// stack; a mark taken before a statement or call is released back to.
extern unsigned call_depth;
extern size_t temp_top;      // temporaries made and not released
extern int deferred_pending;  // cells or buffers wait for the outermost release
inline size_t temp_mark() { return temp_top; }
void release_temporaries_slow(size_t mark);
inline void release_temporaries(size_t mark) {
  if (temp_top > mark || (deferred_pending && call_depth == 0))
    release_temporaries_slow(mark);
}
inline void release_all_temporaries() { release_temporaries(0); }
void defer_free(Cell *c);
void defer_free_buffer(void *p);
void detach_buffer_refs_slow();
void detach_range(const char *lo, const char *hi);
inline void detach_buffer_refs() {
  if (temp_top) detach_buffer_refs_slow();
}

// for-in cursors
extern Cell *forin_cursor[10];
extern int forin_depth;

// ---- lexer (lex.cpp)
struct ScriptSource;
void lex_add_script(const char *name);
void lex_set_program(const char *text);
int next_token();
char *unescape_arg(const char *text);
extern Cell *token_value;
extern int lex_operand_ended;
extern int lex_regex_request;
extern int lex_param_mode;
extern int lex_begin_depth;   // inside a BEGIN action
extern int lex_call_in_begin;
extern int lex_eager_split;
extern int lex_environ_used;
// The program names SYMTAB, through which it can read NF without naming it
// (oxl's lexer; the bound-program loader finds it among the names).
extern int lex_symtab_used;
extern int lex_fields_used;  // the program names a field ($)
extern int lex_last_token;
extern unsigned lex_line;
extern unsigned lex_token_line;
extern int lex_compile_regex;
char *unescape_arg_n(const char *text, size_t *len);
extern const char *lex_source_name;
void lex_context(char *out, size_t n);  // ring as written in error reports
void lex_finish();  // the program text is read

// ---- parser (grammar.y)
extern Cell *program_list;
extern int items_need_input;
int parse_program();
Cell *normalize_lists(Cell *node);
void unbind_params(Cell *list);
extern Cell *special_vars[16];  // globals that no function may replace
extern int parse_done;
// User functions in the order of their definitions.
extern Cell **defined_functions;
extern int ndefined_functions;

// ---- errors (report.cpp)
[[noreturn]] void fatal(const char *msg, ...);
[[noreturn]] void fatal_sys(const char *msg, ...);
[[noreturn]] void report_error(int kind, const char *msg, va_list ap);
int usage_text(int compiler);
Cell *array_element(Cell *array, const char *key, size_t keylen);
extern Cell *current_node;
extern int phase;  // 0 main, BEGIN, END
extern int report_context;  // reports before the run show the program-text context
[[noreturn]] void internal_tree_error(const char *where);

// ---- start-up (startup.cpp)
void init_symbols(int prebuilt);
extern Cell *node_incr, *node_compound, *node_field0, *node_nr_incr, *node_fnr_incr,
    *node_fnr_zero;
void build_argv(int argc, char **argv, int first);
int parse_options(int argc, char **argv, int *next, int compiler, const char **outfile,
                  int *optimize, const char **proto);
void engine_locale_after_parse();
extern const char *builtin_names[24];
// Symbols given values by -v and -F, in the order of the options.
extern Cell **option_targets;
extern int noption_targets;
extern builtin_fn builtin_table[24];
int compile_regex_node(Cell *re);

// ---- run loop and records (run.cpp)
enum { RECSIZE = 20000, MAXFIELDS = 4000 };
extern char *record;  // $0: RECSIZE + 1 bytes of room, or a line in a stream's buffer
extern size_t record_len;
extern int fields_split;
extern int nfields;
extern char *field_ptr[MAXFIELDS + 1];
extern size_t field_len[MAXFIELDS + 1];
extern FILE *main_input;
extern int pending_exit;
extern int next_pending;
[[noreturn]] void run_program();
[[noreturn]] void run_end_and_exit(int status);
int get_record(char *buf, size_t *len, FILE *fp, int is_record);
// Input streams are read in binary mode; the readers give text mode's bytes.
void input_binary(FILE *fp);
// Called before fp's buffer is refilled by another reader or freed.
void record_leave_stream(FILE *fp);
FILE *next_input_file();
void split_record();
// A record whose fields are split part of the way is split to its end.
void finish_partial_split();
Cell *get_field(long n);
void set_field(long n, Cell *value);
void set_record(const char *text, size_t len);
void fs_changed();
void rs_changed();
int split_text_mode(const char *text, size_t len, int mode, int ch, regex_t *re,
                    int (*store)(int n, const char *s, size_t len, void *), void *ctx);
void fill_environ();

// ---- evaluation (eval.cpp)
Cell *exprreduce(Cell *node);
int execute(Cell *list);
int truth(Cell *node);
Cell *assign_lvalue(Cell *target, Cell *value);
// The variable, element or field an assignment target names, found once.
struct Place {
  Cell *var;  // variable or element; NULL for a field
  long field;
};
Place place_of(Cell *target);
Cell *place_value(Place &p);
Cell *place_store(Place &p, Cell *v);
Cell *call_function(Cell *call);
Cell *arith(int op, Cell *a, Cell *b);
Cell *make_array(Cell *c);
Cell *resolve_array(Cell *c, int kind);
Cell *find_element(Cell *array, Cell *subs, int create);
Cell *element_named(Cell *array, const char *key, size_t keylen, int create);
Cell *array_element_find(Cell *array, const char *key, size_t keylen);
Cell *int_arith(int op, long a, long b);
extern unsigned call_depth;
extern Cell *return_cell;
int regex_match_cell(Cell *re, const char *s);
regex_t *dynamic_regex(Cell *value, Cell **tmp);

// ---- built-ins, output, streams (builtin.cpp)
struct Stream {
  uint16_t kind;
  FILE *fp;
  char *name;
};
void init_streams();
void close_all_streams();
FILE *openfile(Cell *redir, int output, int report);
void do_print(Cell *node);
void do_printf(Cell *node);
Cell *do_getline(Cell *node);
char *format_printf(Cell *args, FILE *fp, size_t *outlen, const char *fname);

void flush_all_output();
void print_value(FILE *fp, Cell *v);
void write_pending_output();  // printf's text formatted so far

// Parsing entry shared by the drivers.
void parse_or_die();

#endif
