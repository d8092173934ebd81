// malloc, free, realloc and calloc over one private heap.
//
// The choices are those of an address-ordered circular free list walked from
// a roving pointer: the first block of b to b + 16 bytes met after the rover
// (the rover's own block last), else the smallest larger block, the first
// one met on equal sizes; free links a block in by address and merges it
// with both neighbours. The list itself is not kept: the free blocks are
// indexed so that every choice is a lookup.
//
// - By address: a bitmap with one bit per 8 bytes of the heap range under
//   three summary levels, so the free block before or after an address is a
//   few word scans away; a flat bitmap of the blocks' ends tells at once
//   whether a free block ends where another begins.
// - By size: the 8- and 16-byte blocks, the fragments that splits leave
//   most, have start bitmaps of their own. Each other size up to SMALL bytes
//   keeps its blocks in order of address, in a short array while they are
//   few and in a treap once they are many; the larger sizes share one treap
//   ordered by size and address. The treaps' nodes live in the free blocks
//   themselves (the header's size, then three links); the priorities are a
//   hash of the address. A block for a treap waits in an unsorted list until
//   a search of its size needs it.
//
// The bitmaps (4/64 of the heap's used size) and the arrays (at most 128 KB,
// a page for 16 sizes) live in address space reserved beside the heap and
// are committed as they are used.
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <zeb/heap.h>
#include <zeb/win32.h>
#include "heap_int.h"

namespace {
struct Block {
  unsigned size;   // whole block including this header, a multiple of 8
};
static_assert(sizeof(Block) == 4);

// A free block of 16 bytes or more as a node of its treap.
struct Node {
  unsigned size;
  Node *left;
  Node *right;
  Node *up;        // NULL at the root
};
static_assert(sizeof(Node) == 16);

inline char *end_of(Block *b) { return (char *)b + b->size; }

// Block size for a request of n bytes; 0 when n is beyond any heap.
inline unsigned block_size(unsigned n) {
  if (n > HEAP_RANGE) return 0;
  return (n + 15) & ~7u;
}

inline unsigned round512(unsigned a) { return (a + 511) & ~511u; }

// ---- Bitmaps over the heap range, one bit per 8 bytes -------------------

constexpr unsigned NONE = ~0u;
constexpr unsigned NBITS = HEAP_RANGE / 8;
constexpr unsigned W0 = NBITS / 32, W1 = W0 / 32, W2 = W1 / 32, W3 = W2 / 32;
static_assert(W3 >= 1 && W3 * 32 * 32 * 32 * 32 == NBITS);
constexpr unsigned PAGE = 4096;
constexpr unsigned L0BYTES = W0 * 4;

inline unsigned lowbit(unsigned m) { return (unsigned)__builtin_ctz(m); }
inline unsigned highbit(unsigned m) { return 31u - (unsigned)__builtin_clz(m); }

class Bits {
 public:
  unsigned *l0 = 0;   // W0 words in reserved memory, committed up to the break
  bool get(unsigned i) const { return (l0[i >> 5] >> (i & 31)) & 1; }
  void set(unsigned i) {
    unsigned w = i >> 5;
    bool was = l0[w] != 0;
    l0[w] |= 1u << (i & 31);
    if (was) return;
    unsigned w1 = w >> 5;
    was = l1[w1] != 0;
    l1[w1] |= 1u << (w & 31);
    if (was) return;
    unsigned w2 = w1 >> 5;
    was = l2[w2] != 0;
    l2[w2] |= 1u << (w1 & 31);
    if (!was) l3[w2 >> 5] |= 1u << (w2 & 31);
  }
  void clear(unsigned i) {
    unsigned w = i >> 5;
    if ((l0[w] &= ~(1u << (i & 31))) != 0) return;
    unsigned w1 = w >> 5;
    if ((l1[w1] &= ~(1u << (w & 31))) != 0) return;
    unsigned w2 = w1 >> 5;
    if ((l2[w2] &= ~(1u << (w1 & 31))) != 0) return;
    l3[w2 >> 5] &= ~(1u << (w2 & 31));
  }
  // The lowest set bit at i or above, or NONE.
  unsigned next(unsigned i) const {
    if (i >= NBITS) return NONE;
    unsigned w = i >> 5;
    unsigned m = l0[w] & (~0u << (i & 31));
    if (m) return (w << 5) | lowbit(m);
    // The next word of each level that holds a bit, from the bottom up.
    unsigned i1 = w + 1, w1 = i1 >> 5;
    m = i1 < W0 ? l1[w1] & (~0u << (i1 & 31)) : 0;
    if (!m) {
      unsigned i2 = w1 + 1, w2 = i2 >> 5;
      m = i2 < W1 ? l2[w2] & (~0u << (i2 & 31)) : 0;
      if (!m) {
        unsigned i3 = w2 + 1, w3 = i3 >> 5;
        m = i3 < W2 ? l3[w3] & (~0u << (i3 & 31)) : 0;
        while (!m && ++w3 < W3) m = l3[w3];
        if (!m) return NONE;
        w2 = (w3 << 5) | lowbit(m);
        m = l2[w2];
      }
      w1 = (w2 << 5) | lowbit(m);
      m = l1[w1];
    }
    w = (w1 << 5) | lowbit(m);
    return (w << 5) | lowbit(l0[w]);
  }
  // The highest set bit at i or below, or NONE.
  unsigned prev(unsigned i) const {
    unsigned w = i >> 5;
    unsigned m = l0[w] & below_and(i & 31);
    if (m) return (w << 5) | highbit(m);
    if (w == 0) return NONE;
    unsigned i1 = w - 1, w1 = i1 >> 5;
    m = l1[w1] & below_and(i1 & 31);
    if (!m) {
      if (w1 == 0) return NONE;
      unsigned i2 = w1 - 1, w2 = i2 >> 5;
      m = l2[w2] & below_and(i2 & 31);
      if (!m) {
        if (w2 == 0) return NONE;
        unsigned i3 = w2 - 1, w3 = i3 >> 5;
        m = l3[w3] & below_and(i3 & 31);
        while (!m && w3-- > 0) m = l3[w3];
        if (!m) return NONE;
        w2 = (w3 << 5) | highbit(m);
        m = l2[w2];
      }
      w1 = (w2 << 5) | highbit(m);
      m = l1[w1];
    }
    w = (w1 << 5) | highbit(m);
    return (w << 5) | highbit(l0[w]);
  }

