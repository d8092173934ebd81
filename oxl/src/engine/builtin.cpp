// Built-in functions, print and printf with the engine's formatting rules,
// getline, and the table of streams opened by name.
#include <oxl/engine.h>
#include <ctype.h>
#include <errno.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <limits.h>
#include <zeb/msg.h>

// Carries out print, printf, getline and the language's built-in functions on cells of the parse
// tree. The functions in builtin_table receive an argument list and the call node; they check the
// count first, then evaluate arguments through arg_value, and hand back a cell. Output and getline
// obtain their FILE from openfile, which remembers opened names in the streams table that close
// and the flushes also walk, so init_streams has to run before them. printf and sprintf share
// format_into, which collects text in a TextBuf before it is written or returned. Evaluating an
// argument can run user code, so several functions copy a text before evaluating the next
// argument.
static inline bool is_node(Cell *c) { return c->flags & FNONTOK; }
// Rounds toward zero: floor alone would turn -2.7 into -3, so a negative is flipped, floored to 2
// and flipped back to -2. NaN stays NaN.
static double trunc_real(double x) { return x < 0 ? -floor(-x) : floor(x); }

// ---- streams

static Stream *streams;
// Number of slots in streams, fixed by init_streams. A slot whose kind is 0 is free, and its fp
// and name must not be used.
static int nstreams;

void init_streams() {
  // Four descriptors are held back from the table's size. A limit of 4 or less, or a result of -1
  // from sysconf, ends the program here.
  long n = sysconf(_SC_OPEN_MAX) - 4;
  if (n < 1) fatal("14##not enough available file descriptors");
  nstreams = (int)n;
  streams = (Stream *)xalloc(sizeof(Stream) * (size_t)nstreams);
  // The zeroed kind is what marks a slot as free for openfile's search.
  memset(streams, 0, sizeof(Stream) * (size_t)nstreams);
}

void flush_all_output() {
  fflush(stdout);
  // Only output kinds are flushed: fflush on a stream open for input is not defined by standard C.
  for (int i = 0; i < nstreams; ++i)
    if (streams[i].kind == OUT || streams[i].kind == PIPE_OUT) fflush(streams[i].fp);
}

static int close_stream(Stream *s) {
  int rc = 0;
  // Must come before the close, while s->fp is still a valid FILE.
  record_leave_stream(s->fp);
  if (s->fp == stdout || s->fp == stdin) {
    // "-" names the standard stream itself, which stays open
    if (s->fp == stdout) fflush(stdout);
  } else if (s->kind == PIPE_OUT || s->kind == PIPE_CMD) {
    // A popen stream has to be ended with pclose, which also waits for the command. Its exit
    // status is not used.
    pclose(s->fp);
  } else if (fclose(s->fp) == EOF) {
    // The name is kept for the message, and the slot is marked free before the report, so a later
    // walk of the table does not touch a FILE that fclose has already given up.
    char *name = s->name;
    s->kind = 0;
    fatal_sys("error on stream \"%s\"", name);
  }
  free(s->name);
  s->name = nullptr;
  s->kind = 0;
  s->fp = nullptr;
  return rc;
}

// close_stream clears kind, so a second call finds nothing left to close.
void close_all_streams() {
  for (int i = 0; i < nstreams; ++i)
    if (streams[i].kind) close_stream(&streams[i]);
}

// Gives the FILE for a redirection, opening it at the first use of the name and returning the same
// one afterwards. Without redir it is stdout or the main input. With report set a failed open ends
// the program; otherwise the result is NULL, which do_getline turns into -1.
FILE *openfile(Cell *redir, int output, int report) {
  if (!redir) {
    if (output) return stdout;
    // The main input is opened only when first needed. It may still be NULL afterwards, which
    // do_getline checks.
    if (!main_input) main_input = next_input_file();
    return main_input;
  }
  // An append is entered as OUT, so writing to a name with both forms uses one stream. The first
  // use decides whether the file is truncated.
  int kind = redir->kind == APPEND ? OUT : redir->kind;
  Cell *v = exprreduce(redir->left);
  if (v->kind == PARAM) v = v->link;
  char *s = cell_string(v);
  size_t len = cell_strlen(v, s);
  Stream *free_slot = nullptr;
  for (int i = 0; i < nstreams; ++i) {
    Stream *st = &streams[i];
    if (!st->kind) {
      // The search goes on after the first free slot, because a matching stream may stand later in
      // the table.
      if (!free_slot) free_slot = st;
      continue;
    }
    // Kind and name must both match: the same name open for reading and for writing takes two
    // slots.
    if (st->kind == kind && strlen(st->name) == len && memcmp(st->name, s, len) == 0) return st->fp;
  }
  if (!free_slot)
    fatal("48##too many open streams to %s onto \"%s\"", output ? "print/printf" : "getline", s);
  char *name = xstrndup(s, len);
  // Done before any open, so that a command started here writes after the text printed earlier,
  // and a file opened for reading already holds what was written to it.
  flush_all_output();
  FILE *fp = nullptr;
  if (strcmp(name, "-") == 0) {
    fp = output ? stdout : stdin;
  } else {
    switch (redir->kind) {
      case LT:
        fp = fopen(name, "r");
        if (fp) setvbuf(fp, nullptr, _IOFBF, 65536);
        break;
      case PIPE_CMD: fp = popen(name, "r"); break;
      case PIPE_OUT:
        fp = popen(name, "w");
        // Line buffering passes each finished line on to the command instead of holding it until
        // the buffer fills.
        if (fp) setvbuf(fp, nullptr, _IOLBF, BUFSIZ);
        break;
      case OUT:
        fp = fopen(name, "w");
        // A terminal gets its text at once; any other file gets a 64K buffer. setvbuf must come
        // before the first read or write on the stream.
        if (fp) setvbuf(fp, nullptr, isatty(fileno(fp)) ? _IONBF : _IOFBF, 65536);
        break;
      case APPEND:
        fp = fopen(name, "a");
        if (fp && !isatty(fileno(fp))) setvbuf(fp, nullptr, _IOFBF, 65536);
        break;
      default: internal_tree_error("openfile");
    }
  }
  if (fp && !output) input_binary(fp);
  if (!fp) {
    if (report) {
      if (output) fatal_sys("219##output file \"%s\"", name);
      fatal_sys("3##input file \"%s\"", name);
    }
    // The slot was not filled in yet, so only the name has to be given back.
    free(name);
    return nullptr;
  }
  // The slot is taken only after the open succeeded. It now owns name, which close_stream frees.
  free_slot->kind = (uint16_t)kind;
  free_slot->fp = fp;
  free_slot->name = name;
  return fp;
}

