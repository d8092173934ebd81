// Engine start-up: symbols, keywords, built-ins, special variables, the
// prebuilt nodes; the command-line options that oxl and oxlc share; ARGV.
#include <oxl/engine.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include <zeb/msg.h>

// Builds the engine's starting state, then applies the command line to it. init_symbols must run
// first, because the option code stores through v_FS and build_argv through v_ARGV and v_ARGC.
// parse_options hands back the index of the first operand, from which build_argv fills ARGV.
// Variables that options set are also listed in option_targets, which oxlc reads when it binds a
// program. engine_locale_after_parse belongs between parsing and running.
Cell *node_incr, *node_compound, *node_field0, *node_nr_incr, *node_fnr_incr, *node_fnr_zero;

// Order matters: entry i is installed with builtin_table[i], and entry 1 must stay "getline"
// because init_symbols gives that index its own token.
const char *builtin_names[24] = {"exp",    "getline", "index", "int",  "length",  "log",
                                 "split",  "sprintf", "sqrt",  "substr", "rand",  "srand",
                                 "sin",    "cos",     "atan2", "sub",  "gsub",    "match",
                                 "system", "ord",     "toupper", "tolower", "asort", "close"};

// Sets running to 1 around the store and to 0 afterwards, whatever it was before, so this is for
// start-up only. Temporaries made by the store are released back to the mark.
static Cell *special(const char *name, const char *value, int isspecial) {
  Cell *c = lookup_symbol(name, 0);
  if (isspecial) c->flags |= FSPECIAL;
  running = 1;
  size_t m = temp_mark();
  set_string(c, value, FALLOC | FCHECKNUM, strlen(value));
  release_temporaries(m);
  running = 0;
  return c;
}

void init_symbols(int prebuilt) {
  setvbuf(stderr, nullptr, _IONBF, 0);
  init_streams();
  const_zero = new_int_const(0);
  const_one = new_int_const(1);
  scratch_int = new_int_const(0);
  uninit = alloc_cell(CONST, 0);
  uninit->flags = FSTR | FSTRINT;
  uninit->str = uninit_text;
  uninit->len = 0;
  for (int i = 0; i < 24; ++i) {
    Cell *b = install_builtin(builtin_names[i], builtin_table[i], i == 1 ? GETLINE : BUILTIN);
    // Runs from -2 for "exp" down to -25 for "close".
    b->literal = -2 - i;
  }
  static const struct {
    const char *name;
    int token;
  } keywords[] = {{"BEGIN", BEGIN},   {"END", END},       {"break", BREAK},  {"continue", CONTINUE},
                  {"for", FOR},       {"if", IF},         {"else", ELSE},    {"in", IN},
                  {"next", NEXT},     {"while", WHILE},   {"do", DO},        {"print", PRINT},
                  {"printf", PRINTF}, {"return", RETURN}, {"func", FUNCTION}, {"function", FUNCTION},
                  {"delete", DELETE}, {"exit", EXIT}};
  for (auto &k : keywords) install_keyword(k.name, k.token);
  v_FILENAME = special("FILENAME", "", 0);
  v_NF = special("NF", "0", 1);
  v_NR = special("NR", "0", 0);
  // FS and RS are set once their globals are known.
  v_FS = lookup_symbol("FS", 0);
  v_FS->flags |= FSPECIAL;
  v_OFS = special("OFS", " ", 0);
  v_ORS = special("ORS", "\n", 0);
  v_OFMT = special("OFMT", "%.6g", 0);
  v_CONVFMT = special("CONVFMT", "%.6g", 0);
  v_RS = lookup_symbol("RS", 0);
  v_RS->flags |= FSPECIAL;
  v_FNR = special("FNR", "0", 0);
  v_SUBSEP = special("SUBSEP", "\034", 0);
  v_ARGC = special("ARGC", "0", 1);
  // The lookup finds the same cell that v_FS already points to, so the global is in place when the
  // value is stored.
  special("FS", " ", 1);
  special("RS", "\n", 1);
  // Counters hold integers so that the run loop counts them in place.
  set_int(v_NR, 0);
  set_int(v_FNR, 0);
  set_int(v_NF, 0);
  set_int(v_ARGC, 0);
  v_ENVIRON = lookup_symbol("ENVIRON", 0);
  v_SYMTAB = lookup_symbol("SYMTAB", 0);
  v_ARGV = lookup_symbol("ARGV", 0);
  // oxlc walks special_vars and saves entries into an array of 16, so a longer list here needs a
  // larger array there.
  Cell *specials[] = {v_NR, v_NF, v_FNR, v_FS, v_RS, v_OFS, v_ORS, v_OFMT, v_CONVFMT,
                      v_SUBSEP, v_FILENAME, v_ARGC, v_ARGV, v_ENVIRON, v_SYMTAB};
  for (size_t i = 0; i < sizeof specials / sizeof *specials; ++i) special_vars[i] = specials[i];
  // oxl asks for these nodes and oxlc does not. node_nr_incr is the tree for NR = NR + 1 and
  // shares the v_NR and const_one cells.
  if (prebuilt) {
    node_incr = new_tree_node(ADD, nullptr, const_one);
    node_compound = new_tree_node(ADD, nullptr, nullptr);
    node_field0 = new_tree_node(FIELD, const_zero, nullptr);
    node_nr_incr = new_tree_node(ASSIGN, v_NR, new_tree_node(ADD, v_NR, const_one));
    node_fnr_incr = new_tree_node(ASSIGN, v_FNR, new_tree_node(ADD, v_FNR, const_one));
    node_fnr_zero = new_tree_node(ASSIGN, v_FNR, const_zero);
  }
}

