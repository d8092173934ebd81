// The lexer: program text from -f files or the operand, tokens, the context
// ring for error reports, and the implicit syntax (newlines as statement
// ends, CONCAT insertion, print redirections).
#include <oxl/engine.h>
#include <ctype.h>
#include <errno.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include <zeb/msg.h>

// Turns program characters into the token numbers the grammar reads, one per call of next_token,
// leaving the matching constant, regex or symbol cell in token_value. Characters pass through
// source_getc, lex_raw groups them into raw tokens, and next_token adds the tokens the text leaves
// out and translates the code. A single pending slot holds a token that must wait behind an
// inserted one. Decisions rest on shared state, mainly lex_last_token, lex_operand_ended, in_print
// and the nesting depths, so tokens have to be taken strictly in order. A caller that gets a slash
// opening a regular expression must set lex_regex_request before asking for the next token.
Cell *token_value;
int lex_operand_ended;
int lex_regex_request;
int lex_param_mode;
int lex_begin_depth;
// Once raised it stays up: a function, builtin or getline word seen while lex_begin_depth is set
// makes a later FS count for lex_eager_split even inside that depth.
int lex_call_in_begin;
int lex_eager_split;
int lex_environ_used;
int lex_symtab_used;
int lex_fields_used;
// Holds the raw code from before map_token, so compare it with characters such as '{' and not with
// T_LBRACE.
int lex_last_token;
unsigned lex_line;
unsigned lex_token_line;
const char *lex_source_name = "[command line]";
int lex_compile_regex = 1;

// ---- program text

static const char **scripts;
static int nscripts, script_next;
static FILE *script_fp;
static const char *mem_text;
static size_t mem_pos;
// A stack: the last character pushed is the first read back. Pushes do not check the size, so
// callers may have at most four outstanding.
static int pushed[4];
static int npushed;

static char ring[50];
static int ring_pos, ring_count;

// Keeps the pointer, not a copy, so the name must outlive the reading. Once one script is added,
// raw_getc never turns to the text given to lex_set_program.
void lex_add_script(const char *name) {
  scripts = (const char **)xrealloc(scripts, (nscripts + 1) * sizeof *scripts);
  scripts[nscripts++] = name;
}

// The text is read in place up to its NUL and must stay valid until lexing ends.
void lex_set_program(const char *text) {
  mem_text = text;
  mem_pos = 0;
  lex_line = 0;
  lex_source_name = "[command line]";
}

static int open_next_script() {
  while (script_next < nscripts) {
    const char *name = scripts[script_next++];
    if (strcmp(name, "-") == 0) {
      script_fp = stdin;
    } else {
      script_fp = fopen(name, "r");
      if (!script_fp) {
        m_warn(m_strmsg("1311##script file \"%s\""), name);
        exit(1);
      }
    }
    lex_source_name = name;
    lex_line = 1;
    return 1;
  }
  return 0;
}

// Script files form one stream with nothing inserted between them. At the end of the input each
// further call gives -1 again.
static int raw_getc() {
  if (npushed) return pushed[--npushed];
  if (nscripts) {
    for (;;) {
      if (!script_fp && !open_next_script()) return -1;
      int c = getc(script_fp);
      if (c != EOF) return c;
      if (ferror(script_fp)) {
        int e = errno;
        errno = e;
        fatal_sys("1311##script file \"%s\"", lex_source_name);
      }
      // stdin stays open with its end mark cleared, so a later "-" can read from it again.
      if (script_fp == stdin) clearerr(stdin);
      else fclose(script_fp);
      script_fp = nullptr;
      if (script_next >= nscripts) {
        nscripts = script_next;  // stay at the end
        return -1;
      }
    }
  }
  if (!mem_text || !mem_text[mem_pos]) return -1;
  return (unsigned char)mem_text[mem_pos++];
}