// ---- print

void print_value(FILE *fp, Cell *v) {
  // The string test comes first, so a cell that has both a text and a number prints its text
  // unchanged. fwrite with the length also lets NUL bytes through.
  if (v->flags & FSTR) {
    fwrite(v->str, 1, v->len, fp);
  } else if (v->flags & FINT) {
    // Integers do not go through OFMT; only reals do.
    fputs(int_to_string(v->ival), fp);
  } else if (v->flags & FREAL) {
    fputs(real_to_string(v->dval, v_OFMT), fp);
  }
}

// Evaluates one argument to a scalar cell: a parameter is followed to the cell it is linked to,
// and an array there is an error.
static Cell *arg_value(Cell *e) {
  Cell *v = exprreduce(e);
  if (v->kind == PARAM) v = v->link;
  if (v->kind == ARRAY) fatal("3930##array \"%S\" cannot be used as a scalar", v->name);
  return v;
}

void do_print(Cell *node) {
  // The redirection is evaluated and opened before the arguments, so the file exists even if
  // evaluating one of them ends the program.
  FILE *fp = openfile(node->right, 1, 1);
  Cell *args = node->left;
  if (!args) {
    fwrite(record, 1, record_len, fp);
  } else {
    int first = 1;
    // Handles a lone expression as well as a chain: for LIST(a, LIST(b, c)) it visits a, b and c,
    // the last one being no LIST itself.
    for (Cell *l = args; l; l = (is_node(l) && l->kind == LIST) ? l->right : nullptr) {
      Cell *e = (is_node(l) && l->kind == LIST) ? l->left : l;
      Cell *v = arg_value(e);
      // The separator is written after the argument is evaluated, so anything a function called in
      // it prints comes out before the separator.
      if (!first) print_value(fp, v_OFS);
      first = 0;
      print_value(fp, v);
    }
  }
  print_value(fp, v_ORS);
  // Output is buffered, so this sees only failures of writes made so far; later ones show at a
  // flush or at the close.
  if (ferror(fp)) fatal_sys("error on print");
}

void do_printf(Cell *node) {
  FILE *fp = openfile(node->right, 1, 1);
  size_t n;
  format_printf(node->left, fp, &n, nullptr);
  if (ferror(fp)) fatal_sys("error on printf");
}

// ---- formatting

// Byte classes of a conversion: its letters, and the flags.
enum { PF_LETTER = 1, PF_FLAG = 2 };
// The table is filled at the first call. The entry for 'd' doubles as the sign that this has been
// done, so 'd' must stay among the letters.
static const unsigned char *pf_class() {
  static unsigned char t[256];
  if (!t['d']) {
    for (const char *p = "diouxXDOUeEfgGcsCSnp%"; *p; ++p) t[(unsigned char)*p] |= PF_LETTER;
    for (const char *p = "-+ #0"; *p; ++p) t[(unsigned char)*p] |= PF_FLAG;
  }
  return t;
}

// printf's text not yet written: a report that ends the program meanwhile
// writes it first, as it would have been written piece by piece.
static TextBuf *pending_out;
static FILE *pending_fp;

void write_pending_output() {
  if (pending_out && pending_fp) fwrite(pending_out->buf, 1, pending_out->n, pending_fp);
  // Cleared so that a second report does not write the same text again.
  pending_out = nullptr;
}

// n >= 0 in decimal at p; returns the end.
static char *put_decimal(char *p, long n) {
  char *s = int_to_string(n);
  size_t k = strlen(s);
  memcpy(p, s, k);
  return p + k;
}

// s when it is the decimal integer that %d of its value gives back (no
// blanks, no '+', no leading zero, not "-0"; the digits run to its NUL),
// with its length in *len; else NULL.
static const char *canonical_int(const char *s, size_t *len) {
  // Steps over a minus sign. For "-0" the test below then sees '0' while s[0] is '-', so NULL is
  // returned.
  const char *p = s + (*s == '-');
  if (*p < '1' || *p > '9') {
    if (s[0] == '0' && !s[1]) {
      *len = 1;
      return s;
    }
    return nullptr;
  }
  while (*p >= '0' && *p <= '9') ++p;
  if (*p) return nullptr;
  *len = (size_t)(p - s);
  return s;
}

