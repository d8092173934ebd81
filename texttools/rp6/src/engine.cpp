// rp6's engine: the macro table, the input stack, the scanner, macro calls
// and their expansion, output with diversions and sync lines, reports and
// the end of the run.
#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <zeb/msg.h>
#include <zeb/stdio.h>
#include "rp6.h"

namespace rp6 {

// ---------------------------------------------------------------- buffers

void buffer::reserve(int n) {
  if (n <= cap) return;
  // Capacity starts at 64 and doubles until it covers n: a request for 200 on an empty buffer goes
  // 64, 128, 256. The allocation is one byte larger than cap, so a terminator fits after a full
  // buffer.
  int ncap = cap ? cap : 64;
  while (ncap < n) {
    if (ncap > 0x3fffffff) fatal_alloc("macro value string");
    ncap *= 2;
  }
  char *q = (char *)realloc(p, (size_t)ncap + 1);
  if (!q) fatal_alloc("macro value string");
  p = q;
  cap = ncap;
}

void buffer::append(const char *s, int n) {
  if (n <= 0) return;
  // The limit is tested by subtraction, since len + n itself could overflow an int before it was
  // compared.
  if (len > 0x7ffffffe - n) fatal_alloc("macro value string");
  reserve(len + n);
  copy(p + len, s, (size_t)n);
  len += n;
}

// ---------------------------------------------------------------- input levels

namespace {
// The highest address there is, so "rp > counted" is false for a level that carries it and its
// newlines do not count as lines.
const unsigned char *const NOCOUNT = (const unsigned char *)~(uintptr_t)0;
constexpr int FILEBUF = 65536;

// One source on the input stack: either a file, read through buf, or queued text and built-in
// elements held as chunks. A level owns its chunks, buf and fname, and pop_level() frees them
// together.
struct level {
  level *below;
  const unsigned char *rp, *re;   // the run being read
  const unsigned char *counted;   // file levels: newlines before this were counted
  chunk *head, *tail;             // pending chunks; head holds the run when inrun
  bool inrun;
  bool file;
  bool ownfd;
  int fd;                         // the stream, -1 once it has ended
  unsigned char *buf;
  long line;
  char *fname;
  level *outer;                   // the file level this one was included from
};

// The bottom of the stack, which pop_level() refuses to remove. Its run is empty, so top can be
// read without a null test and reaching this level means the input is over.
level base_level = {nullptr, nullptr, nullptr, NOCOUNT, nullptr, nullptr, false, false, false, -1,
                    nullptr, 0, nullptr, nullptr};
level *top = &base_level;
level *curfile;        // the newest file level: line number and file name
level *qlevel;         // the level that queued text goes to
chunk *qc;             // queued text gathered before it goes to qlevel
// Tells a built-in element from the real end of input, as rd() returns -1 for both. Whoever gets
// -1 has to test this, and then run the element, requeue it or drop it with consume_ref() before
// reading on.
chunk *pending_bi;     // the built-in element whose end of input rd() reported

call empty_call;       // receives built-ins queued without a call

void free_chunk(chunk *c) { zfree(c); }

// The block holds cap bytes and one more, so text[len] = 0 fits even when the chunk is full. The
// text is not terminated here.
chunk *alloc_text(int cap, const char *tag) {
  if (cap < 0 || cap > 0x7ffffff0 - (int)sizeof(chunk)) fatal_alloc(tag);
  chunk *c = (chunk *)ralloc(offsetof(chunk, text) + (size_t)cap + 1, tag);
  c->next = nullptr;
  c->bi = nullptr;
  c->owner = nullptr;
  c->len = 0;
  c->cap = cap;
  return c;
}

// tlink is kept at the pointer that refers to the last chunk, which lets arg_grow() replace that
// chunk without walking the list.
void list_append(clist *l, chunk *c) {
  c->next = nullptr;
  if (l->tail) {
    l->tail->next = c;
    l->tlink = &l->tail->next;
  } else {
    l->head = c;
    l->tlink = &l->head;
  }
  l->tail = c;
}

void call_release(call *c);

// A queued built-in element leaves the input: its call has one fewer to run.
void consume_ref(chunk *h) {
  // The owner is taken before the chunk is freed. A call that is still running is left alone even
  // with nothing pending, because its handler still uses the arguments; whoever started the
  // handler releases it afterwards.
  call *c = h->owner;
  free_chunk(h);
  if (c && c != &empty_call && --c->pending == 0 && !c->running) call_release(c);
}

// Where the last file that was read to its end stopped: the place an input
// that ends inside quotes, a comment or an argument list is reported at.
buffer ended_name;
long ended_line;
bool have_ended;

void pop_level() {
  level *l = top;
  if (l == &base_level) return;
  // Queued text may no longer go to this level once it is freed; the next q_append() makes a new
  // one.
  if (l == qlevel) qlevel = nullptr;
  top = l->below;
  if (l->file) {
    if (l->fd >= 0 && l->ownfd) close(l->fd);
    curfile = l->outer;
    // The name is copied with its terminator before fname is freed, because report() prints
    // ended_name as a C string when no file is left on the stack.
    ended_name.len = 0;
    ended_name.append(l->fname, (int)strlen(l->fname) + 1);
    ended_line = l->line;
    have_ended = true;
    zfree(l->fname);
    zfree(l->buf);
  }
  // Unread built-in elements go through consume_ref(), so that the calls they belong to are
  // released too and not just the chunks.
  for (chunk *c = l->head; c;) {
    chunk *n = c->next;
    if (c->bi) consume_ref(c);
    else free_chunk(c);
    c = n;
  }
  zfree(l);
}

// A level whose last run is used up and which has no further chunk. File levels are excluded even
// after their stream has ended, since curfile may still point at them for the line number and
// name.
bool exhausted(const level *l) {
  return l != &base_level && !l->file && l->rp >= l->re &&
         (!l->head || (l->inrun && !l->head->next));
}

// A new level on top. A text level that is used up goes first, so that
// recursion through expansions does not pile up empty levels.
level *new_level() {
  while (exhausted(top)) pop_level();
  level *l = (level *)zalloc(sizeof(level), "input push-back");
  l->counted = NOCOUNT;
  l->fd = -1;
  l->below = top;
  top = l;
  return l;
}

bool qopen_now();

// A level pushed by the engine itself ends any queueing first.
level *push_level() {
  // Text queued so far is handed to its own level first. That level then lies below the new one
  // and is read after it; left open, the queue could go on adding to a buried level.
  if (qopen_now()) q_end();
  return new_level();
}

int rd_slow();

inline int rd() {
  level *l = top;
  if (l->rp < l->re) {
    int c = *l->rp++;
    // counted stays beyond a newline that was put back with unread(), so reading it a second time
    // does not advance the line number again.
    if (c == '\n' && l->rp > l->counted) {
      l->counted = l->rp;
      ++l->line;
    }
    return c;
  }
  return rd_slow();
}

// Reads on through the levels: a level's stream, then its pending chunks;
// a built-in element is reported as the end of input with pending_bi set.
int rd_slow() {
  // Text still being gathered becomes a level now, so that it is read before whatever lies deeper
  // in the stack.
  if (qopen_now()) q_end();
  for (;;) {
    level *l = top;
    // There are bytes in the run, so this call takes the quick path of rd() and comes straight
    // back, with the newline counting done there.
    if (l->rp < l->re) return rd();
    if (l == &base_level) return -1;
    if (l->file && l->fd >= 0) {
      if (!l->buf) l->buf = (unsigned char *)ralloc(FILEBUF, "input push-back");
      int n = read(l->fd, l->buf, FILEBUF);
      if (n > 0) {
        l->rp = l->buf;
        l->re = l->buf + n;
        // The same buffer is filled again, so the mark from the previous block would lie past the
        // new bytes and their newlines would go uncounted.
        l->counted = l->buf;
        continue;
      }
      // A failed read is reported and then handled like the end of the stream: the run goes on
      // with the next level, and the error count makes the final status 1.
      if (n < 0) {
        m_warn(m_strmsg("3##input file \"%s\""), l->fname);
        ++error_count;
      }
      if (l->ownfd) close(l->fd);
      // The level is not popped yet: the next turn of the loop looks at its pending chunks, which
      // may hold an element put back by requeue_bi(), and pops it after those.
      l->fd = -1;
      zfree(l->buf);
      l->buf = nullptr;
      l->rp = l->re = nullptr;
      continue;
    }
    // A finished chunk is freed on the read after its last byte, not together with it. Until then
    // unread() can still step back into its text.
    if (l->inrun) {
      chunk *h = l->head;
      l->head = h->next;
      if (!l->head) l->tail = nullptr;
      free_chunk(h);
      l->inrun = false;
      l->rp = l->re = nullptr;
    }
    if (l->head) {
      chunk *h = l->head;
      // The element is unlinked but its level stays on top, even if now empty, so requeue_bi() can
      // put the element back where it came from.
      if (h->bi) {
        l->head = h->next;
        if (!l->head) l->tail = nullptr;
        h->next = nullptr;
        pending_bi = h;
        return -1;
      }
      l->rp = (const unsigned char *)h->text;
      l->re = l->rp + h->len;
      l->inrun = true;
      continue;
    }
    pop_level();
  }
}

// The byte rd() just returned is read again next.
inline void unread() { --top->rp; }

// The built-in element just reported goes back in front of the level it
// came from.
void requeue_bi() {
  chunk *h = pending_bi;
  pending_bi = nullptr;
  level *l = top;
  if (l == &base_level) {  // cannot happen: it came from a level
    consume_ref(h);
    return;
  }
  // No run is in progress here, because rd_slow() retires the finished chunk before it reports an
  // element. The head can therefore be replaced without hiding unread text.
  h->next = l->head;
  l->head = h;
  if (!l->tail) l->tail = h;
}

// Read-ahead that did not match is read again, with the built-in element
// that ended it, if any.
void push_back(const char *s, int n) {
  // The element goes back first and the text on a level above it, so the text is read before the
  // element, as it was the first time.
  if (pending_bi) requeue_bi();
  if (n <= 0) return;
  // This level counts no lines, which is right for bytes whose newlines were counted when they
  // were first read.
  level *l = push_level();
  chunk *c = alloc_text(n, "input push-back");
  copy(c->text, s, (size_t)n);
  c->len = n;
  c->text[n] = 0;
  l->head = l->tail = c;
}

// Valid straight after the rd() that returned c. The level that gave the byte is still on top
// then, since a used-up level is popped by the next read and not by the one that takes its last
// byte.
void put_back_lookahead(int c) {
  if (c >= 0) unread();
  else if (pending_bi) requeue_bi();
}
}  // namespace

// ---------------------------------------------------------------- queueing

namespace {
bool qopen;   // between q_begin and q_end; the level is made on first use

void q_append(chunk *c) {
  // The level is made when the first chunk arrives, so an expansion that yields nothing leaves no
  // level behind.
  if (!qlevel) qlevel = new_level();
  level *l = qlevel;
  c->next = nullptr;
  if (l->tail) l->tail->next = c;
  else l->head = c;
  l->tail = c;
}

void q_flush() {
  chunk *c = qc;
  if (!c) return;
  qc = nullptr;
  // Text gathered while no queue is open is dropped here, as is an empty gathering.
  if (!c->len || !qopen) {
    free_chunk(c);
    return;
  }
  c->text[c->len] = 0;
  q_append(c);
}

// Room for n more bytes of queued text; a large gathering goes over first.
void q_room(int n) {
  // From 16384 bytes on, the gathered text becomes a chunk of its own, so that a long result is
  // not copied again and again as it grows.
  if (qc && qc->len >= 16384) q_flush();
  if (!qc) {
    qc = alloc_text(n > 200 ? n : 200, "macro value copy");
    return;
  }
  if (qc->cap - qc->len >= n) return;
  if (n > 0x3ffffff0 - qc->len) fatal_alloc("macro value copy");
  int ncap = qc->cap * 2;
  if (ncap < qc->len + n) ncap = qc->len + n;
  // The larger chunk takes at least double the old capacity. With 190 of 200 bytes used and 50
  // more wanted, the new one holds 400; a request for 500 would make it 690.
  chunk *c = alloc_text(ncap, "macro value copy");
  copy(c->text, qc->text, (size_t)qc->len);
  c->len = qc->len;
  free_chunk(qc);
  qc = c;
}

bool qopen_now() { return qopen; }
}  // namespace

void q_begin() {
  // One queue is open at a time. Starting another hands over what the earlier one had gathered, so
  // that text is not lost or mixed with the new result.
  if (qopen) q_end();
  qopen = true;
}

void q_end() {
  // The flush has to come while qopen is still set, because q_flush() throws the text away
  // otherwise.
  q_flush();
  qopen = false;
  qlevel = nullptr;
}

void q_char(int ch) {
  if (!qc || qc->len >= qc->cap) q_room(1);
  qc->text[qc->len++] = (char)ch;
}

void q_text(const char *s, int n) {
  if (n <= 0) return;
  if (!qc || qc->cap - qc->len < n) q_room(n);
  copy(qc->text + qc->len, s, (size_t)n);
  qc->len += n;
}

void q_num(long v, int mindigits) {
  char d[16];
  int i = 0;
  // The sign is removed in unsigned arithmetic, since negating the smallest long would overflow.
  unsigned long u = v < 0 ? 0UL - (unsigned long)v : (unsigned long)v;
  do {
    d[i++] = (char)('0' + u % 10);
    u /= 10;
  } while (u);
  // mindigits counts digits without the sign: -5 with three digits gives -005.
  if (v < 0) q_char('-');
  for (int k = i; k < mindigits; ++k) q_char('0');
  while (i) q_char(d[--i]);
}

void q_ref(const builtin *b, call *owner) {
  if (!qopen) return;
  // Text gathered so far goes over first, which keeps it in front of the element.
  q_flush();
  chunk *c = new_builtin(b, "macro value copy");
  if (!owner) {
    // A call of its own with no arguments.
    owner = (call *)zalloc(sizeof(call), "macro call");
    owner->name = (char *)"";
  }
  // The pending count keeps the call and its arguments alive until the element has been run or
  // dropped, which may be long after the macro call that queued it.
  c->owner = owner;
  ++owner->pending;
  q_append(c);
}

// Text is copied and elements are made anew, so the list stays with its owner and can be queued
// more than once.
void q_list(const chunk *c, call *owner) {
  for (; c; c = c->next) {
    if (c->bi) q_ref(c->bi, owner);
    else q_text(c->text, c->len);
  }
}

// The added quotes are stripped when the text is scanned again, so its names are not expanded on
// that pass.
void q_quoted(const chunk *c, call *owner) {
  q_text(lquote.s, lquote.len);
  q_list(c, owner);
  q_text(rquote.s, rquote.len);
}

// ---------------------------------------------------------------- chunks

chunk *new_text(const char *s, int n, const char *tag) {
  chunk *c = alloc_text(n, tag);
  if (n) copy(c->text, s, (size_t)n);
  c->len = n;
  c->text[n] = 0;
  return c;
}

chunk *new_builtin(const builtin *b, const char *tag) {
  chunk *c = (chunk *)ralloc(sizeof(chunk), tag);
  c->next = nullptr;
  c->bi = b;
  c->owner = nullptr;
  // The length that print_list() gives the element: its name plus the two angle brackets.
  c->len = (int)strlen(b->name) + 2;
  c->cap = 0;
  c->text[0] = 0;
  return c;
}

void free_list(chunk *c) {
  while (c) {
    chunk *n = c->next;
    free_chunk(c);
    c = n;
  }
}

// Neighbouring text chunks are merged into one and built-in elements stay separate. Empty text
// disappears, so a list without content is copied as null. The copied elements have no owner;
// q_ref() gives them one when they are queued.
chunk *copy_list(const chunk *c, const char *tag) {
  clist out = {nullptr, nullptr, nullptr};
  while (c) {
    if (c->bi) {
      list_append(&out, new_builtin(c->bi, tag));
      c = c->next;
      continue;
    }
    long total = 0;
    const chunk *e = c;
    for (; e && !e->bi; e = e->next) total += e->len;
    if (total > 0x7ffffff0 - (long)sizeof(chunk)) fatal_alloc(tag);
    if (total) {
      chunk *t = alloc_text((int)total, tag);
      for (const chunk *p = c; p != e; p = p->next) {
        copy(t->text + t->len, p->text, (size_t)p->len);
        t->len += p->len;
      }
      t->text[t->len] = 0;
      list_append(&out, t);
    }
    c = e;
  }
  return out.head;
}

int list_elements(const chunk *c) {
  long n = 0;
  for (; c; c = c->next) n += c->bi ? 1 : c->len;
  return n > 0x7fffffff ? 0x7fffffff : (int)n;
}

void print_list(FILE *fp, const chunk *c) {
  for (; c; c = c->next) {
    if (c->bi) fprintf(fp, "<%s>", c->bi->name);
    else put_bytes(c->text, (size_t)c->len, fp);
  }
}

// ---------------------------------------------------------------- arguments

namespace {
// A text chunk at the end is replaced by a larger copy, so adjoining text stays in a single chunk:
// a full one of 48 bytes that needs one more becomes 96. After a built-in element, or in an empty
// list, a new chunk is started instead.
void arg_grow(clist *a, int need) {
  chunk *t = a->tail;
  if (t && !t->bi) {
    if (t->len > 0x3ffffff0) fatal_alloc("macro arg string");
    int ncap = t->cap * 2;
    if (ncap < t->len + need) ncap = t->len + need;
    chunk *n = alloc_text(ncap, "macro arg string");
    copy(n->text, t->text, (size_t)t->len);
    n->len = t->len;
    *a->tlink = n;
    a->tail = n;
    free_chunk(t);
  } else {
    list_append(a, alloc_text(need < 48 ? 48 : need, "macro arg string"));
  }
}

inline void arg_putc(clist *a, int c) {
  chunk *t = a->tail;
  if (!t || t->bi || t->len >= t->cap) {
    arg_grow(a, 1);
    t = a->tail;
  }
  t->text[t->len++] = (char)c;
}

clist *add_arg(call *c) {
  if (c->nargs == c->cap) {
    int ncap = c->cap ? c->cap * 2 : 4;
    if (ncap > 0x1000000) fatal_alloc("macro arg defn");
    clist *a = (clist *)zalloc(sizeof(clist) * (size_t)ncap, "macro arg defn");
    // Moving the array leaves the tlink of earlier one-chunk arguments pointing into the old
    // block. That is allowed because just the newest argument is still being appended to; a
    // finished one must not be extended.
    if (c->nargs) copy(a, c->args, sizeof(clist) * (size_t)c->nargs);
    zfree(c->args);
    c->args = a;
    c->cap = ncap;
  }
  clist *a = &c->args[c->nargs++];
  a->head = a->tail = nullptr;
  a->tlink = nullptr;
  ++c->argc;
  return a;
}

void free_args(call *c) {
  for (int i = 0; i < c->nargs; ++i) free_list(c->args[i].head);
  zfree(c->args);
  c->args = nullptr;
  // argc keeps its value. For f() the single empty argument is freed by call_macro(), yet $# still
  // gives 1, while a call without parentheses gives 0.
  c->nargs = c->cap = 0;
}

call *new_call(const char *name, int len) {
  // The name lies in the same block behind the call, so it is not freed separately and outlives a
  // macro that is deleted during its own call.
  call *c = (call *)zalloc(sizeof(call) + (size_t)len + 1, "macro call");
  c->name = (char *)(c + 1);
  copy(c->name, name, (size_t)len);
  c->name[len] = 0;
  c->len = len;
  return c;
}

void call_release(call *c) {
  free_args(c);
  zfree(c);
}
}  // namespace

// Arguments count from 1. Null stands both for an argument that was not given and for an empty
// one; nargs tells them apart.
const chunk *arg(call *c, int i) {
  if (i < 1 || i > c->nargs) return nullptr;
  return c->args[i - 1].head;
}

// Gives the text up to the first built-in element, or an empty string if the argument is empty or
// starts with one. The result points into the call's own chunk and is gone once the call is
// released.
const char *arg_text(call *c, int i, int *len, bool *has_builtin) {
  const chunk *h = arg(c, i);
  bool bi = false;
  for (const chunk *p = h; p; p = p->next)
    if (p->bi) bi = true;
  if (has_builtin) *has_builtin = bi;
  if (!h || h->bi) {
    *len = 0;
    return "";
  }
  chunk *t = (chunk *)h;
  t->text[t->len] = 0;
  *len = t->len;
  return t->text;
}

long numeric_arg(call *c, int i, long dflt, bool *trailing) {
  // The default applies to an argument that is not there. One that is present but empty is
  // converted to 0.
  if (i > c->nargs) {
    if (trailing) *trailing = false;
    return dflt;
  }
  int n;
  const char *s = arg_text(c, i, &n, nullptr);
  char buf[40];
  if (n > 39) n = 39;
  copy(buf, s, (size_t)n);
  buf[n] = 0;
  char *end;
  long v = strtol(buf, &end, 10);
  // Reports that the argument was more than a number: "12ab" gives 12 with trailing set. Built-in
  // elements and text beyond the 39 bytes copied count as trailing as well.
  if (trailing) {
    const chunk *h = arg(c, i);
    bool bi = false;
    for (const chunk *p = h; p; p = p->next)
      if (p->bi) bi = true;
    *trailing = *end != 0 || bi || (h && !h->bi && h->len > 39);
  }
  return v;
}

// ---------------------------------------------------------------- macro table

namespace {
macro *chains[256];

// The sum of the bytes, so names with the same letters collide: "ab" and "ba" both give 195. The
// low eight bits pick the chain, and lookup() compares the full hash and length before the bytes.
uint16_t hash_of(const char *s, int n) {
  unsigned h = 0;
  for (int i = 0; i < n; ++i) h += (unsigned char)s[i];
  return (uint16_t)h;
}

void free_macro(macro *m) {
  drop_defs(m);
  zfree(m);
}
}  // namespace

macro *table_chain(int i) { return chains[i & 255]; }

macro *lookup(const char *name, int len) {
  uint16_t h = hash_of(name, len);
  for (macro *m = chains[h & 255]; m; m = m->link)
    if (m->hash == h && m->len == len && memcmp(m->name, name, (size_t)len) == 0) return m;
  return nullptr;
}

// A new entry has no definition yet. Called in that state it expands to nothing, since expand()
// returns at once.
macro *lookup_create(const char *name, int len) {
  macro *m = lookup(name, len);
  if (m) return m;
  if (len > 0x7ffffff0 - (int)sizeof(macro)) fatal_alloc("macro entry");
  m = (macro *)zalloc(sizeof(macro) + (size_t)len, "macro entry");
  m->hash = hash_of(name, len);
  m->len = len;
  copy(m->name, name, (size_t)len);
  m->name[len] = 0;
  m->link = chains[m->hash & 255];
  chains[m->hash & 255] = m;
  return m;
}

void delete_macro(macro *m) {
  macro **pp = &chains[m->hash & 255];
  while (*pp && *pp != m) pp = &(*pp)->link;
  if (*pp) *pp = m->link;
  m->link = nullptr;
  // A macro can be deleted while its own arguments are collected. It leaves the table now, so
  // lookup() no longer finds it, and the last call_macro() using it frees it.
  if (m->busy) m->dead = true;
  else free_macro(m);
}

void drop_defs(macro *m) {
  while (m->defs) pop_def(m);
}

// The list now belongs to the definition, and pop_def() frees it. A null value is a definition
// with empty text, which is not the same as having none.
void push_def(macro *m, chunk *value) {
  defn *d = (defn *)zalloc(sizeof(defn), "macro defn");
  d->value = value;
  d->next = m->defs;
  m->defs = d;
}

// Uncovers the definition below, if there is one. The macro stays in the table even when its last
// definition is gone.
void pop_def(macro *m) {
  defn *d = m->defs;
  if (!d) return;
  m->defs = d->next;
  free_list(d->value);
  zfree(d);
}

bool valid_name(const char *s, int n) {
  if (n <= 0) return false;
  unsigned char c = (unsigned char)s[0];
  if (!isalpha(c) && c != '_') return false;
  for (int i = 1; i < n; ++i) {
    c = (unsigned char)s[i];
    if (!isalnum(c) && c != '_') return false;
  }
  return true;
}

// ---------------------------------------------------------------- delimiters

delim lquote, rquote, cstart, cend;

namespace {
// Classes are bits because one byte can have several: with the default delimiters a newline is
// both K_NL and K_CE.
enum : unsigned char {
  K_NAME0 = 1, K_NAMEC = 2, K_LQ = 4, K_RQ = 8, K_CS = 16, K_CE = 32, K_PUNCT = 64, K_NL = 128
};
unsigned char cls[256];
}  // namespace

void set_delim(delim &d, const char *s, int n) {
  // Longer delimiters are cut to five bytes, which the read-ahead array in match() relies on.
  // delims_changed() has to run after a change, because the scanner finds delimiters through the
  // class table.
  if (n > 5) n = 5;
  if (n < 0) n = 0;
  copy(d.s, s, (size_t)n);
  d.s[n] = 0;
  d.len = n;
}

void delims_changed() {
  for (int c = 0; c < 256; ++c) {
    unsigned char k = 0;
    if (isalpha(c) || c == '_') k |= K_NAME0;
    if (isalnum(c) || c == '_') k |= K_NAMEC;
    if (c == '(' || c == ')' || c == ',') k |= K_PUNCT;
    if (c == '\n') k |= K_NL;
    cls[c] = k;
  }
  // Just the first byte is classed; match() checks the rest. An empty delimiter marks no byte,
  // which turns that kind of quoting or comment off.
  if (lquote.len) cls[(unsigned char)lquote.s[0]] |= K_LQ;
  if (rquote.len) cls[(unsigned char)rquote.s[0]] |= K_RQ;
  if (cstart.len) cls[(unsigned char)cstart.s[0]] |= K_CS;
  if (cend.len) cls[(unsigned char)cend.s[0]] |= K_CE;
}

namespace {
// c is the first byte of d; the rest is read ahead and must follow.
bool match(int c, const delim &d) {
  // The caller keeps c in either case. With the delimiter "[[" and the input "[x", x is read, does
  // not fit and is put back, and the caller goes on with "[" as ordinary text.
  if (d.len == 0 || (unsigned char)d.s[0] != c) return false;
  if (d.len == 1) return true;
  char got[5];
  int n = 0;
  bool ok = true;
  for (int i = 1; i < d.len; ++i) {
    int x = rd();
    if (x < 0) {
      ok = false;
      break;
    }
    got[n++] = (char)x;
    if (x != (unsigned char)d.s[i]) {
      ok = false;
      break;
    }
  }
  if (ok) return true;
  if (n == 1 && !pending_bi) unread();
  else push_back(got, n);
  return false;
}
}  // namespace

// ---------------------------------------------------------------- output

int curdiv;
FILE *curout;

namespace {
FILE *divfp[10];
char *divname[10];
bool sync_on;
long out_line;
buffer announced;
bool have_announced;
bool ending;
bool write_error;   // output was lost: the run ends with status 1
int trace_depth;   // argument-collection depth

// The position in a newly chosen stream is not known, so the next check announces the file name
// again as well as the line.
void sync_reset() {
  out_line = 0;
  have_announced = false;
}

// After a newline written (and at a file's start): a sync line when the
// output line or the file differs from the input's.
void sync_check() {
  if (!curfile || !curout) return;
  const char *fn = curfile->fname;
  int fl = (int)strlen(fn);
  bool fdiff = !have_announced || announced.len != fl || memcmp(announced.p, fn, (size_t)fl) != 0;
  if (out_line == curfile->line && !fdiff) return;
  fprintf(curout, "#line %ld", curfile->line);
  if (fdiff) {
    fprintf(curout, " \"%s\"", fn);
    announced.len = 0;
    announced.append(fn, fl);
    have_announced = true;
  }
  // Written directly, since out_char() would count this newline as text and check again.
  putc('\n', curout);
  out_line = curfile->line;
}

inline void out_char(int c) {
  if (!curout) return;
  putc(c, curout);
  if (c == '\n' && sync_on) {
    ++out_line;
    sync_check();
  }
}

inline void emit(clist *into, int c) {
  if (into) arg_putc(into, c);
  else out_char(c);
}

void remove_temps() {
  for (int n = 1; n <= 9; ++n) {
    if (!divname[n]) continue;
    // Closed before the name is removed, as some systems refuse to delete an open file.
    if (divfp[n]) fclose(divfp[n]);
    divfp[n] = nullptr;
    unlink(divname[n]);
    free(divname[n]);
    divname[n] = nullptr;
  }
}

// Ctrl-C and a broken pipe: the temporary files go, then the default action.
void on_signal(int sig) {
  for (int n = 1; n <= 9; ++n) {
    if (!divname[n]) continue;
    // The descriptor is closed without going through the stream, whose buffer may be in the middle
    // of a change when the signal arrives.
    if (divfp[n]) close(fileno(divfp[n]));
    unlink(divname[n]);
  }
  // With the default action restored, raising the signal again ends the process in the way its
  // parent expects from an interrupted program.
  signal(sig, SIG_DFL);
  raise(sig);
}

// A write failure: reported with the system's text, the run's status is 1.
void write_failed() {
  int saved = errno;
  if (write_error) return;   // reported once
  fprintf(stderr, "rp6: %s: %s\n", m_strmsg("4##write error on standard output"), strerror(saved));
  fflush(stderr);
  ++error_count;
  write_error = true;
}
}  // namespace

void flush_output() {
  if (fflush(stdout) != 0) write_failed();
  if (curout && curout != stdout && fflush(curout) != 0) write_failed();
}

void select_div(int n) {
  // A diversion gets its file when it is first selected. Number 0 is standard output, set up by
  // main(), and a number outside 0 to 9 leaves curout null, so its text is discarded.
  if (n >= 1 && n <= 9 && !divfp[n]) {
    char pfx[] = "rp6";
    for (int tries = 0;; ++tries) {
      char *name = tempnam(getenv("TMPDIR"), pfx);
      if (!name) fatal_sys("802##tempnam() failure");
      divname[n] = name;
      // O_EXCL makes the open fail if the name came into use after tempnam() chose it, so an
      // existing file is not overwritten.
      int fd = open(name, O_RDWR | O_CREAT | O_EXCL, 0600);
      if (fd >= 0) {
        FILE *fp = fdopen(fd, "w+");
        if (!fp) {
          int e = errno;
          close(fd);
          unlink(name);
          errno = e;
          fatal_sys("803##diversion temporary file \"%s\"", name);
        }
        m_binmode(fp, 1);
        setvbuf(fp, nullptr, _IOFBF, 16384);
        divfp[n] = fp;
        break;
      }
      // A name taken since tempnam looked: the next one.
      divname[n] = nullptr;
      // divname is cleared by now, so remove_temps() on the way out does not delete a file that
      // this run did not create.
      if ((errno != 80 && errno != 183) || tries >= 100)
        fatal_sys("803##diversion temporary file \"%s\"", name);
      free(name);
    }
  }
  curdiv = n;
  curout = (n >= 0 && n <= 9) ? divfp[n] : nullptr;
  sync_reset();
}

void undivert(int n) {
  // The current diversion is refused because it would be copied into itself while being written.
  if (n < 1 || n > 9 || n == curdiv || !divfp[n]) return;
  FILE *fp = divfp[n];
  // A write that failed while the diversion was filled lost its text; what
  // reached the file is still copied, read afresh, since the stream would
  // try the lost buffer again.
  if (fflush(fp) != 0 || ferror(fp)) {
    write_failed();
    fclose(fp);
    fp = divfp[n] = fopen(divname[n], "r");
    if (fp) m_binmode(fp, 1);
  }
  // With no current output the text is not copied, but the diversion is still closed and deleted
  // below.
  if (fp && curout) {
    rewind(fp);
    static char buf[16384];
    for (;;) {
      size_t k = fread(buf, 1, sizeof buf, fp);
      if (k == 0) break;
      if (fwrite(buf, 1, k, curout) != k) {
        write_failed();
        break;
      }
    }
    if (ferror(fp)) {
      m_warn(m_strmsg("3##input file \"%s\""), divname[n]);
      ++error_count;
    }
  }
  if (fp) fclose(fp);
  divfp[n] = nullptr;
  unlink(divname[n]);
  free(divname[n]);
  divname[n] = nullptr;
  // The copied text brought an unknown number of lines with it, so the output line has to be
  // announced anew.
  sync_reset();
}

[[noreturn]] void finish(int status) {
  // A fatal error during this final output comes back here. The second time it goes straight to
  // the cleanup and exit instead of starting the diversions over.
  if (!ending) {
    ending = true;
    // Back to standard output first, so that the diversions left over are appended there in order
    // from 1 to 9.
    select_div(0);
    for (int n = 1; n <= 9; ++n) undivert(n);
    if (fflush(stdout) != 0 || ferror(stdout)) write_failed();
    if (write_error) status = 1;
  }
  remove_temps();
  exit(status & 0xff);
}

// ---------------------------------------------------------------- reports

int error_count;

namespace {
bool at_end;   // report the place where the last file ended

// kind 0 marks the message as a warning, 1 prints it as it is, and 2 adds the system's text for
// errno.
void report(int kind, const char *msg, va_list ap) {
  // The printing below may change errno, which is needed at the end for kind 2.
  int saved = errno;
  fprintf(stderr, "%s: ", "rp6");
  const char *fn = nullptr;
  long line = 0;
  if (curfile) {
    fn = curfile->fname;
    line = curfile->line;
  } else if (at_end && have_ended) {
    fn = ended_name.p;
    line = ended_line;
  }
  if (fn) {
    if (fn[0]) fprintf(stderr, "%s \"%s\": ", m_strmsg("797##file"), fn);
    fprintf(stderr, "%s %ld: ", m_strmsg("798##line"), line);
  }
  if (kind == 0) fprintf(stderr, "%s: ", m_strmsg("799##(warning)"));
  m_vfprintf_nofloat(stderr, m_strmsg(msg), ap);
  if (kind == 2) fprintf(stderr, ": %s", strerror(saved));
  fputc('\n', stderr);
  fflush(stderr);
}
}  // namespace

void warn(const char *msg, ...) {
  va_list ap;
  va_start(ap, msg);
  report(0, msg, ap);
  va_end(ap);
  // Warnings count as errors too, so a run that gave one ends with status 1.
  ++error_count;
}

void fatal(const char *msg, ...) {
  va_list ap;
  va_start(ap, msg);
  report(1, msg, ap);
  va_end(ap);
  // The text diverted so far still reaches standard output, since finish() brings the diversions
  // back after an error as well.
  finish(1);
}

void fatal_sys(const char *msg, ...) {
  va_list ap;
  va_start(ap, msg);
  report(2, msg, ap);
  va_end(ap);
  finish(1);
}

void fatal_alloc(const char *tag) {
  static bool once;
  if (once) {  // out of memory while reporting: end at once
    remove_temps();
    exit(1);
  }
  once = true;
  fatal("789##allocating %s", tag);
}

// ---------------------------------------------------------------- scanner

namespace {
// Shared by nested scans. Collecting arguments overwrites it, so its contents must not be used
// after call_macro() has started.
buffer name;
// A call inside the arguments of another recurses through scan(), scan_name() and call_macro(), so
// this bounds the use of the C stack.
constexpr int MAX_NEST = 4000;

int scan(clist *into);

void trace(call *c) {
  fprintf(stderr, "Trace(%u): %s", (unsigned)trace_depth, c->name);
  if (c->nargs) {
    fputc('(', stderr);
    for (int i = 0; i < c->nargs; ++i) {
      if (i) fputc(',', stderr);
      print_list(stderr, c->args[i].head);
    }
    fputc(')', stderr);
  }
  fputc('\n', stderr);
  fflush(stderr);
}

// With arguments a and b and the default quotes, $* queues a,b and $@ queues `a',`b'.
void q_args(call *c, bool quoted) {
  for (int i = 0; i < c->nargs; ++i) {
    if (i) q_char(',');
    if (quoted) q_quoted(c->args[i].head, c);
    else q_list(c->args[i].head, c);
  }
}

// The top definition, read again with its $ references replaced.
void expand(macro *m, call *c) {
  defn *d = m->defs;
  if (!d) return;
  q_begin();
  // Lets a $ at the end of one chunk join the first character of the next: "x$" followed by "1y"
  // still inserts argument 1.
  bool dollar = false;   // a $ ended the last text chunk
  for (const chunk *v = d->value; v; v = v->next) {
    if (v->bi) {
      if (dollar) q_char('$');
      dollar = false;
      q_ref(v->bi, c);
      continue;
    }
    const char *p = v->text, *e = p + v->len;
    while (p < e) {
      char x;
      if (dollar) {
        dollar = false;
        x = *p++;
      } else {
        const char *s = (const char *)memchr(p, '$', (size_t)(e - p));
        if (!s) {
          q_text(p, (int)(e - p));
          break;
        }
        q_text(p, (int)(s - p));
        p = s + 1;
        if (p == e) {
          dollar = true;
          break;
        }
        x = *p++;
      }
      // One digit is taken, so $10 is argument 1 followed by a 0. An argument that was not given
      // inserts nothing.
      if (x >= '1' && x <= '9') q_list(arg(c, x - '0'), c);
      else if (x == '0') q_text(c->name, c->len);
      else if (x == '#') q_num(c->argc, 1);
      else if (x == '*') q_args(c, false);
      else if (x == '@') q_args(c, true);
      else {
        // Other pairs are copied unchanged, and the second character is used up with the first:
        // $$1 stays $$1, without argument 1 being inserted.
        q_char('$');
        q_char(x);
      }
    }
  }
  if (dollar) q_char('$');
  q_end();
}

// Runs built-in b for call c, its result queued on a level of its own.
void run_handler(const builtin *b, call *c) {
  // The handler may read input and so run another element of this same call. The saved value keeps
  // that inner run from clearing the mark while the outer one still needs the arguments.
  bool was = c->running;
  c->running = true;
  q_begin();
  b->fn(c);
  q_end();
  c->running = was;
}

void call_macro(macro *m, bool with_args) {
  call *c = new_call(m->name, m->len);
  // Held for the whole call, because scanning the arguments can run a built-in that deletes this
  // macro.
  ++m->busy;
  if (with_args) {
    if (++trace_depth > MAX_NEST) {
      --trace_depth;
      fatal("6400##macro calls nested too deeply");
    }
    for (;;) {
      clist *a = add_arg(c);
      // The scan stops at the delimiter that ended the argument: f(a,b) returns "," after a and
      // ")" after b.
      int r = scan(a);
      if (r == ')') break;
      if (r != ',') fatal("794##internally botched arg scan");
    }
    --trace_depth;
    // f() is treated as having no arguments, while f(,) keeps its two empty ones.
    if (c->argc == 1 && !c->args[0].head) free_args(c);
  }
  if (trace_all || (m->flags & 1)) trace(c);
  // Looked up after the arguments were collected, since expanding them may have redefined the
  // macro.
  const chunk *v = m->defs ? m->defs->value : nullptr;
  if (v && v->bi && !v->next) {
    // A definition that is one built-in element: its element would be the
    // next thing read, so it runs at once.
    run_handler(v->bi, c);
  } else {
    expand(m, c);
  }
  if (--m->busy == 0 && m->dead) free_macro(m);
  // If the expansion queued built-in elements, the call lives on with them and is released when
  // the last one leaves the input.
  if (c->pending == 0 && !c->running) call_release(c);
}

void run_builtin() {
  chunk *h = pending_bi;
  pending_bi = nullptr;
  call *c = h->owner ? h->owner : &empty_call;
  const builtin *b = h->bi;
  free_chunk(h);
  run_handler(b, c);
  // The count drops after the handler returns, so the arguments stay valid while it works.
  if (c != &empty_call && --c->pending == 0 && !c->running) call_release(c);
}

void scan_name(clist *into, int c) {
  name.len = 0;
  name.put((char)c);
  int x;
  for (;;) {
    // Fetched again on every turn, as rd() may have popped or refilled the level. A name can
    // therefore run across the end of an expansion into the text that follows.
    level *l = top;
    // Whole runs of name characters at a time.
    const unsigned char *p = l->rp, *e = l->re;
    if (p < e && (cls[*p] & K_NAMEC)) {
      const unsigned char *s = p;
      while (p < e && (cls[*p] & K_NAMEC)) ++p;
      name.append((const char *)s, (int)(p - s));
      // Moving past the run without rd() misses no line count, because a newline is not a name
      // character.
      l->rp = p;
      continue;
    }
    x = rd();
    if (x >= 0 && (cls[x] & K_NAMEC)) {
      name.put((char)x);
      continue;
    }
    break;
  }
  macro *m = lookup(name.p, name.len);
  // An unknown name is copied whole, so a macro name inside a longer word is not expanded.
  if (!m) {
    put_back_lookahead(x);
    if (into) {
      for (int i = 0; i < name.len; ++i) arg_putc(into, name.p[i]);
    } else if (curout) {
      put_bytes(name.p, (size_t)name.len, curout);
    }
    return;
  }
  // Arguments follow if the parenthesis comes directly after the name. In "f (x)" the blank is put
  // back and f is called without arguments.
  if (x == '(') {
    call_macro(m, true);
  } else {
    put_back_lookahead(x);
    call_macro(m, false);
  }
}

void emit_delim(clist *into, const delim &d, int *depth) {
  for (int i = 0; i < d.len; ++i) {
    char ch = d.s[i];
    if (into && depth) {
      if (ch == '(') ++*depth;
      else if (ch == ')') --*depth;
    }
    emit(into, (unsigned char)ch);
  }
}

// Copies text to the output (into null) or into an argument, expanding
// macros; an argument ends at an unquoted "," or ")" outside parentheses.
// The bytes that end a run copied as a block, by scanner state.
inline unsigned char run_mask(clist *into, int n) {
  // Newlines end a block when sync lines are on and text goes to the output, so that out_char()
  // sees every one. Elsewhere they can be copied with the rest.
  unsigned char nl = sync_on && !into ? K_NL : 0;
  if (n > 0) return K_LQ | K_RQ | nl;
  if (n < 0) return K_CE | nl;
  return into ? (unsigned char)(K_NAME0 | K_LQ | K_CS | K_PUNCT) : (unsigned char)(K_NAME0 | K_LQ | K_CS | nl);
}

void arg_append(clist *a, const unsigned char *s, int n) {
  chunk *t = a->tail;
  if (!t || t->bi || t->cap - t->len < n) {
    arg_grow(a, n);
    t = a->tail;
  }
  copy(t->text + t->len, s, (size_t)n);
  t->len += n;
}

// Copies the bytes of the current run up to the next one that matters.
inline bool copy_run(clist *into, unsigned char mask) {
  level *l = top;
  const unsigned char *p = l->rp, *e = l->re;
  if (p >= e || (cls[*p] & mask)) return false;
  const unsigned char *s = p;
  while (p < e && !(cls[*p] & mask)) ++p;
  // Bytes before the mark were counted earlier and are skipped. For text levels the mark is the
  // highest address, so this is not entered.
  if (p > l->counted) {
    // Newlines of a file counted once.
    const unsigned char *q = s > l->counted ? s : l->counted;
    for (; q < p; ++q)
      if (*q == '\n') ++l->line;
    l->counted = p;
  }
  l->rp = p;
  if (into) arg_append(into, s, (int)(p - s));
  else if (curout) put_bytes((const char *)s, (size_t)(p - s), curout);
  return true;
}

int scan(clist *into) {
  // Starts at 0, ordinary text. Names are expanded and commas and parentheses have a meaning in
  // that state alone.
  int n = 0;       // quote levels; -1 inside a comment
  int depth = 0;   // unquoted parentheses of an argument
  int c = rd();
  // White space in front of an argument is dropped, newlines included; white space after it is
  // kept.
  if (into)
    while (c >= 0 && isspace(c)) c = rd();
  for (;; c = rd()) {
    if (c >= 0 && !(cls[c] & run_mask(into, n))) {
      emit(into, c);
      while (copy_run(into, run_mask(into, n))) {
      }
      continue;
    }
    if (c < 0) {
      if (pending_bi) {
        // Outside quotes an element runs at once. Inside quotes or a comment it is kept as part of
        // the argument, which is how a definition can hold a built-in, or dropped when the text
        // goes to the output.
        if (n == 0) {
          run_builtin();
        } else {
          chunk *h = pending_bi;
          pending_bi = nullptr;
          if (into) list_append(into, new_builtin(h->bi, "macro arg string"));
          consume_ref(h);
        }
        continue;
      }
      at_end = true;
      if (n > 0) fatal("796##EOF in quoted string");
      if (n < 0) fatal("795##EOF in comment");
      if (into) fatal("793##EOF in arg list");
      at_end = false;
      return -1;
    }
    unsigned char k = cls[c];
    if (!k) {
      emit(into, c);
      continue;
    }
    if (n == 0 && (k & K_NAME0)) {
      scan_name(into, c);
      continue;
    }
    if (n < 0) {
      if ((k & K_CE) && match(c, cend)) {
        n = 0;
        emit_delim(into, cend, &depth);
      } else {
        emit(into, c);
      }
      continue;
    }
    // The closing quote is tried before the opening one, so if both are the same string, the
    // second occurrence ends the quoting and does not nest.
    if (n > 0 && (k & K_RQ) && match(c, rquote)) {
      // The outermost pair is removed and inner ones are kept: ``a'' becomes `a'.
      if (--n) emit_delim(into, rquote, nullptr);
      continue;
    }
    if ((k & K_LQ) && match(c, lquote)) {
      if (n++) emit_delim(into, lquote, nullptr);
      continue;
    }
    if (n == 0 && (k & K_CS) && match(c, cstart)) {
      n = -1;
      // Comments are copied, delimiters included. They merely keep their contents from being
      // expanded.
      emit_delim(into, cstart, nullptr);
      continue;
    }
    if (into && n == 0) {
      if (c == '(') {
        ++depth;
      } else if (c == ')') {
        // In f(a(b,c),d) the inner parentheses raise depth to 1, so the comma between b and c
        // stays in the text and f gets two arguments.
        if (depth == 0) return c;
        --depth;
      } else if (c == ',' && depth == 0) {
        return c;
      }
    }
    emit(into, c);
  }
}

void push_file(int fd, bool own, const char *fname, int len) {
  level *l = push_level();
  l->file = true;
  l->fd = fd;
  l->ownfd = own;
  l->line = 1;
  l->rp = l->re = nullptr;
  // Null lies below any buffer, so newlines count from the first byte on.
  l->counted = nullptr;
  l->fname = (char *)ralloc((size_t)len + 1, "input push-back");
  copy(l->fname, fname, (size_t)len);
  l->fname[len] = 0;
  // Remembers the including file, whose name and line become current again when pop_level()
  // removes this level.
  l->outer = curfile;
  curfile = l;
  if (sync_on) sync_check();
}
}  // namespace

// On success the file is just placed on top of the input; its text is read after the caller
// returns. On failure errno is set for the caller's message.
bool include_file(const char *fname, int len) {
  if (memchr(fname, 0, (size_t)len)) {
    errno = 123;   // ERROR_INVALID_NAME: a NUL cannot be part of a path
    return false;
  }
  int fd = open(fname, O_RDONLY);
  if (fd < 0) return false;
  push_file(fd, true, fname, len);
  return true;
}

// Drops input through the next newline, or to its end. Built-in elements on the way are discarded
// without running, and their calls are released if nothing else needs them.
void skip_line() {
  for (;;) {
    int c = rd();
    if (c == '\n') return;
    if (c < 0) {
      if (!pending_bi) return;
      chunk *h = pending_bi;
      pending_bi = nullptr;
      consume_ref(h);
    }
  }
}

// ---------------------------------------------------------------- the run

int trace_all;
int sysval;

namespace {
struct wrapnode {
  wrapnode *next;
  chunk *text;
};
// wrapend points at the link the next node goes into, so texts are kept in the order they were
// added.
wrapnode *wraps, **wrapend = &wraps;

void read_file(const char *fname) {
  int fd;
  bool own;
  if (strcmp(fname, "-") == 0) {
    fd = 0;
    own = false;
  } else {
    fd = open(fname, O_RDONLY);
    // A file that cannot be opened is reported and skipped; the remaining ones are still read.
    if (fd < 0) {
      m_warn(m_strmsg("3##input file \"%s\""), fname);
      ++error_count;
      return;
    }
    own = true;
  }
  push_file(fd, own, fname, (int)strlen(fname));
  // Returns when the whole input stack is empty, so included files and pending expansions are
  // finished before the next file starts.
  scan(nullptr);
}

// Built-ins become ordinary macros whose definition is one element, so they can be redefined or
// deleted like others. The table ends at an entry with a null name.
void install_builtins() {
  for (const builtin *b = rp6_builtins; b->name; ++b) {
    macro *m = lookup_create(b->name, (int)strlen(b->name));
    push_def(m, new_builtin(b, "built-in defn"));
  }
}
}  // namespace

// The list takes over the chunks. They are queued by main() after the last file.
void wrap_add(chunk *text) {
  wrapnode *w = (wrapnode *)zalloc(sizeof(wrapnode), "rp6wrap defn");
  w->text = text;
  *wrapend = w;
  wrapend = &w->next;
}

}  // namespace rp6