// Records what the lexer has consumed. Tokens should be read through here, since raw_getc alone
// touches neither the ring nor lex_line.
static int source_getc() {
  int c = raw_getc();
  if (c < 0) return c;
  ring[ring_pos] = (char)c;
  ring_pos = ring_pos == 49 ? 0 : ring_pos + 1;
  if (ring_count < 50) ++ring_count;
  if (c == '\n') ++lex_line;
  return c;
}

// Undoes source_getc step by step, so a character read again is not recorded or counted twice.
// Pushing back the end of input does nothing, as the next read reports it again.
static void source_ungetc(int c) {
  if (c < 0) return;
  ring_pos = ring_pos ? ring_pos - 1 : 49;
  if (ring_count) --ring_count;
  if (c == '\n') --lex_line;
  pushed[npushed++] = c;
}

// Goes round the ring and the line count because the character is still unread; source_getc will
// record it when it is really taken.
static int peekc() {
  int c = raw_getc();
  if (c >= 0) pushed[npushed++] = c;
  return c;
}

// Needs n of at least 1 for the closing NUL; text that does not fit is cut.
void lex_context(char *out, size_t n) {
  size_t k = 0;
  auto put = [&](const char *s) {
    while (*s && k + 1 < n) out[k++] = *s++;
  };
  // The oldest character kept. With ring_pos 3 and ring_count 3 this is slot 0; with a full ring
  // it is (3 - 50 + 50) % 50 = 3, the slot to be overwritten next.
  int start = (ring_pos - ring_count + 50) % 50;
  for (int i = 0; i < ring_count; ++i) {
    unsigned char c = (unsigned char)ring[(start + i) % 50];
    if (c == '\n') put("\n>>>\t");
    else put(m_printable(c));
  }
  out[k] = 0;
}

// ---- scan buffer: literals of any length

static char *scanbuf;
static size_t scancap, scanlen;

static void scan_put(int c) {
  // Room for two, so the terminating NUL fits after the character being added.
  if (scanlen + 2 > scancap) {
    scancap = scancap ? scancap * 2 : 1024;
    scanbuf = (char *)xrealloc(scanbuf, scancap);
  }
  scanbuf[scanlen++] = (char)c;
}