// Formats the argument list (the first argument is the format) into out.
static void format_into(TextBuf &out, Cell *args, const char *fname) {
  Cell *list = args;
  // Evaluates the next argument only when a conversion asks for it, from left to right. Arguments
  // beyond those the format uses are not evaluated at all. Returns NULL when the list is used up.
  auto next_arg = [&]() -> Cell * {
    if (!list) return nullptr;
    Cell *e = (is_node(list) && list->kind == LIST) ? list->left : list;
    list = (is_node(list) && list->kind == LIST) ? list->right : nullptr;
    return arg_value(e);
  };
  const unsigned char *cls = pf_class();
  Cell *fv = next_arg();
  if (!fv) fatal("3936##wrong number of arguments to function \"%S\"", fname ? fname : "printf");
  char *fs = cell_string(fv);
  size_t flen = cell_strlen(fv, fs);
  // the arguments' evaluation may change the value the format came from
  // (a constant of the program text stays as it is)
  char fmtlocal[256];
  char *fmt = fs;
  // The format is used in place only when it is a constant standing directly as the first
  // argument. A constant cell that came out of an expression is a different cell from that node,
  // and is copied.
  if (fv->kind != CONST || fv != ((is_node(args) && args->kind == LIST) ? args->left : args)) {
    // Formats of up to 255 bytes fit the local array with their NUL; a longer one is allocated and
    // freed at the end.
    fmt = flen < sizeof fmtlocal ? fmtlocal : (char *)xalloc(flen + 1);
    memcpy(fmt, fs, flen);
    fmt[flen] = 0;
  }
  const char *p = fmt, *end = fmt + flen;
  while (p < end) {
    // memchr rather than strchr, because the format is bounded by its length and may hold NUL
    // bytes.
    const char *pc = (const char *)memchr(p, '%', (size_t)(end - p));
    if (!pc) {
      out.put(p, (size_t)(end - p));
      break;
    }
    if (pc > p) out.put(p, (size_t)(pc - p));
    // Everything up to the first conversion letter belongs to the conversion: in "%-5.2f" q stops
    // at 'f' and rawlen is 6. An 'l' or 'h' is no letter in the table, so "%ld" is read as "%d".
    const char *q = pc + 1;
    while (q < end && !(cls[(unsigned char)*q] & PF_LETTER)) ++q;
    if (q >= end) {
      out.put(pc, (size_t)(end - pc));  // ends inside a conversion
      break;
    }
    char letter = *q;
    size_t rawlen = (size_t)(q + 1 - pc);
    p = q + 1;
    if (letter == '%') {
      out.put("%", 1);
      continue;
    }
    // These are copied out as plain text and take no argument. In particular %n never reaches
    // snprintf, where it would store through a pointer.
    if (letter == 'n' || letter == 'p' || rawlen > 40) {
      out.put(pc, rawlen);
      continue;
    }
    // flags, width and precision; anything else between is dropped
    char flags[8];
    int nflags = 0;
    long width = -1, prec = -1;
    int in_prec = 0;
    for (const char *r = pc + 1; r < q; ++r) {
      char c = *r;
      // A flag counts only before the width: in "%05d" the 0 is a flag and 5 the width, while in
      // "%10d" the width is already 1 when the 0 comes, so the 0 is a digit.
      if (!in_prec && width < 0 && (cls[(unsigned char)c] & PF_FLAG)) {
        // There are five different flags and a repeated one is dropped, so flags with its NUL fits
        // in 8 bytes.
        if (nflags < 5 && !memchr(flags, c, (size_t)nflags)) flags[nflags++] = c;
      } else if (c == '.') {
        in_prec = 1;
        // A point without digits means precision 0, unlike no point at all, which leaves -1.
        prec = 0;
      } else if (c == '*') {
        Cell *a = next_arg();
        if (!a) fatal("49##insufficient arguments to printf or sprintf");
        long v = cell_int(a);
        // As in C, a negative precision taken from an argument counts as none given.
        if (in_prec) prec = v < 0 ? -1 : v;
        else if (v < 0) {
          // As in C, a negative width means left alignment in its absolute value: -8 gives '-' and
          // 8. LONG_MIN has no positive counterpart in a long, hence LONG_MAX.
          if (nflags < 5 && !memchr(flags, '-', (size_t)nflags)) flags[nflags++] = '-';
          width = v == LONG_MIN ? LONG_MAX : -v;
        } else width = v;
      } else if (c >= '0' && c <= '9') {
        long *t = in_prec ? &prec : &width;
        // The -1 for "not given" has to become 0 before the first digit is added.
        if (*t < 0) *t = 0;
        // Stops the number from overflowing: nine significant digits are kept exactly, and a tenth
        // makes it LONG_MAX.
        if (*t < 100000000) *t = *t * 10 + (c - '0');
        else *t = LONG_MAX;
      }
    }
    flags[nflags] = 0;
    // The capital forms become the small ones: to the C library %S and %C would mean wide
    // characters, and integers are passed as long in any case.
    if (letter == 'C') letter = 'c';
    if (letter == 'S') letter = 's';
    if (letter == 'D') letter = 'd';
    if (letter == 'O') letter = 'o';
    if (letter == 'U') letter = 'u';
    // Taken after any '*' arguments, the order C uses as well.
    Cell *a = next_arg();
    if (!a) fatal("49##insufficient arguments to printf or sprintf");
    // %s and %d with at most '-' and a width: the text is put directly,
    // as the library would give it
    if (prec < 0 && (nflags == 0 || (nflags == 1 && flags[0] == '-')) &&
        (letter == 's' || letter == 'd' || letter == 'i')) {
      const char *t = nullptr;
      size_t tl = 0;
      if (letter == 's') {
        t = cell_string(a);
        // strlen, not the cell's length: the library's %s would also stop at the first NUL.
        tl = strlen(t);
      } else if ((a->flags & (FSTR | FSTRINT | FINT | FREAL)) == (FSTR | FSTRINT) &&
                 (const char *)(t = canonical_int(a->str, &tl)) != nullptr) {
        // an integer text as %d would write it: the text itself
      } else if (!(a->flags & (FREAL | FSTRREAL))) {
        t = int_to_string(cell_int(a));
      } else {
        // A real is handled here only if its truncated value fits 32 bits; -2147483648.9 still
        // does, as it truncates to -2147483648. For larger values t stays NULL and the general
        // path below formats them.
        double x = cell_real(a);
        if (x != x || (x < 2147483648.0 && x > -2147483649.0)) t = int_to_string(cell_int(a));
      }
      if (t) {
        // The number cases leave tl at 0. An empty string also comes here and gets 0 again.
        if (!tl) tl = strlen(t);
        // Padding is added only when the width exceeds the text: "ab" in width 5 gets 3 blanks, in
        // width 1 none.
        size_t pad = width > 0 && (size_t)width > tl ? (size_t)width - tl : 0;
        char *at = out.room(tl + pad);
        if (nflags) {
          memcpy(at, t, tl);
          if (pad) memset(at + tl, ' ', pad);
        } else {
          if (pad) memset(at, ' ', pad);
          memcpy(at + pad, t, tl);
        }
        out.n += tl + pad;
        continue;
      }
    }
    // Large enough at the worst: '%', 5 flags, 19 digits of width, a point, 19 digits of
    // precision, 'l', the letter and the NUL make 48 bytes.
    char conv[64];
    char *cp = conv;
    *cp++ = '%';
    for (int i = 0; i < nflags; ++i) *cp++ = flags[i];
    if (width >= 0) cp = put_decimal(cp, width);
    size_t w = width > 0 ? (size_t)width : 0;
    size_t pr = prec > 0 ? (size_t)prec : 0;
    size_t room;
    int n = 0;
    char *at;
    switch (letter) {
      case 'd':
      case 'i':
      case 'o':
      case 'u':
      case 'x':
      case 'X': {
        // The real value is looked at first, because a number beyond 32 bits is to be printed in
        // full rather than through cell_int: 3e9 with %d gives 3000000000.
        int realv = (a->flags & (FREAL | FSTRREAL)) != 0;
        double x = realv ? cell_real(a) : 0;
        if (realv && (letter == 'd' || letter == 'i') && x == x &&
            (x >= 2147483648.0 || x <= -2147483649.0)) {
          // outside 32 bits: the truncated value, same flags and width
          strcpy(cp, ".0f");
          // The largest double has 309 digits before the point, so 330 holds any of them with a
          // sign.
          room = (w > 330 ? w : 330) + 2;
          n = snprintf(at = out.room(room), room, conv, trunc_real(x));
          break;
        }
        if (prec >= 0) *cp++ = '.', cp = put_decimal(cp, prec);
        *cp++ = 'l';
        *cp++ = letter;
        *cp = 0;
        // The digits are padded to the precision at most; the 40 extra bytes cover a long in octal
        // with its sign or prefix.
        room = (w > pr ? w : pr) + 40;
        n = snprintf(at = out.room(room), room, conv, cell_int(a));
        break;
      }
      case 'e':
      case 'E':
      case 'f':
      case 'g':
      case 'G': {
        if (prec >= 0) *cp++ = '.', cp = put_decimal(cp, prec);
        *cp++ = letter;
        *cp = 0;
        double x = cell_real(a);
        // %f writes all digits before the point, up to 309, while the e and g forms need only a
        // few bytes beyond the precision. For "%.2f" room is 2 + 330 + 2 = 334.
        size_t mag = letter == 'f' ? 330 : 40;
        room = (w > pr + mag ? w : pr + mag) + 2;
        n = snprintf(at = out.room(room), room, conv, x);
        break;
      }
      case 'c': {
        *cp++ = 'c';
        *cp = 0;
        int ch;
        // A number gives the character with that code, taken modulo 256: both 65 and 321 give 'A'.
        // A string gives its first byte, and an empty one gives a NUL, which is counted and
        // written too.
        if (a->flags & FNUMERIC) ch = (int)(cell_int(a) & 255);
        else {
          char *s = cell_string(a);
          ch = (unsigned char)s[0];
        }
        room = (w > 1 ? w : 1) + 2;
        n = snprintf(at = out.room(room), room, conv, ch);
        break;
      }
      default: {
        if (prec >= 0) *cp++ = '.', cp = put_decimal(cp, prec);
        *cp++ = 's';
        *cp = 0;
        char *s = cell_string(a);
        size_t sl = cell_strlen(a, s);
        // The precision cuts the text, so no more room than that is needed.
        if (prec >= 0 && sl > pr) sl = pr;
        room = (w > sl ? w : sl) + 2;
        // the text may hold NUL bytes only through its length
        n = snprintf(at = out.room(room), room, conv, s);
        break;
      }
    }
    // snprintf returns the length it wanted, which may exceed what it wrote; then only room - 1
    // bytes count. A negative result adds nothing.
    if (n > 0) out.n += (size_t)n < room ? (size_t)n : room - 1;
  }
  if (fmt != fmtlocal && fmt != fs) free(fmt);
}