Cell *array_element(Cell *array, const char *key, size_t keylen) {
  return element_named(array, key, keylen, 1);
}

// Element 0 is the command name and operands count from 1. For oxl -F: prog a b, first is 3, so
// ARGV[1] is "a", ARGV[2] is "b" and ARGC is 3.
void build_argv(int argc, char **argv, int first) {
  Cell *a = v_ARGV;
  a->kind = ARRAY;
  a->flags = 0;
  a->right = nullptr;
  Cell *e = array_element(a, "0", 1);
  set_string(e, argv[0], FALLOC | FCHECKNUM, strlen(argv[0]));
  int n = 1;
  for (int i = first; i < argc; ++i, ++n) {
    char *k = int_to_string(n);
    e = array_element(a, k, strlen(k));
    set_string(e, argv[i], FALLOC | FCHECKNUM, strlen(argv[i]));
  }
  set_int(v_ARGC, n);
}

Cell **option_targets;
int noption_targets;

// Keeps one entry per assignment, so a variable set twice is listed twice.
static void note_option_target(Cell *v) {
  option_targets = (Cell **)xrealloc(option_targets, (noption_targets + 1) * sizeof(Cell *));
  option_targets[noption_targets++] = v;
}

// Splits at the first "=", so x=a=b gives x the text a=b. An argument without "=" is ignored.
static void assign_option_var(const char *arg) {
  const char *eq = strchr(arg, '=');
  if (!eq) return;
  Cell *v = lookup_symbol_n(arg, (size_t)(eq - arg), 0);
  note_option_target(v);
  size_t len;
  char *val = unescape_arg_n(eq + 1, &len);
  set_string(v, val, FALLOC | FCHECKNUM, len);
}

static void set_fs_option(const char *arg) {
  size_t len;
  char *val = unescape_arg_n(arg, &len);
  set_string(v_FS, val, FALLOC, len);
  note_option_target(v_FS);
}

// The result, 2, serves as the exit status.
int usage_text(int compiler) {
  if (compiler)
    fputs(m_strmsg("3274##Usage: oxlc -o oxlprgm [-O] [-l] [-P proto] [-f scriptfile] [script]\n"),
          stderr);
  else
    fputs(m_strmsg("3275##Usage: oxl [-f scriptfile] [-Fc] [-v var=val] [script] [var=val ...] "
                   "[file ...]\n"),
          stderr);
  return 2;
}

// Options of oxl (compiler 0) or oxlc (compiler 1). Returns the index of the
// first operand; -1 when a script file was given.
int parse_options(int argc, char **argv, int *next, int compiler, const char **outfile,
                  int *optimize, const char **proto) {
  int i = 1;
  int have_f = 0;
  while (i < argc) {
    const char *a = argv[i];
    // A lone "-" is an operand and stays unread, while "--" is consumed before the loop ends.
    if (a[0] != '-' || a[1] == 0) break;
    ++i;
    if (strcmp(a, "--") == 0) break;
    // Letters may be bundled, each taking its value from the next unread argument: -vf x=1 prog
    // assigns x=1, then reads script file prog.
    for (const char *p = a + 1; *p; ++p) {
      char c = *p;
      if (c == 'F') {
        // The rest of the word is the separator, so -Ff means separator "f", not option f.
        if (p[1]) {
          set_fs_option(p + 1);
        } else if (i < argc) {
          set_fs_option(argv[i++]);
        } else {
          fputs(m_strmsg("1490##Missing field separator\n"), stderr);
          exit(1);
        }
        break;
      } else if (c == 'f') {
        if (i >= argc) {
          fputs(m_strmsg("13##Missing script file\n"), stderr);
          exit(1);
        }
        lex_add_script(argv[i++]);
        have_f = 1;
      } else if (c == 'v') {
        if (i >= argc) {
          fputs(m_strmsg("1473##Missing variable assignment\n"), stderr);
          exit(1);
        }
        assign_option_var(argv[i++]);
      } else if (compiler && c == 'O') {
        *optimize = 1;
      } else if (compiler && c == 'P') {
        // oxl passes null for proto, outfile and optimize, so the compiler test must guard each
        // store through them.
        if (i >= argc) fatal("2835##Missing prototype file");
        *proto = argv[i++];
      } else if (compiler && c == 'o') {
        if (i >= argc) fatal_sys("11##Missing output file");
        *outfile = argv[i++];
      } else {
        fprintf(stderr, m_strmsg("3924##Unknown option \"-%S\"\n"), p);
        exit(usage_text(compiler));
      }
    }
  }
  *next = i;
  // Returns 1 if -f was seen, otherwise 0; the operand index goes out through next.
  return have_f;
}

void engine_locale_after_parse() {
  lex_line = 0;
  setlocale(LC_ALL, "");
  struct lconv *lc = localeconv();
  // Only the first byte is kept; decimal_point_simple turns false when the locale's point is
  // longer than one byte.
  decimal_point = (lc && lc->decimal_point && lc->decimal_point[0]) ? lc->decimal_point[0] : '.';
  decimal_point_simple = !(lc && lc->decimal_point && lc->decimal_point[0] && lc->decimal_point[1]);
}

void parse_or_die() {
  parse_program();
}