static int hexval(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads up to delim (0: the end of a command-line text) with escapes; the
// text is left in the scan buffer. getch/ungetch give the characters.
template <class Get, class Unget>
static void scan_quoted(int delim, int regex, int cmdline, Get getch, Unget ungetch) {
  scanlen = 0;
  for (;;) {
    int c = getch();
    if (c == delim && delim) break;
    if (c < 0 || (cmdline && c == 0)) {
      if (cmdline) break;
      fatal(regex ? "19##EOF in regular expression" : "20##EOF in string");
    }
    if (c == '\n' && !cmdline) fatal(regex ? "17##Newline in regular expression" : "18##Newline in string");
    // The delimiter test above comes first and takes no account of brackets, so an unescaped slash
    // ends a regular expression even inside [ ].
    if (c != '\\') {
      scan_put(c);
      continue;
    }
    c = getch();
    if (c < 0 || (cmdline && c == 0)) {
      if (!cmdline) fatal(regex ? "19##EOF in regular expression" : "20##EOF in string");
      // A command-line text may end in a lone backslash, which is kept as an ordinary character.
      scan_put('\\');
      break;
    }
    switch (c) {
      // An escaped newline vanishes, joining the two lines of the literal.
      case '\n': break;
      case '/': scan_put('/'); break;
      case 'a': scan_put(7); break;
      case 'b': scan_put(8); break;
      case 'f': scan_put(12); break;
      case 'n': scan_put(10); break;
      case 'r': scan_put(13); break;
      case 't': scan_put(9); break;
      case 'v': scan_put(11); break;
      case 'x': {
        // Takes every hex digit that follows and keeps the low 8 bits: \x41 gives 65, and \x141
        // gives 321 & 255, also 65. Without a digit, the \x stays as written.
        int v = 0, n = 0, h;
        int d = getch();
        while ((h = hexval(d)) >= 0) {
          v = v * 16 + h;
          ++n;
          d = getch();
        }
        ungetch(d);
        if (n) scan_put(v & 255);
        else {
          scan_put('\\');
          scan_put('x');
        }
        break;
      }
      case '\\':
        scan_put('\\');
        // regcomp has its own level of escapes, so a literal backslash must reach it doubled.
        if (regex) scan_put('\\');
        break;
      default:
        // Octal needs at least two digits: \101 gives 1 * 8 + 0 = 8, then 8 * 8 + 1 = 65. A single
        // digit such as \1 keeps its backslash.
        if (c >= '0' && c <= '7') {
          int d = getch();
          if (d >= '0' && d <= '7') {
            int v = (c - '0') * 8 + (d - '0');
            int e = getch();
            if (e >= '0' && e <= '7') v = v * 8 + (e - '0');
            else ungetch(e);
            scan_put(v & 255);
          } else {
            ungetch(d);
            scan_put('\\');
            scan_put(c);
          }
        } else if (c == delim && delim) {
          if (cmdline) scan_put('\\');
          scan_put(c);
        } else {
          // Unknown escapes keep the backslash, so \. in a regular expression still reaches
          // regcomp as an escaped dot.
          scan_put('\\');
          scan_put(c);
        }
    }
  }
  // The NUL ends the text but is not counted in scanlen.
  scan_put(0);
  --scanlen;
}

// The result is the shared scan buffer: the next literal or argument overwrites it, so copy what
// must last and do not free it. Take len where the text may hold a NUL from an escape such as
// \000.
char *unescape_arg_n(const char *text, size_t *len) {
  size_t pos = 0;
  size_t n = strlen(text);
  // Reading the end also advances pos, so that a push back is always one step. For \x41 the digit
  // loop reads the end at pos 4 and moves to 5; ungetch returns to 4, and the end is found again.
  // Without that advance the 1 would be read twice.
  scan_quoted(
      0, 0, 1, [&]() -> int { return pos < n ? (unsigned char)text[pos++] : (++pos, 0); },
      [&](int c) {
        if (pos) --pos;
        (void)c;
      });
  if (len) *len = scanlen;
  return scanbuf;
}

char *unescape_arg(const char *text) { return unescape_arg_n(text, nullptr); }

// ---- tokens

static int pending, pending_nameparen;
static Cell *pending_value;
static int paren_depth, bracket_depth, brace_depth;
static int dollar_count;
static int after_function;
static int in_print;
static int nl_seen;

// The cell gets its compiled form only after regcomp succeeds; a bad expression ends in fatal with
// the regerror text. permanent_cells picks the allocator.
int compile_regex_node(Cell *re) {
  regex_t *x = (regex_t *)(permanent_cells ? alloc_permanent(sizeof(regex_t)) : xalloc(sizeof(regex_t)));
  int rc = regcomp(x, re->src, REG_EXTENDED);
  if (rc) {
    char buf[256];
    regerror(rc, x, buf, sizeof buf);
    fatal("/%S/: %s", re->src, buf);
  }
  re->re = x;
  return 0;
}

// Constants and regular expressions of the program text: one cell per
// distinct value (a program repeats its small numbers, strings and
// expressions; a tree cell of a constant is never changed). Indexed by
// kind, flags and content; the index lives while the text is read.
static Cell **ktab;
static size_t ksize, kcount;

// The bytes that identify a constant: source text for regular expressions and reals, counted
// content for strings, the raw bytes of ival for integers. Thus 1.0 and 1.00 get separate cells,
// while 010 and 10 share one.
static const char *content_of(Cell *c, size_t *n) {
  if (c->kind == REGEX || (c->flags & FREAL)) {
    *n = strlen(c->src);
    return c->src;
  }
  if (c->flags & FSTR) {
    *n = c->len;
    return c->str;
  }
  *n = sizeof c->ival;
  return (const char *)&c->ival;
}

// FNV-1a, with kind and flags mixed into the start value. A cell's kind, flags and content must
// not change while it is indexed, or lookups and the rehash in ktab_add would go astray.
static size_t content_hash(int kind, int flags, const char *p, size_t n) {
  uint32_t h = 2166136261u ^ (uint32_t)kind ^ ((uint32_t)flags << 16);
  for (size_t i = 0; i < n; ++i) h = (h ^ (unsigned char)p[i]) * 16777619u;
  return h;
}

static void ktab_put(Cell *c) {
  size_t n;
  const char *p = content_of(c, &n);
  size_t h = content_hash(c->kind, c->flags, p, n) & (ksize - 1);
  while (ktab[h]) h = (h + 1) & (ksize - 1);
  ktab[h] = c;
}

// The cell already made for this kind, flags and content, or NULL.
static Cell *ktab_find(int kind, int flags, const char *p, size_t n) {
  if (!ksize) return nullptr;
  // Linear probing that stops at an empty slot; ktab_add guarantees one by keeping the table at
  // most half full.
  for (size_t h = content_hash(kind, flags, p, n) & (ksize - 1); ktab[h]; h = (h + 1) & (ksize - 1)) {
    Cell *c = ktab[h];
    if (c->kind != kind || c->flags != flags) continue;
    size_t m;
    const char *q = content_of(c, &m);
    if (m == n && memcmp(p, q, n) == 0) return c;
  }
  return nullptr;
}

static Cell *ktab_add(Cell *c) {
  // The size stays a power of two because the hash is masked with ksize - 1. With 256 slots the
  // 129th cell triggers growth, since 129 * 2 = 258, and all cells are placed anew.
  if ((kcount + 1) * 2 > ksize) {
    Cell **old = ktab;
    size_t osize = ksize;
    ksize = ksize ? ksize * 2 : 256;
    ktab = (Cell **)xalloc(ksize * sizeof *ktab);
    memset(ktab, 0, ksize * sizeof *ktab);
    for (size_t i = 0; i < osize; ++i)
      if (old[i]) ktab_put(old[i]);
    free(old);
  }
  ktab_put(c);
  ++kcount;
  return c;
}

// Frees only the index; the cells live on in the program tree. The zeroed sizes let a later lookup
// miss cleanly and a later add start afresh.
void lex_finish() {
  free(ktab);
  ktab = nullptr;
  ksize = kcount = 0;
}

// The source text must be in place before ktab_add, which hashes it. With lex_compile_regex off,
// re stays null.
static Cell *make_regex(const char *text, size_t len) {
  if (Cell *r = ktab_find(REGEX, FNONTOK, text, len)) return r;
  Cell *r = alloc_cell(REGEX, 0);
  r->src = (char *)alloc_permanent(len + 1);
  memcpy(r->src, text, len);
  r->src[len] = 0;
  r->re = nullptr;
  if (lex_compile_regex) compile_regex_node(r);
  return ktab_add(r);
}

static int lex_number(int c) {
  char buf[512];
  size_t n = 0;
  int dot = 0, exp = 0;
  auto put = [&](int ch) {
    // Characters past the 511th are dropped, though the whole number is still consumed.
    if (n + 1 < sizeof buf) buf[n++] = (char)ch;
  };
  if (c == '.') {
    int d = peekc();
    if (!(d >= '0' && d <= '9')) return DOT_TOKEN;
  }
  for (;;) {
    if (c >= '0' && c <= '9') put(c);
    else if (c == '.' && !dot && !exp) {
      dot = 1;
      put(c);
    } else if ((c == 'e' || c == 'E') && !exp) {
      exp = 1;
      put(c);
      int d = source_getc();
      if (d == '+' || d == '-') put(d);
      else source_ungetc(d);
    } else break;
    c = source_getc();
  }
  source_ungetc(c);
  buf[n] = 0;
  int was = running;
  running = 0;
  if (!dot && !exp) {
    errno = 0;
    long v = strtol(buf, nullptr, 10);
    // An integer too large for long falls through and becomes a real.
    if (errno != ERANGE) {
      // The key is compared as raw bytes, so v must have the same type as ival, and the flags must
      // equal those new_int_const sets, or no lookup would ever hit.
      token_value = ktab_find(CONST, FINT | FSTRINT, (const char *)&v, sizeof v);
      if (!token_value) token_value = ktab_add(new_int_const(v));
      running = was;
      return CONST;
    }
  }
  // reals by their lexeme, which a bound program records
  token_value = ktab_find(CONST, FREAL | FSTRREAL, buf, n);
  if (!token_value) {
    token_value = new_real_const(strtod(buf, nullptr));
    // Set before ktab_add, because content_of takes a real's key from src.
    token_value->src = xstrdup(buf);
    ktab_add(token_value);
  }
  running = was;
  return CONST;
}

static int lex_word(int c, int *nameparen) {
  char local[128];
  char *w = local;
  size_t cap = sizeof local, n = 0;
  while (c >= 0 && (isalpha(c) || isdigit(c) || c == '_')) {
    if (n + 1 >= cap) {
      char *nw = (char *)xalloc(cap * 2);
      memcpy(nw, w, n);
      if (w != local) free(w);
      w = nw;
      cap *= 2;
    }
    w[n++] = (char)c;
    c = source_getc();
  }
  // Only a parenthesis directly after the name sets nameparen; a blank between them leaves it 0.
  source_ungetc(c);
  w[n] = 0;
  *nameparen = (c == '(');
  Cell *s = lookup_symbol_n(w, n, 0);
  if (w != local) free(w);
  token_value = s;
  switch (s->kind) {
    case NAME:
    case ARRAY:
    case FUNC:
      // In a parameter list a known global or function name gets a new PARAM cell of its own,
      // entered in the symbol table. A name that is already a PARAM is returned as it stands.
      if (lex_param_mode) {
        Cell *p = alloc_cell(PARAM, n);
        memcpy(p->name, s->name, n + 1);
        p->flags = FSTR;
        p->str = uninit_text;
        p->len = 0;
        hash_insert(p);
        token_value = p;
        return NAME;
      }
      if (s->kind == FUNC) {
        if (lex_begin_depth) lex_call_in_begin = 1;
        return FUNC;
      }
      if (s == v_NF || (s == v_FS && (!lex_begin_depth || lex_call_in_begin))) lex_eager_split = 1;
      if (s == v_ENVIRON) lex_environ_used = 1;
      if (s == v_SYMTAB) lex_symtab_used = 1;
      return NAME;
    case PARAM: return NAME;
    case GETLINE:
    case BUILTIN:
      if (lex_begin_depth) lex_call_in_begin = 1;
      return s->kind;
    case KEYWORD:
      if (s->token == PRINT || s->token == PRINTF) in_print = 1;
      return (int)s->token;
    default: return NAME;
  }
}

// One raw token: a character code or a kind number.
static int lex_raw(int *nameparen) {
  *nameparen = 0;
  for (;;) {
    int c = source_getc();
    // source_getc has already counted a newline, which belongs to the line it ends.
    lex_token_line = c == '\n' ? lex_line - 1 : lex_line;
    if (c < 0) return 0;
    if (c == ' ' || c == '\t' || (c != '\n' && (m_ctype[c + 1] & 0x100))) continue;
    // The newline after a comment is not swallowed: it goes on to the test below and can end the
    // statement.
    if (c == '#') {
      while ((c = source_getc()) >= 0 && c != '\n') {
      }
      if (c < 0) return 0;
    }
    if (c == '\\') {
      int d = source_getc();
      if (d == '\n') continue;
      source_ungetc(d);
      if (!isprint(c)) fatal("3949##invalid character \"%s\"", m_printable(c));
      return c;
    }
    if (c == '\n') {
      // A newline is dropped where the statement cannot be complete, as after { or &&, or after
      // the ) of an if condition. next_token clears lex_operand_ended at every ), so whoever knows
      // that a ) closed an operand must raise the flag before the next token for the newline to
      // count.
      int lt = lex_last_token;
      if (lt == '{' || lt == AND || lt == OR || lt == DO || lt == ELSE || lt == LIST || lt == ';' ||
          (lt == '}' && brace_depth > 0) || (lt == ')' && !lex_operand_ended && !in_print) ||
          0) {
        nl_seen = 1;
        continue;
      }
      return ';';
    }
    if (isalpha(c) || c == '_') return lex_word(c, nameparen);
    if (isdigit(c) || c == '.') return lex_number(c);
    if (c == '"') {
      scan_quoted('"', 0, 0, source_getc, source_ungetc);
      int was = running;
      running = 0;
      token_value = ktab_find(CONST, FSTR | FALLOC, scanbuf, scanlen);
      if (!token_value) token_value = ktab_add(new_string_const(scanbuf, FALLOC, scanlen));
      running = was;
      return CONST;
    }
    int d;
    switch (c) {
      case '!':
        d = source_getc();
        if (d == '=') return NE;
        if (d == '~') return NOMATCH;
        source_ungetc(d);
        return '!';
      case '=':
        d = source_getc();
        if (d == '=') return EQ;
        source_ungetc(d);
        return ASSIGN;
      case '<':
        d = source_getc();
        if (d == '=') return LE;
        source_ungetc(d);
        return '<';
      case '>':
        d = source_getc();
        if (d == '=') return GE;
        if (d == '>') return APPEND;
        source_ungetc(d);
        // In print a > "f" this is a redirection; in print (a > b) the open parenthesis keeps it a
        // comparison.
        return (in_print && paren_depth == 0) ? OUT : '>';
      case '&':
        d = source_getc();
        if (d == '&') return AND;
        source_ungetc(d);
        return '&';
      case '|':
        d = source_getc();
        if (d == '|') return OR;
        source_ungetc(d);
        return in_print ? PIPE_OUT : '|';
      case '%':
        d = source_getc();
        if (d == '=') return MOD_ASSIGN;
        source_ungetc(d);
        return '%';
      case '*':
        d = source_getc();
        if (d == '=') return MUL_ASSIGN;
        if (d == '*') {
          int e = source_getc();
          if (e == '=') return POW_ASSIGN;
          source_ungetc(e);
          return POW;
        }
        source_ungetc(d);
        return '*';
      case '^':
        d = source_getc();
        if (d == '=') return POW_ASSIGN;
        source_ungetc(d);
        return POW;
      case '+':
        d = source_getc();
        if (d == '+') return POSTINC;
        if (d == '=') return ADD_ASSIGN;
        source_ungetc(d);
        return '+';
      case '-':
        d = source_getc();
        if (d == '-') return POSTDEC;
        if (d == '=') return SUB_ASSIGN;
        source_ungetc(d);
        return '-';
      case ',': return LIST;
      case ':': return COLON;
      case '?': return COND;
      case '~': return MATCH;
      case '/': {
        d = source_getc();
        int lt = lex_last_token;
        // Where an operand is expected, /= opens a regular expression: in x ~ /=/ the = is pushed
        // back and becomes part of the body, while x /= 2 gives DIV_ASSIGN.
        if (d == '=' && !(lt == MATCH || lt == NOMATCH || lt == ';' || nl_seen || lt == LIST ||
                          lt == '(')) {
          return DIV_ASSIGN;
        }
        source_ungetc(d);
        return '/';
      }
      case '(':
        ++paren_depth;
        return c;
      case ')':
        if (--paren_depth < 0) fatal("8##unbalanced %s", "()");
        return c;
      case '[':
        ++bracket_depth;
        return c;
      case ']':
        if (--bracket_depth < 0) fatal("8##unbalanced %s", "[]");
        return c;
      case '{':
        ++brace_depth;
        return c;
      case '}':
        if (--brace_depth < 0) fatal("8##unbalanced %s", "{}");
        // Supplies the statement end that may be left out before a closing brace. The depth has
        // already been lowered here, so the waiting brace must not lower it again.
        if (lex_last_token != ';') {
          pending = '}';
          pending_value = nullptr;
          pending_nameparen = 0;
          return ';';
        }
        return '}';
      case ';':
      case '$':
        return c;
      default:
        if (!isprint(c)) fatal("3949##invalid character \"%s\"", m_printable(c));
        return c;
    }
  }
}

// Applied last, since the lexer's own tests use the raw characters. Codes not listed pass
// unchanged.
static int map_token(int t) {
  switch (t) {
    case '|': return T_BAR;
    case '^': return T_CARET;
    case '<': return T_LT;
    case '>': return T_GT;
    case '+': return T_PLUS;
    case '-': return T_MINUS;
    case '*': return T_STAR;
    case '/': return T_SLASH;
    case '%': return T_PERCENT;
    case '!': return T_BANG;
    case '$': return T_DOLLAR;
    case '[': return T_LBRACKET;
    case ']': return T_RBRACKET;
    case '(': return T_LPAREN;
    case ')': return T_RPAREN;
    case ';': return T_SEMI;
    case '{': return T_LBRACE;
    case '}': return T_RBRACE;
    case '~': return MATCH;
    default: return t;
  }
}

int next_token() {
  int t, nameparen = 0;
  // The opening slash has already been delivered, so reading starts at the body. The closing one
  // is consumed by the scan and handed out from pending on the next call. A token already pending
  // goes first.
  if (lex_regex_request && !pending) {
    lex_regex_request = 0;
    scan_quoted('/', 1, 0, source_getc, source_ungetc);
    int was = running;
    running = 0;
    token_value = make_regex(scanbuf, scanlen);
    running = was;
    pending = '/';
    pending_value = nullptr;
    pending_nameparen = 0;
    lex_last_token = RE_BODY;
    lex_operand_ended = 0;
    nl_seen = 0;
    return RE_BODY;
  }
  if (pending) {
    t = pending;
    token_value = pending_value;
    nameparen = pending_nameparen;
    pending = 0;
  } else {
    nl_seen = 0;
    t = lex_raw(&nameparen);
  }
  // Covers the two tokens after a $. In $1++ the 1 lowers the count from 2 to 1 and ++ still sees
  // 1, so it applies to the field; in 1 ++x the count is 0 and ++ starts a new operand.
  int near_dollar = dollar_count > 0;
  if (dollar_count) --dollar_count;
  int start = t == CONST || t == PARAM || t == NAME || t == FUNC || t == GETLINE || t == BUILTIN ||
              t == '(' || t == '$' || t == '!' ||
              ((t == POSTINC || t == POSTDEC) && lex_last_token == CONST && !near_dollar);
  // For a b, the second name waits in pending while CONCAT goes out. Clearing lex_operand_ended
  // keeps the next call from inserting CONCAT again. A minus is not a start, so a -1 stays a
  // subtraction.
  if (start && lex_operand_ended) {
    pending = t;
    pending_value = token_value;
    pending_nameparen = nameparen;
    lex_operand_ended = 0;
    // the countdown belongs to the real token
    if (near_dollar) ++dollar_count;
    lex_last_token = CONCAT;
    return CONCAT;
  }
  if (t == '$') {
    dollar_count = 2;
    lex_fields_used = 1;
  }
  // A name directly before ( or just after the function keyword is not a finished operand;
  // otherwise its parenthesis would draw a CONCAT. after_function still describes the previous
  // token here, so it must be updated only afterwards.
  if (t == ']' || t == CONST || t == PARAM || (t == NAME && !nameparen && !after_function))
    lex_operand_ended = 1;
  else lex_operand_ended = 0;
  after_function = (t == FUNCTION);
  if (t == ';') in_print = 0;
  // The brace that closes the outermost block also ends the rule, so { x } yields {, x, ;, }, ;
  // and a newline after it is skipped because the last token is then a semicolon.
  if (t == '}' && brace_depth == 0) {
    pending = ';';
    pending_value = nullptr;
    pending_nameparen = 0;
    in_print = 0;
  }
  lex_last_token = t;
  return map_token(t);
}