// Formats the argument list: the first argument is the format. Writes to fp,
// or returns an allocated string when fp is NULL.
char *format_printf(Cell *args, FILE *fp, size_t *outlen, const char *fname) {
  char local[1024];
  // Short results stay in the local array. When the text outgrows it, out.buf points elsewhere,
  // and that is how the end of the function knows it has something to free.
  TextBuf out{local, 0, sizeof local, local};
  // Saved because a function called in the arguments may run printf itself. Restoring the values
  // afterwards makes the outer printf's text the pending one again.
  TextBuf *saved_out = pending_out;
  FILE *saved_fp = pending_fp;
  // For a string result the pending text stays that of an enclosing printf, if there is one.
  if (fp) {
    pending_out = &out;
    pending_fp = fp;
  }
  format_into(out, args, fname);
  pending_out = saved_out;
  pending_fp = saved_fp;
  *outlen = out.n;
  char *result = nullptr;
  if (fp) fwrite(out.buf, 1, out.n, fp);
  else result = xstrndup(out.buf, out.n);
  if (out.buf != local) free(out.buf);
  return result;
}

// ---- getline

Cell *do_getline(Cell *node) {
  Cell *var = node->left;
  Cell *src = node->right;
  // Once END is running, the main input yields nothing more and counts as at its end.
  if (!src && phase == END) return new_int_const(0);
  FILE *fp;
  if (!src) {
    if (!main_input) main_input = next_input_file();
    fp = main_input;
    if (!fp) return new_int_const(0);
  } else {
    fp = openfile(src, 0, 0);
    // The open was asked not to report, so the program itself can test for -1.
    if (!fp) return new_int_const(-1);
  }
  int rc;
  if (var) {
    // One buffer is allocated at the first use and kept for all later calls.
    static char *buf;
    if (!buf) buf = (char *)xalloc(RECSIZE + 1);
    size_t len = 0;
    // A null stream stands for the main input.
    rc = get_record(buf, &len, src ? fp : nullptr, 0);
    // At end of input or on an error the variable keeps its old value.
    if (rc == 1) {
      Cell *v = new_string_const(buf, FALLOC, len);
      Cell *t = var->kind == PARAM ? var->link : var;
      if (!is_node(t) && t->kind == NAME) set_string(t, buf, FALLOC, len);
      else assign_lvalue(var, v);
    }
  } else {
    size_t len = 0;
    rc = get_record(nullptr, &len, src ? fp : nullptr, 1);
  }
  return new_int_const(rc);
}

// ---- built-in functions