 private:
  unsigned l1[W1] = {}, l2[W2] = {}, l3[W3] = {};
  // Bits 0 to b of a word.
  static unsigned below_and(unsigned b) { return b == 31 ? ~0u : (2u << b) - 1; }
};

constexpr unsigned SMALL = 4096;
constexpr unsigned NCLASS = SMALL / 8 + 1;
constexpr unsigned CROWD = 64;   // more blocks of one size than this: a treap

// The sizes of 8 and 16 bytes, the fragments that splits leave most, keep
// their blocks in bitmaps of their own (an 8-byte block is too small for a
// node anyway).
constexpr unsigned NTINY = 2;
inline bool tiny(unsigned size) { return size <= 8 * NTINY; }

Bits freebits;         // every free block's start
Bits tinybits[NTINY];  // the starts of the 8- and 16-byte free blocks
unsigned *endbits;     // every free block's end (no summary levels)
Block **lists;         // each small size's array of CROWD addresses
char *indexmem;        // the bitmaps' level 0 and the arrays, reserved together
constexpr unsigned NBITMAPS = 2 + NTINY;   // with the end bits last
constexpr unsigned LISTBYTES = (NCLASS * CROWD * 4 + PAGE - 1) / PAGE * PAGE;
unsigned committed;   // bytes of each level 0 committed so far
unsigned char listpages[LISTBYTES / PAGE];   // the arrays' pages: 0 untried, 1 committed, 2 refused
int indexstate;       // 0 not tried, 1 reserved, -1 refused

// Reserves the bitmaps once, after the heap's own range.
bool index_ready() {
  if (indexstate) return indexstate > 0;
  indexmem = (char *)VirtualAlloc(0, NBITMAPS * L0BYTES + PAGE + LISTBYTES, MEM_RESERVE, PAGE_READWRITE);
  char *arrays = indexmem ? indexmem + NBITMAPS * L0BYTES + PAGE : 0;
  indexstate = indexmem ? 1 : -1;
  freebits.l0 = (unsigned *)indexmem;
  for (unsigned i = 0; i < NTINY; ++i) tinybits[i].l0 = (unsigned *)(indexmem + (1 + i) * L0BYTES);
  endbits = (unsigned *)(indexmem + (NBITMAPS - 1) * L0BYTES);
  lists = (Block **)arrays;
  return indexstate > 0;
}

// Commits the bitmaps for a heap that reaches brk, the bit of brk itself
// included (a search from the top block reads it): false when the system
// refuses (nothing changes then).
bool index_reach(unsigned brk) {
  unsigned bits = (brk - (unsigned)m_heapbase) / 8 + 1;
  unsigned bytes = (bits + 8 * PAGE - 1) / (8 * PAGE) * PAGE;
  if (bytes > L0BYTES + PAGE) bytes = L0BYTES + PAGE;   // the end bits reach the limit itself
  if (bytes <= committed) return true;
  unsigned low = bytes < L0BYTES ? bytes : L0BYTES;   // the start bitmaps stop below the limit
  for (unsigned i = 0; i + 1 < NBITMAPS && committed < low; ++i)
    if (!VirtualAlloc(indexmem + i * L0BYTES + committed, low - committed, MEM_COMMIT, PAGE_READWRITE))
      return false;
  if (!VirtualAlloc(indexmem + (NBITMAPS - 1) * L0BYTES + committed, bytes - committed, MEM_COMMIT,
                    PAGE_READWRITE))
    return false;
  committed = bytes;
  return true;
}

inline unsigned bitof(const void *p) { return (unsigned)((const char *)p - m_heapbase) >> 3; }
inline Block *blockat(unsigned bit) { return (Block *)(m_heapbase + ((size_t)bit << 3)); }

// ---- Treaps of free blocks, ordered by size and address -----------------

unsigned filled[(NCLASS + 31) / 32];   // the sizes up to SMALL that have a block
Node *large;             // sizes above SMALL, by size and address

// The treap's priority: a hash of the address that spreads any pattern of
// addresses.
inline unsigned prio(const Node *n) {
  unsigned x = (unsigned)n;
  x ^= x >> 16;
  x *= 0x85ebca6bu;
  x ^= x >> 13;
  x *= 0xc2b2ae35u;
  return x ^ (x >> 16);
}

// The order of a treap: by size, then by address (within one size's treap
// the address alone decides).
inline bool before(const Node *a, const Node *b) {
  return a->size < b->size || (a->size == b->size && a < b);
}

// The link that holds n: its parent's child field, or the root.
inline Node **holder(Node **root, Node *n) {
  Node *p = n->up;
  return !p ? root : p->left == n ? &p->left : &p->right;
}

// Lifts c, a child of its parent p, into p's place.
void rotate_up(Node **root, Node *c) {
  Node *p = c->up;
  *holder(root, p) = c;
  c->up = p->up;
  if (p->left == c) {
    p->left = c->right;
    if (c->right) c->right->up = p;
    c->right = p;
  } else {
    p->right = c->left;
    if (c->left) c->left->up = p;
    c->left = p;
  }
  p->up = c;
}

void tree_insert(Node **root, Node *x) {
  x->left = x->right = 0;
  Node *p = 0, **link = root;
  while (*link) {
    p = *link;
    link = before(x, p) ? &p->left : &p->right;
  }
  *link = x;
  x->up = p;
  unsigned px = prio(x);
  while (x->up && prio(x->up) < px) rotate_up(root, x);
}

void tree_remove(Node **root, Node *x) {
  // With two children, turn x down below them, the one of higher priority
  // lifted each time, until one side is empty; then splice x out.
  while (x->left && x->right) rotate_up(root, prio(x->left) > prio(x->right) ? x->left : x->right);
  Node *c = x->left ? x->left : x->right;
  *holder(root, x) = c;
  if (c) c->up = x->up;
}

// The first node at addr or above in the treap of one size.
Node *first_from(Node *t, unsigned addr) {
  Node *best = 0;
  while (t) {
    if ((unsigned)t >= addr) {
      best = t;
      t = t->left;
    } else {
      t = t->right;
    }
  }
  return best;
}

// The first node not ordered before (size, addr).
Node *lower_bound(Node *t, unsigned size, unsigned addr) {
  Node *best = 0;
  while (t) {
    if (t->size > size || (t->size == size && (unsigned)t >= addr)) {
      best = t;
      t = t->left;
    } else {
      t = t->right;
    }
  }
  return best;
}

// ---- The blocks of one size up to SMALL ----------------------------------

// A block that joins a crowded size (one in a treap) waits in a list of its
// size (linked through its left and right fields, its up field WAITING)
// until a search of that size needs the blocks in order; then the waiting
// ones are sorted in. Taking a waiting block out is one step, so blocks that
// are merged or taken again before anyone searches their size are never
// sorted (an exit that frees a large data set sorts nothing).
Node *const WAITING = (Node *)1;

void wait_push(Node **list, Node *x) {
  x->up = WAITING;
  x->left = 0;
  x->right = *list;
  if (*list) (*list)->left = x;
  *list = x;
}

void wait_drop(Node **list, Node *x) {
  if (x->left) x->left->right = x->right;
  else *list = x->right;
  if (x->right) x->right->left = x->left;
}

struct Size {
  unsigned count;   // blocks of this size, the waiting ones included
  unsigned held;    // of them sorted in, in the array or the treap
  bool tree;        // in the treap (held went above CROWD), else in the array
  Node *root;       // the treap
  Node *low;        // its lowest block
  Node *waiting;    // the waiting list
};
Size sizes[NCLASS];
Node *largewait;    // the waiting list of the sizes above SMALL

inline Block **list_of(unsigned c) { return lists + c * CROWD; }

// Commits the page that holds size c's array on its first use: false when
// the system refuses, and the size then keeps its blocks in a treap.
bool list_ready(unsigned c) {
  unsigned page = c * CROWD * 4 / PAGE;
  if (listpages[page] == 0) {
    bool ok = VirtualAlloc((char *)lists + page * PAGE, PAGE, MEM_COMMIT, PAGE_READWRITE) != 0;
    listpages[page] = ok ? 1 : 2;
  }
  return listpages[page] == 1;
}

// The arrays run from the highest address down, so that the lowest block,
// the one taken most, and the rest of a split, which lies low too, sit at
// the end where they move nothing.
// The number of entries of a (n, highest first) above addr: the place of
// addr among them.
inline unsigned above_count(Block *const *a, unsigned n, const void *addr) {
  if (n == 0) return 0;
  Block *const *base = a;
  while (n > 1) {
    unsigned half = n / 2;
    base = (const void *)base[half - 1] > addr ? base + half : base;
    n -= half;
  }
  return (unsigned)(base - a) + ((const void *)*base > addr);
}

// Sorts x into the array or the treap of its size c.
void sort_in(unsigned c, Node *x) {
  Size &z = sizes[c];
  Block **a = list_of(c);
  if (!z.tree) {
    if (z.held < CROWD && (z.held || list_ready(c))) {
      unsigned i = above_count(a, z.held, x);
      memmove(a + i + 1, a + i, (z.held - i) * sizeof *a);
      a[i] = (Block *)x;
      x->up = 0;
      ++z.held;
      return;
    }
    // Crowded (or no array to be had): the array moves into a treap.
    z.root = 0;
    for (unsigned i = 0; i < z.held; ++i) tree_insert(&z.root, (Node *)a[i]);
    z.low = z.held ? (Node *)a[z.held - 1] : x;
    z.tree = true;
  }
  tree_insert(&z.root, x);
  if (x < z.low) z.low = x;
  ++z.held;
}

inline void settle(unsigned c) {
  Size &z = sizes[c];
  while (Node *x = z.waiting) {
    z.waiting = x->right;
    sort_in(c, x);
  }
}

inline void settle_large() {
  while (Node *x = largewait) {
    largewait = x->right;
    tree_insert(&large, x);
  }
}

// A block joins its size's array at once (the block is at hand and the
// array is short), or waits while the size is in a treap.
void size_insert(unsigned c, Block *b) {
  Size &z = sizes[c];
  if (z.count++ == 0) filled[c >> 5] |= 1u << (c & 31);
  if (!z.tree && z.held < CROWD) sort_in(c, (Node *)b);
  else wait_push(&z.waiting, (Node *)b);
}

void size_remove(unsigned c, Block *b) {
  Size &z = sizes[c];
  if (--z.count == 0) filled[c >> 5] &= ~(1u << (c & 31));
  Node *x = (Node *)b;
  if (x->up == WAITING) {
    wait_drop(&z.waiting, x);
    return;
  }
  Block **a = list_of(c);
  if (!z.tree) {
    unsigned i = above_count(a, z.held, b);
    memmove(a + i, a + i + 1, (z.held - i - 1) * sizeof *a);
    --z.held;
    return;
  }
  if (z.low == x) {
    // The next one up: the lowest of x's right subtree, else x's parent (x
    // has no left child).
    Node *n = x->right;
    if (n) {
      while (n->left) n = n->left;
    } else {
      n = x->up;
    }
    z.low = n;
  }
  tree_remove(&z.root, x);
  if (--z.held > CROWD / 2 || !list_ready(c)) return;
  // Few again: back into the array, highest first.
  unsigned k = z.held;
  for (Node *n = z.low; n;) {
    a[--k] = (Block *)n;
    if (n->right) {
      n = n->right;
      while (n->left) n = n->left;
    } else {
      while (n->up && n->up->right == n) n = n->up;
      n = n->up;
    }
  }
  for (unsigned i = 0; i < z.held; ++i) ((Node *)a[i])->up = 0;
  z.tree = false;
  z.root = 0;
}

// The first block of size class c at address addr or above, or NULL.
Block *size_first_from(unsigned c, unsigned addr) {
  settle(c);
  Size &z = sizes[c];
  if (z.tree) return (unsigned)z.low >= addr ? (Block *)z.low : (Block *)first_from(z.root, addr);
  if (!z.held) return 0;
  Block **a = list_of(c);
  if ((unsigned)a[z.held - 1] >= addr) return a[z.held - 1];
  unsigned k = above_count(a, z.held, (const void *)(addr - 1));   // the entries at addr or above
  return k ? a[k - 1] : 0;
}

// ---- The free set --------------------------------------------------------


inline bool endbit(unsigned i) { return (endbits[i >> 5] >> (i & 31)) & 1; }

// Adds b to the free set, or takes it out, under its current size.
void link_in(Block *b) {
  unsigned bit = bitof(b);
  freebits.set(bit);
  unsigned e = bit + (b->size >> 3);
  endbits[e >> 5] |= 1u << (e & 31);
  if (tiny(b->size)) {
    unsigned c = b->size >> 3;
    tinybits[c - 1].set(bit);
    if (sizes[c].count++ == 0) filled[0] |= 1u << c;
    return;
  }
  if (b->size <= SMALL) size_insert(b->size >> 3, b);
  else wait_push(&largewait, (Node *)b);
}

void unlink(Block *b) {
  unsigned bit = bitof(b);
  freebits.clear(bit);
  unsigned e = bit + (b->size >> 3);
  endbits[e >> 5] &= ~(1u << (e & 31));
  if (tiny(b->size)) {
    unsigned c = b->size >> 3;
    tinybits[c - 1].clear(bit);
    if (--sizes[c].count == 0) filled[0] &= ~(1u << c);
    return;
  }
  if (b->size <= SMALL) size_remove(b->size >> 3, b);
  else if (((Node *)b)->up == WAITING) wait_drop(&largewait, (Node *)b);
  else tree_remove(&large, (Node *)b);
}

// Whether a free block starts at b (below the break) or ends there.
inline bool is_free(Block *b) { return (char *)b < m_heapbrk && freebits.get(bitof(b)); }
inline bool free_ends_at(Block *b) { return endbit(bitof(b)); }

// The free block below b, or NULL (the list head).
Block *below(Block *b) {
  unsigned bit = bitof(b);
  unsigned i = bit ? freebits.prev(bit - 1) : NONE;
  return i == NONE ? 0 : blockat(i);
}

// The highest free block, or NULL.
Block *highest() {
  unsigned i = m_heapbrk > m_heapbase ? freebits.prev(bitof(m_heapbrk) - 1) : NONE;
  return i == NONE ? 0 : blockat(i);
}

// The roving pointer: the free block after which the next search begins;
// NULL stands for the list head.
Block *rover;

// The first block of exactly size s above address r (0: the lowest one), or
// NULL.
Block *first_above(unsigned s, unsigned r) {
  if (tiny(s)) {
    unsigned i = tinybits[(s >> 3) - 1].next(r ? bitof((void *)r) + 1 : 0);
    return i == NONE ? 0 : blockat(i);
  }
  if (s <= SMALL) return size_first_from(s >> 3, r + 1);
  settle_large();
  Node *n = lower_bound(large, s, r + 1);
  return n && n->size == s ? (Block *)n : 0;
}

// The first block of exactly size s that a walk from the rover meets: above
// the rover, else round the circle from the lowest address (the rover's own
// block last).
Block *first_of(unsigned s) {
  Block *b = rover ? first_above(s, (unsigned)rover) : 0;
  return b ? b : first_above(s, 0);
}

inline bool class_filled(unsigned s) {
  if (s > SMALL) return large != 0 || largewait != 0;
  return (filled[(s >> 3) >> 5] >> ((s >> 3) & 31)) & 1;
}

// The smallest size of s or more that a free block has, or 0.
unsigned smallest_from(unsigned s) {
  if (s <= SMALL) {
    unsigned c = s >> 3;
    unsigned w = c >> 5;
    unsigned m = filled[w] & (~0u << (c & 31));
    while (!m && ++w < sizeof filled / sizeof *filled) m = filled[w];
    if (m) return ((w << 5) | lowbit(m)) << 3;
  }
  settle_large();
  Node *n = lower_bound(large, s, 0);
  return n ? n->size : 0;
}

// Hands out b bytes of the free block q: the front when q is b + 8 bytes or
// more (the rest stays free in its place), else the whole of it. The rover
// moves to the free block in front of q.
void *take(Block *q, unsigned b) {
  Block *prev = below(q);
  unlink(q);
  if (q->size >= b + 8) {
    Block *rest = (Block *)((char *)q + b);
    rest->size = q->size - b;
    link_in(rest);
    q->size = b;
  }
  rover = prev;
  return (char *)q + 8;
}

// Moves the break up so that a block starting at start reaches start + b
// (start + b lies above the break); false when the heap cannot grow that far.
bool grow_to(char *start, unsigned b) {
  unsigned long long want = (unsigned long long)(unsigned)start + b;
  if (want > 0xffffffffULL - 511) return false;
  unsigned nb = round512((unsigned)want);
  return index_reach(nb) && m_brk(nb) == 0;
}
}  // namespace

