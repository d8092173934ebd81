// oxltest: shows what the engine builds, for the tests.
//   oxltest tree FILE        items and functions as S-expressions, one a line
//   oxltest classify TEXT... the numeric-attribute flag word of each text
#include <oxl/engine.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include <zeb/msg.h>

// Prints, for tests, the cell trees the engine builds from a script, the flag word it gives a
// text, and how its decimal conversion compares with strtod. main picks the mode from the first
// argument; in tree mode it sets up the symbols, queues the script, parses it, and then walks
// program_list, handing each item to show. show recurses through the left and right links, taking
// node names from here and quoting strings through show_text. The exit status is 0 on success, 1
// when conversions differ and 2 for a usage error.
static const char *kind_name(int k) {
  switch (k) {
    case PARAM: return "PARAM";
    case ARRAY: return "ARRAY";
    case FUNC: return "FUNC";
    case FIELD: return "FIELD";
    case IN: return "IN";
    case INDEX: return "INDEX";
    case CONCAT: return "CONCAT";
    case NOT: return "NOT";
    case AND: return "AND";
    case OR: return "OR";
    case POW: return "POW";
    case COND: return "COND";
    case EQ: return "EQ";
    case NE: return "NE";
    case GE: return "GE";
    case LE: return "LE";
    case GT: return "GT";
    case LT: return "LT";
    case ADD: return "ADD";
    case SUB: return "SUB";
    case MUL: return "MUL";
    case DIV: return "DIV";
    case MOD: return "MOD";
    case POSTINC: return "POSTINC";
    case POSTDEC: return "POSTDEC";
    case PREINC: return "PREINC";
    case PREDEC: return "PREDEC";
    case GETLINE: return "GETLINE";
    case BUILTIN_CALL: return "BUILTIN_CALL";
    case REGEX: return "REGEX";
    case MATCH: return "MATCH";
    case NOMATCH: return "NOMATCH";
    case ASSIGN: return "ASSIGN";
    case PRINT: return "PRINT";
    case PRINTF: return "PRINTF";
    case EXIT: return "EXIT";
    case RETURN: return "RETURN";
    case BREAK: return "BREAK";
    case CONTINUE: return "CONTINUE";
    case NEXT: return "NEXT";
    case DELETE: return "DELETE";
    case WHILE: return "WHILE";
    case DO: return "DO";
    case FOR: return "FOR";
    case FORIN: return "FORIN";
    case IF: return "IF";
    case FUNCTION: return "FUNCTION";
    case BEGIN: return "BEGIN";
    case END: return "END";
    case ELSE: return "ELSE";
    case PACT: return "PACT";
    case CALL: return "CALL";
    case PIPE_CMD: return "PIPE_CMD";
    case LIST: return "LIST";
    case PIPE_OUT: return "PIPE_OUT";
    case OUT: return "OUT";
    case APPEND: return "APPEND";
    case ADD_ASSIGN: return "ADD_ASSIGN";
    case SUB_ASSIGN: return "SUB_ASSIGN";
    case MUL_ASSIGN: return "MUL_ASSIGN";
    case DIV_ASSIGN: return "DIV_ASSIGN";
    case MOD_ASSIGN: return "MOD_ASSIGN";
    case POW_ASSIGN: return "POW_ASSIGN";
    case COLON: return "COLON";
    // An unlisted kind still prints, as (? ...), so an unexpected node shows up in the output with
    // its children.
    default: return "?";
  }
}

// Works by length, not by terminator, so a NUL inside the string shows as \000 and does not cut it
// short.
static void show_text(const char *s, size_t n) {
  putchar('"');
  for (size_t i = 0; i < n; ++i) {
    // Unsigned, so that byte 0xE9 prints as \351; as a negative char it would widen to a long
    // octal number.
    unsigned char c = (unsigned char)s[i];
    if (c == '"' || c == '\\') printf("\\%c", c);
    else if (c == '\n') fputs("\\n", stdout);
    else if (c == '\t') fputs("\\t", stdout);
    else if (c < 32 || c >= 127) printf("\\%03o", c);
    else putchar(c);
  }
  putchar('"');
}