static int count_args(Cell *args, Cell **v, int max) {
  int n = 0;
  for (Cell *l = args; l; l = (is_node(l) && l->kind == LIST) ? l->right : nullptr) {
    Cell *e = (is_node(l) && l->kind == LIST) ? l->left : l;
    // Expressions beyond max are counted but not stored, so v is not overrun and get_args still
    // sees that there are too many.
    if (n < max) v[n] = e;
    ++n;
  }
  return n;
}

// Puts the unevaluated argument expressions into v and ends the program if their number is outside
// min to max. Callers evaluate them afterwards, in the order they need.
static Cell **get_args(Cell *args, Cell *node, int min, int max, Cell **v, int *n) {
  *n = count_args(args, v, max);
  if (*n < min || *n > max)
    fatal("3936##wrong number of arguments to function \"%S\"", node->left->name);
  return v;
}

// With zero_ok set a call without an argument works on $0; sin and cos pass 0 and therefore need
// one.
static double math_arg(Cell *args, Cell *node, int zero_ok) {
  Cell *v[1];
  int n;
  get_args(args, node, zero_ok ? 0 : 1, 1, v, &n);
  return n ? cell_real(arg_value(v[0])) : cell_real(get_field(0));
}

static Cell *b_exp(Cell *a, Cell *n) { return new_real_const(exp(math_arg(a, n, 1))); }
static Cell *b_log(Cell *a, Cell *n) { return new_real_const(log(math_arg(a, n, 1))); }
static Cell *b_sqrt(Cell *a, Cell *n) { return new_real_const(sqrt(math_arg(a, n, 1))); }
static Cell *b_sin(Cell *a, Cell *n) { return new_real_const(sin(math_arg(a, n, 0))); }
static Cell *b_cos(Cell *a, Cell *n) { return new_real_const(cos(math_arg(a, n, 0))); }

static Cell *b_int(Cell *args, Cell *node) {
  Cell *v[1];
  int n;
  get_args(args, node, 0, 1, v, &n);
  Cell *x = n ? arg_value(v[0]) : get_field(0);
  if (x->flags & FINT) return new_int_const(x->ival);
  int real = (x->flags & (FREAL | FSTRREAL)) != 0;
  if (!real && (x->flags & FSTR) && !(x->flags & FSTRINT)) {
    // a plain string counts by its prefix; a long one may be real
    real = (classify_text(x->str) & FSTRREAL) != 0;
  }
  if (real) {
    // int(-3.7) gives -3. NaN becomes 0, and a result outside 32 bits stays real, so 1e10 does not
    // wrap.
    double d = trunc_real(cell_real(x));
    if (d != d) return new_int_const(0);
    if (d >= -2147483648.0 && d <= 2147483647.0) return new_int_const((long)d);
    return new_real_const(d);
  }
  return new_int_const(cell_int(x));
}

static Cell *b_atan2(Cell *args, Cell *node) {
  Cell *v[2];
  int n;
  get_args(args, node, 2, 2, v, &n);
  // Separate statements fix the order of evaluation; as arguments of one call it would be up to
  // the compiler.
  double y = cell_real(arg_value(v[0]));
  double x = cell_real(arg_value(v[1]));
  return new_real_const(atan2(y, x));
}

// Starts at 0, which is therefore what the first srand returns.
static unsigned long last_seed;

static Cell *b_rand(Cell *args, Cell *node) {
  Cell *v[1];
  int n;
  get_args(args, node, 0, 0, v, &n);
  // Takes the low 15 bits, so the result is at least 0 and at most 32767/32768, below 1.
  return new_real_const((double)(rand() & 0x7FFF) / 32768.0);
}

static Cell *b_srand(Cell *args, Cell *node) {
  Cell *v[1];
  int n;
  get_args(args, node, 0, 1, v, &n);
  unsigned long prev = last_seed;
  // Without an argument the current time in seconds is the seed, so two such calls within one
  // second start the same sequence.
  unsigned long seed = n ? (unsigned long)cell_int(arg_value(v[0])) : (unsigned long)time(nullptr);
  srand((unsigned)seed);
  last_seed = seed;
  return new_int_const((long)prev);
}

static Cell *b_index(Cell *args, Cell *node) {
  Cell *v[2];
  int n;
  get_args(args, node, 2, 2, v, &n);
  Cell *a = arg_value(v[0]);
  Cell *b = arg_value(v[1]);
  // The texts are taken only after both arguments are evaluated, since evaluating the second could
  // change the first one's value.
  char *s = cell_string(a);
  size_t sl = cell_strlen(a, s);
  char *t = cell_string(b);
  size_t tl = cell_strlen(b, t);
  // An empty search text is found at 1, even in an empty string.
  if (tl == 0) return new_int_const(1);
  // Written as i + tl <= sl because sl - tl would wrap around when the search text is the longer
  // one. For "nan" in "banana" the match is at i = 2 and the result 3.
  for (size_t i = 0; i + tl <= sl; ++i)
    if (s[i] == t[0] && memcmp(s + i, t, tl) == 0) return new_int_const((long)i + 1);
  return new_int_const(0);
}

static Cell *b_length(Cell *args, Cell *node) {
  Cell *v[1];
  int n;
  get_args(args, node, 0, 1, v, &n);
  // The record's length is known already, so $0 need not be fetched.
  if (!n) return new_int_const((long)record_len);
  Cell *a = arg_value(v[0]);
  char *s = cell_string(a);
  return new_int_const((long)cell_strlen(a, s));
}

static Cell *b_substr(Cell *args, Cell *node) {
  Cell *v[3];
  int n;
  get_args(args, node, 2, 3, v, &n);
  Cell *sv = arg_value(v[0]);
  long m = cell_int(arg_value(v[1]));
  // No third argument means the rest of the string; LONG_MAX is cut down to what is there.
  long cnt = n == 3 ? cell_int(arg_value(v[2])) : LONG_MAX;
  char *s = cell_string(sv);
  size_t len = cell_strlen(sv, s);
  long start = m - 1;
  if (m == LONG_MIN) start = LONG_MIN;
  // A start before the string moves to its first byte without shortening the count:
  // substr("hello", 0, 2) gives "he".
  if (start < 0) start = 0;
  if (cnt < 0) cnt = 0;
  // A start beyond the end gives an empty string. In the plain case substr("hello", 2, 3) has
  // start 1 and 4 bytes left, cut to 3: "ell".
  if ((size_t)start > len) start = (long)len;
  size_t k = len - (size_t)start;
  if ((unsigned long)cnt < k) k = (size_t)cnt;
  return new_string_const(s + start, FALLOC, k);
}