#include <locale.h>
#include <zeb/flagsep.h>

using namespace rp6;

int main(int argc, char **argv) {
  setlocale(LC_ALL, "");
  m_progname = (char *)"rp6";
  // Done before the options are read, so that -D can replace a built-in and -U can remove one.
  install_builtins();
  set_delim(lquote, "`", 1);
  set_delim(rquote, "'", 1);
  set_delim(cstart, "#", 1);
  set_delim(cend, "\n", 1);
  delims_changed();
  divfp[0] = stdout;
  curout = stdout;
  curdiv = 0;
  signal(SIGINT, on_signal);
  signal(SIGPIPE, on_signal);
  int ch;
  while ((ch = flagsep(argc, argv, "D:sU:")) != -1) {
    switch (ch) {
      case 'D': {
        const char *s = optarg;
        const char *eq = strchr(s, '=');
        int n = eq ? (int)(eq - s) : (int)strlen(s);
        if (!valid_name(s, n)) fatal("5296##illegal macro name \"%.*S\"", n, s);
        macro *m = lookup_create(s, n);
        // Earlier definitions, a built-in one included, are replaced and not stacked under the new
        // one.
        drop_defs(m);
        // -Dx= gives x an empty definition, while -Dx leaves it in the table with none. Both
        // expand to nothing.
        if (eq) {
          int vl = (int)strlen(eq + 1);
          push_def(m, vl ? new_text(eq + 1, vl, "command line macro defn") : nullptr);
        }
        break;
      }
      case 'U': {
        macro *m = lookup(optarg, (int)strlen(optarg));
        if (!m) fatal("4060##macro \"%S\" does not exist for -U", optarg);
        delete_macro(m);
        break;
      }
      case 's':
        sync_on = true;
        break;
      default:
        fputs(m_strmsg("800##Usage: rp6 [-s] [-Dname[=value]] [-Uname] [file ...]\n"), stderr);
        exit(1);
    }
  }
  if (!isatty(1)) {
    m_binmode(stdout, 1);
    // The buffer has to be set before anything is written to the stream, which is why this comes
    // ahead of the first file.
    setvbuf(stdout, nullptr, _IOFBF, 65536);
  }
  if (optind >= argc) read_file("-");
  for (int i = optind; i < argc; ++i) read_file(argv[i]);
  // next is read after the text was scanned, so text that a wrapped macro adds in turn is still
  // reached by this loop.
  for (wrapnode *w = wraps; w; w = w->next) {
    q_begin();
    q_list(w->text, nullptr);
    q_end();
    scan(nullptr);
  }
  finish(error_count ? 1 : 0);
}
