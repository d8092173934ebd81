// rp6, the macro processor: what the engine, the built-ins and eval share.
#ifndef RP6_H
#define RP6_H
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include "pool.h"

namespace rp6 {

// Short copies as plain loops: the runtime's memcpy is a string instruction
// whose start-up cost outweighs the few bytes most of rp6's copies move.
inline void copy(void *d, const void *s, size_t n) {
  if (n > 48) {
    memcpy(d, s, n);
    return;
  }
  char *p = (char *)d;
  const char *q = (const char *)s;
  while (n--) *p++ = *q++;
}

// Bytes to a stream, short runs through putc.
inline void put_bytes(const char *s, size_t n, FILE *fp) {
  if (n > 32) {
    fwrite(s, 1, n, fp);
    return;
  }
  while (n--) putc((unsigned char)*s++, fp);
}

struct call;
typedef void (*handler)(call *);

// A row of the built-in table.
struct builtin {
  const char *name;
  handler fn;
};
extern const builtin rp6_builtins[];

// The unit of macro text. A text chunk holds len bytes and a NUL; a chunk
// whose bi is set is one built-in element (printed as <name>).
struct chunk {
  chunk *next;
  const builtin *bi;
  call *owner;   // a queued built-in: the call whose arguments it receives
  int len;
  int cap;       // room for text
  char text[4];
};

// A chunk list: a value, an argument or pending input. Text between two
// built-in elements is always one chunk.
struct clist {
  chunk *head, *tail;
  chunk **tlink;   // the link that points at tail
};

struct defn {
  defn *next;   // the older definition beneath
  chunk *value; // null: empty text
};

struct macro {
  macro *link;
  uint16_t flags;   // bit 0: traced
  uint16_t hash;    // sum of the name's bytes
  defn *defs;       // top first; may be empty
  int busy;         // calls collecting arguments for it
  bool dead;        // deleted while busy: freed when the last call ends
  int len;
  char name[4];
};

// A macro invocation: $0 is the name, the arguments are chunk lists.
struct call {
  int pending;      // queued built-in elements of this call not yet run
  bool running;     // a built-in of this call is running
  int argc;         // $#
  int nargs;        // argument lists held (0 when foo() dropped its one)
  int cap;
  clist *args;
  int len;
  char *name;
};

// Allocation failure: fatal with "allocating <tag>".
[[noreturn]] void fatal_alloc(const char *tag);

// Reports: a counted warning, a fatal error, a fatal error with the system's
// error text. Messages are catalog messages.
void warn(const char *msg, ...);
[[noreturn]] void fatal(const char *msg, ...);
[[noreturn]] void fatal_sys(const char *msg, ...);
// Ends the run: diversion 0 selected, 1-9 written out, exit with status.
[[noreturn]] void finish(int status);

// Chunks and lists.
chunk *new_text(const char *s, int n, const char *tag);
chunk *new_builtin(const builtin *b, const char *tag);
void free_list(chunk *c);
chunk *copy_list(const chunk *c, const char *tag);  // coalesces text
int list_elements(const chunk *c);                  // a built-in counts 1

// The text of argument i (1-based) up to its first built-in element, and
// whether it holds one.
const chunk *arg(call *c, int i);
const char *arg_text(call *c, int i, int *len, bool *has_builtin);

// Queueing onto a new input level, read again by the scanner. q_begin
// pushes the level; q_end hands the accumulated text over.
void q_begin();
void q_end();
void q_char(int ch);
void q_text(const char *s, int n);
void q_num(long v, int mindigits);
void q_list(const chunk *c, call *owner);      // built-ins as references
void q_quoted(const chunk *c, call *owner);    // left quote, list, right quote
void q_ref(const builtin *b, call *owner);

// The macro table.
macro *lookup(const char *name, int len);
macro *lookup_create(const char *name, int len);
void delete_macro(macro *m);
void drop_defs(macro *m);
void push_def(macro *m, chunk *value);
void pop_def(macro *m);
bool valid_name(const char *s, int n);
macro *table_chain(int i);   // head of chain i (dumpdef)

// Delimiters (up to 5 bytes each).
struct delim {
  char s[6];
  int len;
};
extern delim lquote, rquote, cstart, cend;
void set_delim(delim &d, const char *s, int n);
void delims_changed();

// Output and diversions.
extern int curdiv;   // 0-9, 11 discarding
void select_div(int n);
void undivert(int n);
void flush_output();
extern FILE *curout;

// Input.
bool include_file(const char *name, int len);   // false: cannot be opened
void skip_line();                               // dnl

// Engine state the built-ins reach.
extern int trace_all;
extern int sysval;
extern int error_count;
void wrap_add(chunk *text);
void print_list(FILE *fp, const chunk *c);       // built-ins as <name>

// An element of a chunk list: a byte (0-255) or a built-in (256 + its row).
struct cursor {
  const chunk *c;
  int off;
  explicit cursor(const chunk *h) : c(h), off(0) { skip_empty(); }
  void skip_empty() {
    while (c && !c->bi && off >= c->len) {
      c = c->next;
      off = 0;
    }
  }
  bool done() const { return c == nullptr; }
  int get() const { return c->bi ? 256 + (int)(c->bi - rp6_builtins) : (unsigned char)c->text[off]; }
  void next() {
    if (c->bi) {
      c = c->next;
      off = 0;
    } else {
      ++off;
    }
    skip_empty();
  }
};

// eval: the result text of an expression.
void eval_builtin(call *c);

// Numbers.
long numeric_arg(call *c, int i, long dflt, bool *trailing = nullptr);

// Scratch buffers that grow.
struct buffer {
  char *p = nullptr;
  int len = 0, cap = 0;
  void reserve(int n);
  void put(char c) {
    if (len >= cap) reserve(len + 1);
    p[len++] = c;
  }
  void append(const char *s, int n);
};
}  // namespace rp6
#endif