static Cell *b_ord(Cell *args, Cell *node) {
  Cell *v[1];
  int n;
  get_args(args, node, 1, 1, v, &n);
  char *s = cell_string(arg_value(v[0]));
  // The cast keeps bytes above 127 positive. An empty string gives 0, the value of its NUL.
  return new_int_const((unsigned char)s[0]);
}

static Cell *caseconv(Cell *args, Cell *node, int upper) {
  Cell *v[1];
  int n;
  get_args(args, node, 0, 1, v, &n);
  Cell *a = n ? arg_value(v[0]) : get_field(0);
  char *s = cell_string(a);
  size_t len = cell_strlen(a, s);
  char *r = (char *)xalloc(len + 1);
  for (size_t i = 0; i < len; ++i) {
    // toupper and tolower are defined only for values of unsigned char and EOF, so a negative char
    // must not reach them.
    int c = (unsigned char)s[i];
    r[i] = (char)(upper ? toupper(c) : tolower(c));
  }
  r[len] = 0;
  // FTAKE hands r over to the new cell, which is why it is not freed here.
  return new_string_const(r, FTAKE, len);
}
static Cell *b_toupper(Cell *a, Cell *n) { return caseconv(a, n, 1); }
static Cell *b_tolower(Cell *a, Cell *n) { return caseconv(a, n, 0); }

// sprintf's result is made in a buffer kept from call to call, which the
// result's temporary points into (the variable it is assigned to copies it
// into its own string): no allocation per call. A sprintf in the arguments
// of another makes its result apart, and before the buffer is written
// again, temporaries still pointing into it get copies of their own.
static TextBuf sprintf_out{nullptr, 0, 0, nullptr};
// Set while the arguments of a sprintf are being formatted, so that a nested call does not write
// into the shared buffer half way through.
static int sprintf_busy;

static Cell *b_sprintf(Cell *args, Cell *node) {
  size_t n;
  if (sprintf_busy) {
    char *s = format_printf(args, nullptr, &n, node->left->name);
    return new_string_const(s, FTAKE, n);
  }
  if (sprintf_out.buf) detach_range(sprintf_out.buf, sprintf_out.buf + sprintf_out.cap);
  sprintf_busy = 1;
  sprintf_out.n = 0;
  format_into(sprintf_out, args, node->left->name);
  sprintf_busy = 0;
  // Makes sure there is space for the NUL, which n does not count. This may move the buffer, so
  // sprintf_out.buf is read only afterwards.
  char *s = sprintf_out.room(0);
  s[0] = 0;
  Cell *c = new_string_const(sprintf_out.buf, 0, sprintf_out.n);
  c->flags |= FBUFREF;
  return c;
}

static Cell *b_system(Cell *args, Cell *node) {
  Cell *v[1];
  int n;
  get_args(args, node, 1, 1, v, &n);
  Cell *a = arg_value(v[0]);
  char *cmd = xstrdup(cell_string(a));
  // Without this, text printed before the call could appear after the command's own output.
  flush_all_output();
  int st = system(cmd);
  free(cmd);
  if (st == -1) return new_int_const(-1);
  // A command ended by a signal gives 256 plus the signal number, 265 for signal 9. A normal exit
  // has its code in the next byte: status 0x300 gives 3.
  if (st & 0xFF) return new_int_const(256 + (st & 0x7F));
  return new_int_const((st >> 8) & 0xFF);
}

static Cell *b_close(Cell *args, Cell *node) {
  Cell *v[1];
  int n;
  get_args(args, node, 1, 1, v, &n);
  Cell *a = arg_value(v[0]);
  char *s = cell_string(a);
  size_t len = cell_strlen(a, s);
  // Closes the first slot with that name, whatever its kind, and returns 0; a name that is not
  // open gives 1.
  for (int i = 0; i < nstreams; ++i) {
    Stream *st = &streams[i];
    if (st->kind && strlen(st->name) == len && memcmp(st->name, s, len) == 0) {
      close_stream(st);
      return new_int_const(0);
    }
  }
  return new_int_const(1);
}

// The splitter for split's third argument, chosen as an FS value would be.
static regex_t *split_regex(Cell *fsarg, int *mode, int *ch) {
  // Sets mode to 2 for a regular expression, to 0 for a single blank and to 1 for any other single
  // byte, which goes into ch. An empty separator is mode 1 with ch -1. b_split keeps mode -1 when
  // there is no third argument.
  if (is_node(fsarg) && fsarg->kind == REGEX) {
    *mode = 2;
    return fsarg->re;
  }
  Cell *v = arg_value(fsarg);
  char *s = cell_string(v);
  size_t n = cell_strlen(v, s);
  if (n >= 2) {
    *mode = 2;
    return dynamic_regex(v, nullptr);
  }
  if (n == 1 && s[0] == ' ') {
    *mode = 0;
    return nullptr;
  }
  *mode = 1;
  *ch = n ? (unsigned char)s[0] : -1;
  return nullptr;
}

// Carries the target array through split_text_mode's untyped ctx pointer to store_split.
struct SplitCtx {
  Cell *array;
};

// Receives one piece with its number and stores it under the number's decimal text as subscript.
static int store_split(int n, const char *s, size_t len, void *ctx) {
  Cell *a = ((SplitCtx *)ctx)->array;
  char *k = int_to_string(n);
  Cell *e = element_named(a, k, strlen(k), 1);
  set_string(e, s, FALLOC | FCHECKNUM, len);
  return 0;
}

