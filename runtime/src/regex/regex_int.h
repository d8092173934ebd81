// Private declarations of the regular-expression area: the node program that
// regcomp builds and regexec runs.
#ifndef ZEB_REGEX_INT_H
#define ZEB_REGEX_INT_H
#include <regex.h>
#include <stdint.h>

namespace rx {

// Node kinds. A node is three words: kind, next node, value.
enum Kind : int {
  END = 0,     // value 1: success; value 0: the failure marker
  BOL,         // ^; value: NULL, or (when the program begins with it and
               // has no REG_NEWLINE) a bitmap of the bytes a match can
               // begin with
  EOL,         // $
  ANY,         // .
  SET,         // bracket set: value is a 32-byte bitmap
  NSET,        // negated bracket set (bitmap of the excluded bytes)
  ALT,         // try the branch in value, keep next as a backtrack point
  NOALT,       // no more alternatives
  EMPTY,
  CHAR,        // one character
  STR,         // value: length byte, up to 255 characters, a NUL, and the
               // index of the character a search looks for first
  CHARI,       // a letter in either case
  BOUND,       // value 0: start of word, 1: end of word
  OPEN,        // open of subexpression value
  CLOSE,       // close of subexpression value
  SAVE,        // (kinds of the sub-match backtrack records; never nodes)
  RESTORE,
  CLEAR,       // clear sub-matches: value = first | last << 16
  BACKREF,     // \1 .. \9
  SEARCH,      // try the next start position; value: NULL or a bitmap of
               // the bytes a match can begin with (NUL aside), then their
               // number when it is at most SEARCH_LISTED (else 0) and
               // those bytes
  SEARCHC,     // the same, jumping to the next occurrence of value
  SEARCHL,     // the same, at the string start and after each newline
  LSTART,      // counted loop start: value = counter, next = guard
  LGUARD,      // iteration guard: value = where the iteration began
  LCOUNT,      // counter: bytes min, max, current count, unbounded flag
  LBACK,       // end of an iteration: value = guard, next = counter
  LSIMPLE,     // loop over one single-character node: value = item, next = counter
};

struct Node {
  int kind;
  Node *next;
  uintptr_t value;
};

enum { BLOCK_NODES = 5 };
enum { SEARCH_LISTED = 8, SEARCH_SET_SIZE = 32 + 1 + SEARCH_LISTED };
struct Block {
  Block *next;
  Node node[BLOCK_NODES];
};
static_assert(sizeof(void *) != 4 || sizeof(Block) == 64, "a node block is 64 bytes");

// Counter fields packed into an LCOUNT node's value.
inline unsigned cmin(uintptr_t v) { return v & 0xff; }
inline unsigned cmax(uintptr_t v) { return (v >> 8) & 0xff; }
inline unsigned ccount(uintptr_t v) { return (v >> 16) & 0xff; }
inline bool cunbounded(uintptr_t v) { return (v >> 24) != 0; }
inline uintptr_t cpack(unsigned mn, unsigned mx, unsigned cnt, bool unb) {
  return mn | (mx << 8) | (cnt << 16) | ((uintptr_t)unb << 24);
}

inline bool bit(const unsigned char *map, unsigned c) { return map[c >> 3] & (1u << (c & 7)); }
inline void setbit(unsigned char *map, unsigned c) { map[c >> 3] |= (unsigned char)(1u << (c & 7)); }

// regexec on text at string that continues the text beginning at base (the
// characters before string count for word boundaries and line starts).
int execAt(const regex_t *preg, const char *base, const char *string, size_t nmatch,
           regmatch_t *pmatch, int eflags);

// The work after which regexec begins to remember the states it explored
// (the tests lower it to check that remembering changes no result).
extern unsigned long memo_after;

// Whether regexec looks for the literal a match begins with before it runs
// the program (the tests turn it off to check that this changes no result).
extern bool shortcuts;

// The first place at or after s that holds c or the string's terminating
// NUL.
const char *scan(const char *s, unsigned char c);
// The first place at or after s where the len bytes of text (none of them
// NUL) stand, or NULL; text[key] is the byte looked for first.
const char *findLit(const char *s, const unsigned char *text, unsigned len, unsigned key);
// The first place at or after s that holds one of the n bytes (1 to
// SEARCH_LISTED, none of them NUL) or the terminating NUL.
const char *scanAny(const char *s, const unsigned char *bytes, unsigned n);
// Whether the len bytes of text stand at a; a NUL there ends the test.
inline bool standsAt(const unsigned char *a, const unsigned char *text, unsigned len) {
  unsigned i = 0;
  while (i < len && a[i] == text[i]) i++;
  return i == len;
}

// Whether the scans take sixteen bytes at a time (SSE2).
bool wideScans();

// The blocks of sixteen bytes are read whole from an aligned address: such a
// block never crosses a page, so the bytes around the string that it holds
// are readable.
struct Blocks {
  typedef char v16 __attribute__((vector_size(16)));
  const v16 *p;
  v16 pat;

  __attribute__((target("sse2"), always_inline)) Blocks(const char *s, unsigned char c) {
    p = (const v16 *)((uintptr_t)s & ~(uintptr_t)15);
    const char ch = (char)c;
    pat = v16{ch, ch, ch, ch, ch, ch, ch, ch, ch, ch, ch, ch, ch, ch, ch, ch};
  }
  // Bits of the block's bytes that are c, and of those that are NUL.
  __attribute__((target("sse2"), always_inline)) void masks(unsigned &hit, unsigned &end) const {
    const v16 v = *p;
    hit = (unsigned)__builtin_ia32_pmovmskb128(v == pat);
    end = (unsigned)__builtin_ia32_pmovmskb128(v == v16{});
  }
};

// plainScan(true) makes the scans take one byte at a time (for the tests),
// plainScan(false) the fastest way there is.
void plainScan(bool plain);

// A literal's bytes (none of them NUL), their number and the index of the
// one a search looks for first.
struct Literal {
  const unsigned char *text;
  unsigned len, key;
};
// Whether the program is one literal alone (no anchor, word bound or
// group): its matches are the places where the literal stands. False when
// the tests have turned the shortcuts off.
bool literalAlone(const regex_t *preg, Literal *lit);

// Locale character classes and case pairs.
bool isword(unsigned c);
bool isletter(unsigned c);
unsigned otherCase(unsigned c);

}  // namespace rx
#endif