namespace {
void *allocate(size_t n) {
  unsigned b = block_size(n);
  if (!b) return 0;
  if (indexstate > 0) {
    // The first block of b to b + 16 bytes on the walk: the lowest above the
    // rover, else the lowest of all.
    Block *near = 0;
    for (int lap = 0; lap < 2 && !near; ++lap) {
      unsigned r = lap == 0 ? (unsigned)rover : 0;
      if (lap == 1 && !rover) break;
      for (unsigned s = b; s <= b + 16; s += 8) {
        if (!class_filled(s)) continue;
        Block *c = first_above(s, r);
        if (c && (!near || c < near)) near = c;
      }
    }
    if (near) return take(near, b);
    // Else the smallest larger block, the first one met of that size.
    if (unsigned s = smallest_from(b + 24)) return take(first_of(s), b);
  }

  // Grow the heap: extend the highest free block when it ends at the break.
  if (m_heapreserve() < 0 || !index_ready()) return 0;
  Block *last = highest();
  char *brk = m_heapbrk;
  bool extend = last && end_of(last) == brk;
  unsigned long long want = (unsigned long long)(unsigned)brk + b - (extend ? last->size : 0);
  if (want > 0xffffffffULL) return 0;
  unsigned nb = round512((unsigned)want);
  if (nb <= (unsigned)brk || !index_reach(nb) || m_brk(nb) < 0) return 0;
  Block *blk;
  if (extend) {
    blk = last;
    unlink(blk);
  } else {
    blk = (Block *)brk;
  }
  blk->size = nb - (unsigned)blk;
  link_in(blk);
  return take(blk, b);
}

}  // namespace