static Cell *b_split(Cell *args, Cell *node) {
  Cell *v[3];
  int n;
  get_args(args, node, 2, 3, v, &n);
  Cell *sv = arg_value(v[0]);
  char *s = cell_string(sv);
  size_t len = cell_strlen(sv, s);
  // Copied because the string may be an element of the very array that is emptied below, as in
  // split(a[1], a).
  char *text = xstrndup(s, len);
  Cell *arr = v[1];
  if (is_node(arr)) fatal("70##second parameter to \"split\" must be an array");
  Cell *t = arr->kind == PARAM ? arr->link : arr;
  // Besides an array, a variable that has no value yet is accepted. It is known by its pointer to
  // uninit_text, so a variable holding some other empty string does not qualify.
  if (!(t->kind == ARRAY || (t->kind == NAME && (t->flags & FSTR) && t->str == uninit_text)))
    fatal("70##second parameter to \"split\" must be an array");
  Cell *a = resolve_array(arr, 0);
  int mode = -1, ch = 0;
  regex_t *re = nullptr;
  // The separator is worked out before delete_array, since it may itself be an element of that
  // array.
  if (n == 3) re = split_regex(v[2], &mode, &ch);
  delete_array(a);
  SplitCtx ctx{a};
  int count = split_text_mode(text, len, mode, ch, re, store_split, &ctx);
  free(text);
  return new_int_const(count);
}

// A literal brings its compiled expression and its source for messages; any other value is
// compiled from its text, and *src is then empty.
static regex_t *regex_arg(Cell *e, const char **src) {
  if (is_node(e) && e->kind == REGEX) {
    *src = e->src;
    return e->re;
  }
  Cell *v = arg_value(e);
  *src = "";
  return dynamic_regex(v, nullptr);
}

static Cell *substitute(Cell *args, Cell *node, int global) {
  Cell *v[3];
  int n;
  get_args(args, node, 2, 3, v, &n);
  const char *src;
  regex_t *re = regex_arg(v[0], &src);
  Cell *rv = arg_value(v[1]);
  // the target's evaluation may change the replacement's value
  char *rs = cell_string(rv);
  size_t rl = cell_strlen(rv, rs);
  char replbuf[256];
  char *repl = rl < sizeof replbuf ? replbuf : (char *)xalloc(rl + 1);
  // The NUL is copied too, because m_regsub gets no length for the replacement.
  memcpy(repl, rs, rl + 1);
  Cell *target = n == 3 ? v[2] : node_field0;
  Cell *tt = target->kind == PARAM ? target->link : target;
  if (!(tt->kind == NAME || (is_node(tt) && (tt->kind == FIELD || tt->kind == INDEX))))
    fatal("58##lvalue required in assignment");
  // the target is evaluated once (its subscript or field number may have
  // side effects); its text is read in place, nothing runs meanwhile
  Place place = place_of(target);
  // $0 is read where it stands
  bool whole = !place.var && place.field == 0;
  Cell *cur = whole ? nullptr : place_value(place);
  if (cur && cur->kind == ARRAY) fatal("3930##array \"%S\" cannot be used as a scalar", cur->name);
  // A result up to a record's size is made in a buffer of our own (the value
  // is copied where it goes); only a longer one takes the growing heap buffer.
  static char fixed[RECSIZE + 2];
  const char *text = whole ? record : cell_string(cur);
  // Goes in as 0 for all matches or 1 for the first only, and comes back as the number of
  // replacements, the function's result.
  int which = global ? 0 : 1;
  int rc = m_regsub(re, repl, text, fixed, sizeof fixed, &which);
  Cell *nv = nullptr;
  if (rc == REG_ESPACE) {
    char *result = nullptr;
    // Set again because the first attempt may have changed it.
    which = global ? 0 : 1;
    rc = m_regsubst(re, repl, text, &result, 256, &which);
    if (rc == REG_ESPACE) {
      free(result);
      nomem();
    }
    nv = new_string_const(result, FTAKE, rc == 0 || rc == 1 ? strlen(result) : 0);
  } else if (!whole) {
    nv = new_string_const(fixed, 0, strlen(fixed));
  }
  if (repl != replbuf) free(repl);
  // Only 0 (replaced) and 1 (no match) are results; other codes end the program, before the target
  // has been changed.
  if (rc != 0 && rc != 1) fatal("69##regular expression error");
  // The field's value read above is not used again: it need not be kept
  // (copied) when the record changes.
  if (cur && (cur->flags & FBUFREF)) {
    cur->str = uninit_text;
    cur->len = 0;
    cur->flags = FSTR;
  }
  if (nv) place_store(place, nv);
  else set_record(fixed, strlen(fixed));  // $0 takes the text from the buffer itself
  return new_int_const(rc == 0 ? which : 0);
}
static Cell *b_sub(Cell *a, Cell *n) { return substitute(a, n, 0); }
static Cell *b_gsub(Cell *a, Cell *n) { return substitute(a, n, 1); }

// RSTART and RLENGTH are plain variables: a function or an array of that
// name is not overwritten.
static void set_match_var(const char *name, long v) {
  Cell *c = lookup_symbol(name, 0);
  if (c->kind == FUNC) fatal("3933##cannot assign to function \"%S\"", c->name);
  if (c->kind == ARRAY) fatal("3930##array \"%S\" cannot be used as a scalar", c->name);
  assign_cell(c, new_int_const(v));
}

static Cell *b_match(Cell *args, Cell *node) {
  Cell *v[2];
  int n;
  get_args(args, node, 2, 2, v, &n);
  Cell *sv = arg_value(v[0]);
  // Copied because evaluating the expression argument may change the value this text belongs to.
  char *s = xstrdup(cell_string(sv));
  const char *src;
  regex_t *re = regex_arg(v[1], &src);
  regmatch_t m[10];
  int rc = regexec(re, s, 10, m, 0);
  free(s);
  // 0 is a match and 1 is REG_NOMATCH; larger codes are errors that regerror puts into words.
  if (rc > 1) {
    char buf[256];
    regerror(rc, re, buf, sizeof buf);
    fatal("/%S/: %s", src, buf);
  }
  // Without a match RSTART is 0 and RLENGTH -1, so an empty match, whose length is 0, can be told
  // from none.
  long start = 0, length = -1;
  if (rc == 0) {
    // Offsets count from 0, positions from 1: /ob+/ in "foobar" matches bytes 2 to 4, giving
    // RSTART 3 and RLENGTH 2.
    start = m[0].rm_so + 1;
    length = m[0].rm_eo - m[0].rm_so;
  }
  set_match_var("RLENGTH", length);
  set_match_var("RSTART", start);
  return new_int_const(start);
}