// Recursive prefix print. A missing cell prints as a dash, so an empty operand keeps its place.
static void show(Cell *c) {
  if (!c) {
    fputs("-", stdout);
    return;
  }
  // Without FNONTOK the cell is a leaf, shown by value or name; its left and right are not looked
  // at.
  if (!(c->flags & FNONTOK)) {
    switch (c->kind) {
      case CONST:
        if (c->flags & FINT) printf("%ld", c->ival);
        else if (c->flags & FREAL) printf("%.17g", c->dval);
        else show_text(c->str, c->len);
        return;
      case PARAM: printf("%%%s", c->name); return;
      default: fputs(c->name, stdout); return;
    }
  }
  // Must return before the child links are read: what is shown of a regular expression is its
  // source text, unescaped.
  if (c->kind == REGEX) {
    printf("/%s/", c->src);
    return;
  }
  printf("(%s", kind_name(c->kind));
  if (c->kind == LIST) {
    // a right-nested chain shows as one list
    Cell *l = c;
    // LIST(a, LIST(b, c)) prints as (LIST a b c). The loop stops at the first right link that is
    // not a LIST; if that is a cell, it is the last element.
    while (l && (l->flags & FNONTOK) && l->kind == LIST) {
      putchar(' ');
      show(l->left);
      l = l->right;
    }
    if (l) {
      putchar(' ');
      show(l);
    }
    putchar(')');
    return;
  }
  // With only a right child the left still prints, as a dash, so (X - b) cannot be mistaken for (X
  // b). A node with neither child is just its name in parentheses.
  if (c->left || c->right) {
    putchar(' ');
    show(c->left);
  }
  if (c->right) {
    putchar(' ');
    show(c->right);
  }
  putchar(')');
}

int main(int argc, char **argv) {
  m_progname = argv[0];
  setlocale(LC_ALL, "");
  // Must follow the LC_ALL call, which would otherwise leave the user's decimal separator in force
  // for printf and strtod.
  setlocale(LC_NUMERIC, "C");
  if (argc >= 3 && strcmp(argv[1], "tree") == 0) {
    init_symbols(1);
    lex_add_script(argv[2]);
    build_argv(1, argv, 1);
    parse_or_die();
    printf("need-input %d eager %d environ %d\n", items_need_input ? 1 : 0, lex_eager_split,
           lex_environ_used);
    Cell *l = program_list;
    while (l) {
      Cell *item = l;
      // Each LIST cell gives its left as one item. A final cell that is not a LIST is itself the
      // last item, and clearing l ends the loop; an empty program prints no items.
      if ((l->flags & FNONTOK) && l->kind == LIST) {
        item = l->left;
        l = l->right;
      } else {
        l = nullptr;
      }
      show(item);
      putchar('\n');
    }
    // functions, in symbol-table order of their names
    int bucket = -1;
    (void)bucket;
    // Functions print only when named after FILE, in argument order; a name without a function
    // body is skipped silently.
    for (int i = 3; i < argc; ++i) {
      Cell *f = lookup_symbol(argv[i], 1);
      if (f && f->kind == FUNC && f->body) {
        printf("function %s ", f->name);
        show(f->body);
        putchar('\n');
      }
    }
    return 0;
  }
  if (argc >= 2 && strcmp(argv[1], "classify") == 0) {
    for (int i = 2; i < argc; ++i) printf("%s 0x%04x\n", argv[i], (unsigned)classify_text(argv[i]));
    return 0;
  }
  if (argc >= 4 && strcmp(argv[1], "realcheck") == 0) {
    // random plain decimals: the engine's conversion against strtod
    unsigned long n = strtoul(argv[2], nullptr, 10), seed = strtoul(argv[3], nullptr, 10);
    unsigned long differ = 0;
    for (unsigned long i = 0; i < n; ++i) {
      char t[40];
      size_t k = 0;
      // A linear congruential step, so the same seed repeats the same texts.
      seed = seed * 1103515245 + 12345;
      if (seed & 0x10000) t[k++] = '-';
      // One to 15 digits. A point position at or past the digit count is never reached, which
      // yields integers: with 4 digits the range is 0 to 6, where 0 gives .1234, 2 gives 12.34,
      // and 4 to 6 give 1234.
      int digits = 1 + (int)((seed >> 8) % 15), point = (int)((seed >> 20) % (digits + 3));
      for (int d = 0; d < digits; ++d) {
        if (d == point) t[k++] = '.';
        seed = seed * 1103515245 + 12345;
        t[k++] = (char)('0' + (seed >> 16) % 10);
      }
      t[k] = 0;
      double a = text_to_real(t), b = strtod(t, nullptr);
      // Compares bits, so 0 and -0 count as different. Every mismatch is counted, but only the
      // first ten are printed.
      if (memcmp(&a, &b, sizeof a) != 0 && differ++ < 10) {
        unsigned long long x, y;
        memcpy(&x, &a, 8);
        memcpy(&y, &b, 8);
        printf("%s differs: %08lx%08lx strtod %08lx%08lx\n", t, (unsigned long)(x >> 32), (unsigned long)x, (unsigned long)(y >> 32), (unsigned long)y);
      }
    }
    printf("%lu of %lu differ\n", differ, n);
    return differ != 0;
  }
  fputs("usage: oxltest tree FILE [FUNCTION...] | oxltest classify TEXT...\n", stderr);
  return 2;
}
