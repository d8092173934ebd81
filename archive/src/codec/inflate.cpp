// The gzip expander: member headers (RFC 1952) and deflate data (RFC 1951),
// handed out a 32 KB window at a time.
//
// Decoding is resumable: when the window is full the decoder stops where it
// is (inside a stored block, a match, or between codes) and the caller takes
// the window; back-references reach into the previous window, which is still
// in place. The end of the input inside a member leaves the decoder through
// a jump, since nothing can be resumed after it.
//
// Each member's trailer (CRC-32 and length) is checked before its last window
// is handed out. A further member is looked for only when the caller asks for
// more after the end of one; anything but a gzip magic there ends the stream.
#include <setjmp.h>
#include <stdlib.h>
#include <string.h>
#include "codec_int.h"

namespace {
constexpr unsigned kInSize = 16384;
constexpr unsigned kWinSize = 32768;
constexpr unsigned kWinMask = kWinSize - 1;
constexpr int kWindowReady = 8;
constexpr int kReadFailed = 100;

// A decoding table entry: bits to drop, an operation and a value.
//   op kLit: val is the byte; op kEob: end of block; op kBad: invalid code;
//   op kBase | n: val is a length or distance base with n extra bits;
//   op kSub | n: val is the index of a sub-table of 2^n entries.
struct Entry {
  unsigned char op;
  unsigned char bits;
  unsigned short val;
};
constexpr unsigned char kLit = 0x00, kBase = 0x10, kEob = 0x20, kBad = 0x30, kSub = 0x40;

// Room for the largest tables the roots used here can need.
constexpr unsigned kLenRoom = 2048, kDistRoom = 1024, kCodeLenRoom = 256;

const unsigned short len_base[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                     31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const unsigned char len_extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                     2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const unsigned short dist_base[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                      33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                      1025, 1537, 2049, 3073, 4097, 6145,  8193,  12289, 16385, 24577};
const unsigned char dist_extra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                      6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
const unsigned char clen_order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Builds a two-level table for n code lengths with a first level of root
// bits. Symbols at or above nlit take their base and extra bits from the
// alphabet's tables (symbols beyond them are invalid); symbol nlit - 1 is the end
// of block when has_eob. Codes that no symbol has decode as invalid. Returns
// 0, 9 (incomplete, unless the longest length is 1), 13 (over-subscribed)
// or 4 (no room).
struct Alphabet {
  unsigned nlit;
  bool has_eob;
  const unsigned short *base;
  const unsigned char *extra;
  unsigned nbase;
};

int build_table(const unsigned char *lens, unsigned n, unsigned root, const Alphabet &abc, Entry *tab,
                unsigned room) {
  unsigned count[16] = {0};
  for (unsigned i = 0; i < n; ++i) count[lens[i] & 15]++;
  count[0] = 0;
  unsigned maxlen = 15;
  while (maxlen > 0 && count[maxlen] == 0) --maxlen;
  const Entry bad = {kBad, 1, 0};
  if (room < (1u << root)) return 4;
  for (unsigned i = 0; i < (1u << root); ++i) tab[i] = bad;
  if (maxlen == 0) return 0;  // no codes: every lookup is invalid
  int left = 1;
  for (unsigned len = 1; len <= 15; ++len) {
    left <<= 1;
    left -= (int)count[len];
    if (left < 0) return 13;
  }
  int result = left > 0 && maxlen != 1 ? 9 : 0;
  // Symbols sorted by length, then by value.
  unsigned short offs[16], sorted[320];
  offs[1] = 0;
  for (unsigned len = 1; len < 15; ++len) offs[len + 1] = (unsigned short)(offs[len] + count[len]);
  for (unsigned i = 0; i < n; ++i)
    if (lens[i]) sorted[offs[lens[i]]++] = (unsigned short)i;

  unsigned remain[16];
  for (unsigned l = 0; l < 16; ++l) remain[l] = count[l];
  unsigned next = 1u << root;  // where the next sub-table goes
  unsigned cur_prefix = ~0u, sub_base = 0, sub_bits = 0;
  unsigned code = 0, k = 0;    // canonical code, most significant bit first
  for (unsigned len = 1; len <= maxlen; ++len, code <<= 1) {
    for (unsigned j = 0; j < count[len]; ++j, ++code) {
      unsigned sym = sorted[k++];
      Entry e = {kLit, 0, (unsigned short)sym};
      if (abc.base && sym >= abc.nlit) {
        unsigned b = sym - abc.nlit;
        if (b < abc.nbase) {
          e.op = (unsigned char)(kBase | abc.extra[b]);
          e.val = abc.base[b];
        } else {
          e.op = kBad;
          e.val = 0;
        }
      } else if (abc.has_eob && sym == abc.nlit - 1) {
        e.op = kEob;
        e.val = 0;
      }
      // The code as read, least significant bit first.
      unsigned rev = 0;
      for (unsigned b = 0; b < len; ++b) rev |= ((code >> b) & 1u) << (len - 1 - b);
      --remain[len];
      if (len <= root) {
        e.bits = (unsigned char)len;
        for (unsigned i = rev; i < (1u << root); i += 1u << len) tab[i] = e;
        continue;
      }
      unsigned pre = rev & ((1u << root) - 1);
      if (pre != cur_prefix) {
        // A new sub-table, large enough for this code and the remaining ones
        // that share its prefix (they follow in canonical order).
        unsigned curr = len - root;
        int lft = 1 << curr;
        lft -= (int)(remain[len] + 1);
        while (lft > 0 && curr + root < maxlen) {
          ++curr;
          lft <<= 1;
          lft -= (int)remain[curr + root];
        }
        sub_bits = curr;
        sub_base = next;
        if (next + (1u << curr) > room) return 4;
        next += 1u << curr;
        for (unsigned i = 0; i < (1u << curr); ++i) tab[sub_base + i] = bad;
        tab[pre].op = (unsigned char)(kSub | curr);
        tab[pre].bits = (unsigned char)root;
        tab[pre].val = (unsigned short)sub_base;
        cur_prefix = pre;
      }
      e.bits = (unsigned char)(len - root);
      for (unsigned i = rev >> root; i < (1u << sub_bits); i += 1u << (len - root)) tab[sub_base + i] = e;
    }
  }
  return result;
}

const Alphabet lit_alphabet = {257, true, len_base, len_extra, 29};
const Alphabet dist_alphabet = {0, false, dist_base, dist_extra, 30};
const Alphabet clen_alphabet = {19, false, nullptr, nullptr, 0};

enum State { kBlockHeader, kStored, kHuffman, kMemberEnd, kAfterMember, kStreamEnd };

codec_read_fn reader;
bool is_open;
unsigned char *inbuf;
unsigned inpos, inlen;
bool input_ended, read_failed;
bool failed;               // an error ended the stream; reads repeat it
int failed_code;
unsigned char *window;
unsigned wpos;             // fill of the window
unsigned waiting, outpos;  // window bytes not yet handed out, and the next one
unsigned bitbuf, bitcnt;
jmp_buf eof_jump;

State state;
bool last_block;
unsigned stored_left;
unsigned copy_len, copy_dist;   // a match not yet finished
unsigned member_out;            // bytes of the member (mod 2^32)
bool member_has_window;         // the member produced 32 KB or more
unsigned crc;

// First-level sizes: 9 and 6 bits for dynamic codes, 7 and 5 for the fixed
// ones, 7 for the code-length code.
constexpr unsigned kDynLitRoot = 9, kDynDistRoot = 6, kFixLitRoot = 7, kFixDistRoot = 5, kClenRoot = 7;
Entry fixed_lit[kLenRoom], fixed_dist[kDistRoom];
bool fixed_ready;
Entry dyn_lit[kLenRoom], dyn_dist[kDistRoom];
const Entry *lit_tab, *dist_tab;
unsigned lit_root, dist_root;

// CRC-32 eight bytes at a time: table k holds the CRC of a byte followed by
// k zero bytes.
unsigned crc_tables[8][256];
bool crc_ready;

void make_crc_table() {
  for (unsigned i = 0; i < 256; ++i) {
    unsigned c = i;
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    crc_tables[0][i] = c;
  }
  for (unsigned i = 0; i < 256; ++i)
    for (int t = 1; t < 8; ++t) {
      unsigned c = crc_tables[t - 1][i];
      crc_tables[t][i] = crc_tables[0][c & 0xFF] ^ (c >> 8);
    }
  crc_ready = true;
}

unsigned crc_update(unsigned c, const unsigned char *p, unsigned n) {
  c = ~c;
  while (n && ((unsigned long)p & 3)) {
    c = crc_tables[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
    --n;
  }
  while (n >= 8) {
    unsigned a, b;
    memcpy(&a, p, 4);
    memcpy(&b, p + 4, 4);
    a ^= c;
    c = crc_tables[7][a & 0xFF] ^ crc_tables[6][(a >> 8) & 0xFF] ^ crc_tables[5][(a >> 16) & 0xFF] ^
        crc_tables[4][a >> 24] ^ crc_tables[3][b & 0xFF] ^ crc_tables[2][(b >> 8) & 0xFF] ^
        crc_tables[1][(b >> 16) & 0xFF] ^ crc_tables[0][b >> 24];
    p += 8;
    n -= 8;
  }
  while (n--) c = crc_tables[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
  return ~c;
}

// A failing callback (its report made) ends the stream like its end, but
// without an error text of the codec's own.
bool refill() {
  if (input_ended) return false;
  int r = reader(inbuf, (int)kInSize);
  if (r > 0 && (unsigned)r <= kInSize) {
    inpos = 0;
    inlen = (unsigned)r;
    return true;
  }
  input_ended = true;
  if (r != 0) read_failed = true;
  return false;
}

[[noreturn]] void input_end() { longjmp(eof_jump, read_failed ? kReadFailed : 14); }

// At least n (at most 24) bits in the buffer, or the end of the input.
inline void need(unsigned n) {
  while (bitcnt < n) {
    if (inpos == inlen && !refill()) input_end();
    bitbuf |= (unsigned)inbuf[inpos++] << bitcnt;
    bitcnt += 8;
  }
}

// Up to n bits, as many as the input still holds; for table lookups, where
// a short code near the end needs fewer bits than the longest one.
inline void want(unsigned n) {
  while (bitcnt < n) {
    if (inpos == inlen && !refill()) return;
    bitbuf |= (unsigned)inbuf[inpos++] << bitcnt;
    bitcnt += 8;
  }
}

inline unsigned take(unsigned n) {
  need(n);
  unsigned v = bitbuf & ((1u << n) - 1);
  bitbuf >>= n;
  bitcnt -= n;
  return v;
}

// One whole byte: from the bit buffer first (after a byte boundary), then
// from the input. -1 at the end of the input.
int next_byte() {
  if (bitcnt >= 8) {
    int b = (int)(bitbuf & 0xFF);
    bitbuf >>= 8;
    bitcnt -= 8;
    return b;
  }
  if (inpos == inlen && !refill()) return -1;
  return inbuf[inpos++];
}

inline const Entry &lookup(const Entry *tab, unsigned root) {
  want(15);
  const Entry *e = &tab[bitbuf & ((1u << root) - 1)];
  if (e->op & kSub) {
    if (bitcnt < root) input_end();
    unsigned sb = e->op & 0x0F;
    const Entry *s = &tab[e->val + ((bitbuf >> root) & ((1u << sb) - 1))];
    if (bitcnt < root + s->bits) input_end();
    bitbuf >>= root;
    bitcnt -= root;
    e = s;
  } else if (bitcnt < e->bits) {
    input_end();
  }
  bitbuf >>= e->bits;
  bitcnt -= e->bits;
  return *e;
}

void prepare_fixed() {
  if (fixed_ready) return;
  unsigned char lens[288];
  for (unsigned i = 0; i < 144; ++i) lens[i] = 8;
  for (unsigned i = 144; i < 256; ++i) lens[i] = 9;
  for (unsigned i = 256; i < 280; ++i) lens[i] = 7;
  for (unsigned i = 280; i < 288; ++i) lens[i] = 8;
  // Symbols 286 and 287 and distances 30 and 31 have codes but no meaning:
  // they decode as invalid. The distance code of 30 is incomplete.
  build_table(lens, 288, kFixLitRoot, lit_alphabet, fixed_lit, kLenRoom);
  unsigned char dl[30];
  for (unsigned i = 0; i < 30; ++i) dl[i] = 5;
  build_table(dl, 30, kFixDistRoot, dist_alphabet, fixed_dist, kDistRoom);
  fixed_ready = true;
}

int read_dynamic_tables() {
  unsigned nlit = take(5) + 257;
  unsigned ndist = take(5) + 1;
  unsigned nclen = take(4) + 4;
  if (nlit > 286 || ndist > 30) return 5;
  unsigned char clens[19] = {0};
  for (unsigned i = 0; i < nclen; ++i) clens[clen_order[i]] = (unsigned char)take(3);
  Entry clen_tab[kCodeLenRoom];
  int r = build_table(clens, 19, kClenRoot, clen_alphabet, clen_tab, kCodeLenRoom);
  if (r) return r;
  unsigned char lens[286 + 30];
  unsigned total = nlit + ndist, i = 0;
  while (i < total) {
    const Entry &e = lookup(clen_tab, kClenRoot);
    if (e.op == kBad) return 5;
    unsigned sym = e.val;
    if (sym < 16) {
      lens[i++] = (unsigned char)sym;
      continue;
    }
    unsigned rep;
    unsigned char v = 0;
    if (sym == 16) {
      if (i == 0) return 5;
      v = lens[i - 1];
      rep = 3 + take(2);
    } else if (sym == 17) {
      rep = 3 + take(3);
    } else {
      rep = 11 + take(7);
    }
    if (i + rep > total) return 5;
    while (rep--) lens[i++] = v;
  }
  // A code without an end of block could never end its block.
  if (lens[256] == 0) return 5;
  r = build_table(lens, nlit, kDynLitRoot, lit_alphabet, dyn_lit, kLenRoom);
  if (r) return r;
  r = build_table(lens + nlit, ndist, kDynDistRoot, dist_alphabet, dyn_dist, kDistRoom);
  if (r) return r;
  lit_tab = dyn_lit;
  lit_root = kDynLitRoot;
  dist_tab = dyn_dist;
  dist_root = kDynDistRoot;
  return 0;
}

// Copies a pending match into the window; false when the window filled.
// The source lies behind the write position in this pass of the window, or
// ahead of it: bytes of the previous window, possibly wrapping at its end.
inline bool run_copy() {
  while (copy_len) {
    unsigned room = kWinSize - wpos;
    unsigned n = copy_len < room ? copy_len : room;
    unsigned from = (wpos - copy_dist) & kWinMask;
    unsigned char *w = window;
    if (from < wpos ? wpos - from >= n : from + n <= kWinSize) {
      // No overlap that a forward copy would get wrong.
      memmove(w + wpos, w + from, n);
      wpos += n;
    } else {
      unsigned wp = wpos, f = from;
      for (unsigned k = 0; k < n; ++k) {
        w[wp++] = w[f];
        f = (f + 1) & kWinMask;
      }
      wpos = wp;
    }
    copy_len -= n;
    if (wpos == kWinSize) return false;
  }
  return true;
}

// Decodes one Huffman block: 0 at its end, kWindowReady when the window is
// full (the place is kept), else an error code. The common case works on
// local copies of the bit buffer and refills two bytes at a time while the
// input buffer holds enough; near its end it goes through the careful path.
int decode_huffman() {
  if (copy_len && !run_copy()) return kWindowReady;
  const Entry *lt = lit_tab, *dt = dist_tab;
  const unsigned lmask = (1u << lit_root) - 1, dmask = (1u << dist_root) - 1;
  const unsigned lr = lit_root, dr = dist_root;
  unsigned char *win = window;
  for (;;) {
    if (wpos == kWinSize) return kWindowReady;
    Entry e;
    if (inlen - inpos >= 8) {
      // Fast path: at least 8 input bytes are here, enough for one whole
      // length/distance pair (at most 48 bits) after the refills below.
      unsigned bb = bitbuf, bc = bitcnt, ip = inpos;
      const unsigned char *in = inbuf;
      if (bc < 15) {
        bb |= ((unsigned)in[ip] | (unsigned)in[ip + 1] << 8) << bc;
        ip += 2;
        bc += 16;
      }
      e = lt[bb & lmask];
      if (e.op & kSub) {
        bb >>= lr;
        bc -= lr;
        e = lt[e.val + (bb & ((1u << (e.op & 0x0F)) - 1))];
      }
      bb >>= e.bits;
      bc -= e.bits;
      if (e.op == kLit) {
        win[wpos++] = (unsigned char)e.val;
        bitbuf = bb;
        bitcnt = bc;
        inpos = ip;
        continue;
      }
      if (e.op == kEob) {
        bitbuf = bb;
        bitcnt = bc;
        inpos = ip;
        return 0;
      }
      if ((e.op & 0xF0) != kBase) return 5;
      unsigned len = e.val, ex = e.op & 0x0F;
      if (bc < 15) {
        bb |= ((unsigned)in[ip] | (unsigned)in[ip + 1] << 8) << bc;
        ip += 2;
        bc += 16;
      }
      len += bb & ((1u << ex) - 1);
      bb >>= ex;
      bc -= ex;
      if (bc < 15) {
        bb |= ((unsigned)in[ip] | (unsigned)in[ip + 1] << 8) << bc;
        ip += 2;
        bc += 16;
      }
      Entry d = dt[bb & dmask];
      if (d.op & kSub) {
        bb >>= dr;
        bc -= dr;
        d = dt[d.val + (bb & ((1u << (d.op & 0x0F)) - 1))];
      }
      bb >>= d.bits;
      bc -= d.bits;
      if ((d.op & 0xF0) != kBase) return 5;
      unsigned dist = d.val;
      ex = d.op & 0x0F;
      if (bc < 13) {
        bb |= ((unsigned)in[ip] | (unsigned)in[ip + 1] << 8) << bc;
        ip += 2;
        bc += 16;
      }
      dist += bb & ((1u << ex) - 1);
      bb >>= ex;
      bc -= ex;
      bitbuf = bb;
      bitcnt = bc;
      inpos = ip;
      // A distance beyond what this member has produced reaches nothing.
      if (!member_has_window && dist > member_out + wpos) return 5;
      unsigned from = (wpos - dist) & kWinMask;
      if (len <= kWinSize - wpos && from < wpos && dist >= len) {
        unsigned char *o = win + wpos, *f = win + from;
        if (len <= 16)
          for (unsigned k = 0; k < len; ++k) o[k] = f[k];
        else
          memcpy(o, f, len);
        wpos += len;
        continue;
      }
      copy_len = len;
      copy_dist = dist;
      if (!run_copy()) return kWindowReady;
      continue;
    }
    // Careful path: the input may end inside this code.
    e = lookup(lt, lr);
    if (e.op == kLit) {
      win[wpos++] = (unsigned char)e.val;
      continue;
    }
    if (e.op == kEob) return 0;
    if ((e.op & 0xF0) != kBase) return 5;
    unsigned len = e.val;
    unsigned ex = e.op & 0x0F;
    if (ex) len += take(ex);
    const Entry &d = lookup(dt, dist_root);
    if ((d.op & 0xF0) != kBase) return 5;
    unsigned dist = d.val;
    ex = d.op & 0x0F;
    if (ex) dist += take(ex);
    if (!member_has_window && dist > member_out + wpos) return 5;
    copy_len = len;
    copy_dist = dist;
    if (!run_copy()) return kWindowReady;
  }
}

// Runs the blocks until the window is full (kWindowReady), the member has
// ended (kWindowReady, state kMemberEnd), or an error.
int decode_blocks() {
  for (;;) {
    switch (state) {
    case kBlockHeader: {
      last_block = take(1) != 0;
      unsigned type = take(2);
      if (type == 0) {
        bitbuf >>= bitcnt & 7;
        bitcnt -= bitcnt & 7;
        unsigned len = take(16);
        unsigned nlen = take(16);
        if ((len ^ 0xFFFF) != nlen) return 5;
        stored_left = len;
        state = kStored;
      } else if (type == 1) {
        prepare_fixed();
        lit_tab = fixed_lit;
        lit_root = kFixLitRoot;
        dist_tab = fixed_dist;
        dist_root = kFixDistRoot;
        copy_len = 0;
        state = kHuffman;
      } else if (type == 2) {
        int r = read_dynamic_tables();
        if (r) return r;
        copy_len = 0;
        state = kHuffman;
      } else {
        return 5;
      }
      break;
    }
    case kStored: {
      while (stored_left) {
        if (wpos == kWinSize) return kWindowReady;
        // Bytes still in the bit buffer come first (whole bytes only here).
        if (bitcnt >= 8) {
          window[wpos++] = (unsigned char)bitbuf;
          bitbuf >>= 8;
          bitcnt -= 8;
          --stored_left;
          continue;
        }
        if (inpos == inlen && !refill()) input_end();
        unsigned n = inlen - inpos;
        if (n > stored_left) n = stored_left;
        if (n > kWinSize - wpos) n = kWinSize - wpos;
        memcpy(window + wpos, inbuf + inpos, n);
        inpos += n;
        wpos += n;
        stored_left -= n;
      }
      state = last_block ? kMemberEnd : kBlockHeader;
      break;
    }
    case kHuffman: {
      int r = decode_huffman();
      if (r) return r;
      state = last_block ? kMemberEnd : kBlockHeader;
      break;
    }
    default:
      return 0;
    }
    if (state == kMemberEnd) return kWindowReady;
  }
}

// The code for an end of the input outside the decoder.
int eof_code() { return read_failed ? kReadFailed : 14; }

// The member's trailer, read after its last block: CRC-32 and length.
int check_trailer() {
  bitbuf >>= bitcnt & 7;
  bitcnt -= bitcnt & 7;
  unsigned v[2];
  for (int w = 0; w < 2; ++w) {
    unsigned x = 0;
    for (int k = 0; k < 4; ++k) {
      int b = next_byte();
      if (b < 0) return eof_code();
      x |= (unsigned)b << (8 * k);
    }
    v[w] = x;
  }
  if (v[0] != crc || v[1] != member_out) return 5;
  return 0;
}

// The member header after the magic and the method byte; 0 or an error.
int read_header_rest(int method) {
  if (method != 8) return 12;
  int flags = next_byte();
  if (flags < 0) return eof_code();
  if (flags & 0xE2) return 12;
  for (int i = 0; i < 6; ++i)
    if (next_byte() < 0) return eof_code();
  if (flags & 0x04) {
    int lo = next_byte(), hi = next_byte();
    if (lo < 0 || hi < 0) return eof_code();
    for (unsigned n = (unsigned)lo | (unsigned)hi << 8; n; --n)
      if (next_byte() < 0) return eof_code();
  }
  for (int f = 0x08; f <= 0x10; f <<= 1) {
    if (!(flags & f)) continue;
    for (;;) {
      int b = next_byte();
      if (b < 0) return eof_code();
      if (b == 0) break;
    }
  }
  return 0;
}

void start_member() {
  state = kBlockHeader;
  crc = 0;
  member_out = 0;
  member_has_window = false;
  copy_len = 0;
  stored_left = 0;
}

void free_buffers() {
  free(inbuf);
  free(window);
  inbuf = window = nullptr;
}
}  // namespace

namespace {
int fail(int code) {
  failed = true;
  failed_code = code;
  codec_experr = code;
  return -1;
}
}  // namespace

int inflate_open(codec_read_fn rd, const unsigned char *head3) {
  if (is_open) {
    codec_experr = 6;
    return -1;
  }
  if (head3[0] != 0x1F) {
    codec_experr = 2;
    return 0;
  }
  if (head3[1] != 0x8B && head3[1] != 0x9E) {
    codec_experr = 12;
    return -1;
  }
  if (!inbuf) inbuf = (unsigned char *)malloc(kInSize);
  if (!window) window = (unsigned char *)malloc(kWinSize);
  if (!inbuf || !window) {
    free_buffers();
    codec_experr = 4;
    return -1;
  }
  if (!crc_ready) make_crc_table();
  reader = rd;
  inpos = inlen = 0;
  input_ended = read_failed = failed = false;
  bitbuf = bitcnt = 0;
  wpos = waiting = outpos = 0;
  int r = read_header_rest(head3[2]);
  if (r) {
    codec_experr = r == kReadFailed ? 0 : r;
    if (r == 12) free_buffers();
    return -1;
  }
  start_member();
  is_open = true;
  codec_experr = 0;
  return 1;
}

int inflate_read(void *buf, int n) {
  if (!is_open) {
    codec_experr = 1;
    return -1;
  }
  if (failed) {
    codec_experr = failed_code;
    return -1;
  }
  if (n <= 0) return 0;
  while (!waiting) {
    if (state == kStreamEnd) {
      codec_experr = 0;
      return 0;
    }
    if (state == kAfterMember) {
      // A further member, or the end of the stream.
      int b0 = next_byte();
      int b1 = b0 == 0x1F ? next_byte() : -1;
      if (b0 != 0x1F || (b1 != 0x8B && b1 != 0x9E)) {
        state = kStreamEnd;
        continue;
      }
      int method = next_byte();
      int r = method < 0 ? eof_code() : read_header_rest(method);
      if (r) return fail(r == kReadFailed ? 0 : r);
      start_member();
      continue;
    }
    int r = setjmp(eof_jump);
    if (r == 0) r = decode_blocks();
    if (r != kWindowReady) return fail(r == kReadFailed ? 0 : r ? r : 5);
    crc = crc_update(crc, window, wpos);
    if (wpos == kWinSize) member_has_window = true;
    member_out += wpos;
    if (state == kMemberEnd) {
      int t = check_trailer();
      if (t) return fail(t == kReadFailed ? 0 : t);
      state = kAfterMember;
    }
    waiting = wpos;
    outpos = 0;
    wpos = 0;
  }
  unsigned m = waiting < (unsigned)n ? waiting : (unsigned)n;
  memcpy(buf, window + outpos, m);
  outpos += m;
  waiting -= m;
  codec_experr = 0;
  return (int)m;
}

int inflate_close(int keep) {
  if (!is_open) {
    codec_experr = 1;
    return -1;
  }
  if (!keep) free_buffers();
  is_open = false;
  return 0;
}

int inflate_between_members(void) { return is_open && state == kAfterMember && waiting == 0; }

const char *inflate_error_text(void) {
  switch (codec_experr) {
  case 9: return "4031##incomplete huffman table";
  case 10: return "4032##incomplete literal tree";
  case 11: return "4033##incomplete distance tree";
  case 12: return "4034##compression method not supported";
  case 13: return "4035##more codes than bits";
  case 14: return "4036##unexpected end of file";
  default: return "641##unknown error";
  }
}