// asort: the comparator is a user function called with the array and the
// two subscripts.
struct SortCtx {
  Cell *call;
  Cell *k1, *k2;
};
// qsort passes no context to the comparator, hence this global. b_asort saves and restores it, so
// a comparator may call asort itself.
static SortCtx *sort_ctx;

static int sort_compare(const void *x, const void *y) {
  Cell *a = *(Cell *const *)x, *b = *(Cell *const *)y;
  size_t la, lb;
  const char *ka = element_subscript(a, &la), *kb = element_subscript(b, &lb);
  SortCtx *c = sort_ctx;
  // The same two cells are the arguments of every comparison; only their text changes.
  set_string(c->k1, ka, FALLOC, la);
  set_string(c->k2, kb, FALLOC, lb);
  size_t m = temp_mark();
  Cell *r = call_function(c->call);
  // Read before the release below, as r may be one of the temporaries. Releasing them after each
  // call keeps them from piling up during a long sort.
  long v = cell_int(r);
  release_temporaries(m);
  sort_ctx = c;
  // Only the sign is passed on: a long cut down to int could lose it.
  return v < 0 ? -1 : v > 0 ? 1 : 0;
}

static Cell *b_asort(Cell *args, Cell *node) {
  Cell *v[2];
  int n;
  get_args(args, node, 2, 2, v, &n);
  Cell *arr = v[0];
  Cell *t = (!is_node(arr) && arr->kind == PARAM) ? arr->link : arr;
  // Unlike split, asort does not accept a variable without a value.
  if (is_node(t) || t->kind != ARRAY)
    fatal("3937##%S function requires an array", node->left->name);
  Cell *a = resolve_array(arr, 0);
  Cell *fv = arg_value(v[1]);
  char *fname = cell_string(fv);
  Cell *f = lookup_symbol(fname, 1);
  // The name must belong to a function that has a body; one that is only mentioned is refused.
  if (!f || f->kind != FUNC || !f->body)
    fatal("3938##%S: %S is not a function\n", node->left->name, fname);
  size_t count = 0;
  for (Cell *e = a->right; e; e = e->right) ++count;
  // Nothing to order, so the user function is not called.
  if (count < 2) return uninit;
  Cell **vec = (Cell **)xalloc(count * sizeof(Cell *));
  size_t i = 0;
  for (Cell *e = a->right; e; e = e->right) {
    vec[i++] = e;
    e->flags |= FRANGE;  // marks the cells being sorted
  }
  int was = running;
  running = 0;
  SortCtx ctx;
  // These two must outlive the release of temporaries after each comparison; they are freed by
  // hand once the sort is done.
  ctx.k1 = new_string_const("", FALLOC, 0);
  ctx.k2 = new_string_const("", FALLOC, 0);
  running = was;
  // the call f(a, k1, k2), made for this call of asort
  Cell nodes[3];
  auto mk = [&](int i, int kind, Cell *l, Cell *r) {
    nodes[i].kind = (uint16_t)kind;
    nodes[i].flags = FNONTOK;
    nodes[i].left = l;
    nodes[i].right = r;
    nodes[i].line = node->line;
    return &nodes[i];
  };
  // The nodes live on the stack, which is enough because the call is used only while qsort runs.
  ctx.call = mk(0, CALL, f, mk(1, LIST, a, mk(2, LIST, ctx.k1, ctx.k2)));
  SortCtx *saved = sort_ctx;
  sort_ctx = &ctx;
  qsort(vec, count, sizeof(Cell *), sort_compare);
  sort_ctx = saved;
  // Relink: elements added meanwhile stay in front; deleted ones are gone.
  Cell *head = nullptr, *tail = nullptr;
  auto append = [&](Cell *e) {
    e->left = tail;
    e->right = nullptr;
    if (tail) tail->right = e;
    else head = e;
    tail = e;
  };
  Cell *e = a->right;
  while (e) {
    // Read first, because append overwrites e->right.
    Cell *nx = e->right;
    if (!(e->flags & FRANGE)) append(e);
    e = nx;
  }
  for (i = 0; i < count; ++i) {
    Cell *c = vec[i];
    // Both marks are needed: a cell that left the array during the sort is not linked in again.
    if ((c->flags & FRANGE) && (c->flags & FINARRAY)) {
      c->flags &= ~FRANGE;
      append(c);
    }
  }
  a->right = head;
  free(vec);
  free_cell(ctx.k1);
  free_cell(ctx.k2);
  return uninit;
}

// Functions are found by their position, so entries must not be reordered. Position 1 has no
// function and must not be called through.
builtin_fn builtin_table[24] = {b_exp,    nullptr,   b_index,   b_int,    b_length, b_log,
                                b_split,  b_sprintf, b_sqrt,    b_substr, b_rand,   b_srand,
                                b_sin,    b_cos,     b_atan2,   b_sub,    b_gsub,   b_match,
                                b_system, b_ord,     b_toupper, b_tolower, b_asort, b_close};

// Math errors of the program's functions are reported here; the function's
// own value is used.
extern "C" int matherr(struct exception *e) {
  static const char *const types[] = {
      "74##Unknown FP error", "75##Domain",  "76##Singularity", "77##Overflow",
      "78##Underflow",        "79##Total loss of precision", "80##Partial loss of precision"};
  int t = e->type;
  // The names follow the order of the library's type codes, 1 for a domain error to 6 for partial
  // loss; any other value uses the first entry.
  if (t < 0 || t > 6) t = 0;
  fprintf(stderr, "oxl: %s", m_strmsg(types[t]));
  fprintf(stderr, m_strmsg("81## error in function %s(%g) at NR=%lu\n"), e->name, e->arg1,
          (unsigned long)cell_int(v_NR));
  // Nonzero tells the math library that the error has been handled, so it prints no message of its
  // own.
  return 1;
}