// A failed allocation sets errno to ENOMEM, as POSIX has it, so that a
// report of the failure names it.
extern "C" void *malloc(size_t n) {
  void *p = allocate(n);
  if (!p) errno = ENOMEM;
  return p;
}

extern "C" void free(void *p) {
  if (!p) return;
  Block *b = (Block *)((char *)p - 8);
  // The list search for b's place starts at the head unless the rover lies
  // below b; the free block in front of b is looked up only where it counts.
  if (!(rover && rover < b)) rover = 0;
  Block *next = (Block *)end_of(b);
  bool merge_next = is_free(next);
  bool merge_front = free_ends_at(b);
  Block *q = merge_front || (merge_next && rover == next) ? below(b) : 0;
  if (merge_next) {
    unlink(next);
    b->size += next->size;
    if (rover == next) rover = q;
  }
  if (merge_front) {
    unlink(q);
    q->size += b->size;
    link_in(q);
  } else {
    link_in(b);
  }
}

namespace {
void *reallocate(void *p, size_t n) {
  if (!p) return malloc(n);
  unsigned b = block_size(n);
  if (!b) return 0;
  Block *blk = (Block *)((char *)p - 8);
  unsigned s = blk->size;
  if (s >= b) {
    if (s - b >= 8) {
      Block *tail = (Block *)((char *)blk + b);
      tail->size = s - b;
      blk->size = b;
      free((char *)tail + 8);
    }
    return p;
  }
  char *brk = m_heapbrk;
  if (end_of(blk) == brk) {
    if (!grow_to((char *)blk, b)) return 0;
    blk->size = (unsigned)(m_heapbrk - (char *)blk);
    return p;
  }
  Block *nb = (Block *)end_of(blk);
  if (!(rover && rover < blk)) rover = 0;   // the search for blk's place
  if (is_free(nb)) {
    unsigned merged = s + nb->size;
    if (merged >= b) {
      if (rover == nb) rover = below(blk);
      unlink(nb);
      if (merged >= b + 8) {
        Block *rest = (Block *)((char *)blk + b);
        rest->size = merged - b;
        link_in(rest);
        blk->size = b;
      } else {
        blk->size = merged;
      }
      return p;
    }
    if (end_of(nb) == brk) {
      if (!grow_to((char *)blk, b)) return 0;
      if (rover == nb) rover = below(blk);
      unlink(nb);
      blk->size = (unsigned)(m_heapbrk - (char *)blk);
      return p;
    }
  }
  void *np = malloc(n);
  if (!np) return 0;
  memcpy(np, p, s - 8);
  free(p);
  return np;
}

}  // namespace

extern "C" void *realloc(void *p, size_t n) {
  void *q = reallocate(p, n);
  if (!q) errno = ENOMEM;
  return q;
}

extern "C" void *calloc(size_t n, size_t size) {
  unsigned long long total = (unsigned long long)n * size;
  if (total > 0xffffffffULL) {
    errno = ENOMEM;
    return 0;
  }
  void *p = malloc((size_t)total);
  if (p) memset(p, 0, (size_t)total);
  return p;
}
