// The LZW expander for .Z streams, and the front door of the gzip expander.
//
// Codes are read in groups of `width` bytes (eight codes a group); a clear
// code or a change of width abandons the rest of the group. Input comes from
// the callback into a buffer, asked for only when a byte is needed. A
// callback that delivers fewer bytes than asked is not at its end: when a
// group then lacks bytes, what was produced is handed out first and the next
// call fetches the rest of the group. Only a callback result of 0 ends the
// stream.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zeb/msg.h>
#include "codec_int.h"

int codec_experr;
int codec_badwidth;

namespace {
constexpr int kInitBits = 9;
constexpr int kMaxBits = 16;
constexpr unsigned kClear = 256;
constexpr unsigned kStackStart = 2000;
constexpr unsigned kStackGrow = 1000;

// Results of next_code besides a code.
constexpr int kEnd = -1;     // the callback's real end
constexpr int kPause = -2;   // a group came short: hand out what was made
constexpr int kFail = -3;    // the callback failed

codec_read_fn reader;
bool lzw_open, gzip_open;
bool started, finished, failed;
bool block_mode;
int maxbits;               // the largest width (a header of 9 is taken as 10)
unsigned maxmaxcode;       // 2^maxbits - 1
int width;                 // the current width
unsigned maxcode;          // the largest code of the current width
unsigned free_code;        // next entry; 0 once the table is full
int oldcode;               // -1 before the first code
unsigned char finchar;
bool clear_flag;

unsigned short *prefix;
unsigned char *suffix;
unsigned short *lengths;   // the length of each entry's string
unsigned table_size;       // entries in prefix, suffix and lengths

constexpr unsigned kInSize = 4096;
unsigned char *inbuf;
unsigned inpos, inlen;
bool last_short;           // the last callback call gave fewer bytes than asked

unsigned char *stack;      // strings are built from the top downwards
unsigned stack_size;
unsigned char *pending;    // bytes of the last string not yet handed out
unsigned pending_len;

// The input group: up to 16 bytes, two zero bytes after them so that a code
// can always be taken from three bytes.
unsigned char group[kMaxBits + 2];
unsigned group_have;       // bytes of the group delivered so far
unsigned group_want;       // bytes the group should hold (its width)
unsigned group_bits;       // group_have * 8
unsigned bit_offset;
int short_state;           // 0 whole group, 1 short group, 2 short and reported

bool get_stack() {
  if (stack) return true;
  stack = (unsigned char *)malloc(kStackStart);
  if (!stack) return false;
  stack_size = kStackStart;
  return true;
}

// Makes room below p for one more byte; the string already built (p up to
// the top) moves to the top of the larger stack.
unsigned char *grow_stack(unsigned char *p) {
  unsigned used = (unsigned)(stack + stack_size - p);
  unsigned char *n = (unsigned char *)malloc(stack_size + kStackGrow);
  if (!n) return nullptr;
  memcpy(n + stack_size + kStackGrow - used, p, used);
  free(stack);
  stack = n;
  stack_size += kStackGrow;
  return stack + stack_size - used;
}

void free_tables() {
  free(prefix);
  free(suffix);
  free(lengths);
  prefix = nullptr;
  suffix = nullptr;
  lengths = nullptr;
  table_size = 0;
}

bool get_tables(unsigned entries) {
  if (prefix && table_size >= entries) return true;
  free_tables();
  prefix = (unsigned short *)malloc(entries * sizeof *prefix);
  suffix = (unsigned char *)malloc(entries);
  lengths = (unsigned short *)malloc(entries * sizeof *lengths);
  if (!prefix || !suffix || !lengths) {
    free_tables();
    return false;
  }
  table_size = entries;
  return true;
}

// Moves up to n bytes of input to p, calling the callback when the buffer is
// empty. The count moved; 0 at the end (kEnd in *why), -1 on a failure, or 0
// with kPause when the buffer is empty after a short callback read and the
// caller may stop for now.
int take_input(unsigned char *p, unsigned n, bool may_pause, int *why) {
  if (inpos == inlen) {
    if (last_short && may_pause) {
      last_short = false;
      *why = kPause;
      return 0;
    }
    int r = reader(inbuf, (int)kInSize);
    if (r < 0 || r > (int)kInSize) {
      *why = kFail;
      return -1;
    }
    if (r == 0) {
      *why = kEnd;
      return 0;
    }
    inpos = 0;
    inlen = (unsigned)r;
    last_short = r < (int)kInSize;
  }
  unsigned m = inlen - inpos;
  if (m > n) m = n;
  memcpy(p, inbuf + inpos, m);
  inpos += m;
  return (int)m;
}

// The code of `width` bits at the group's bit offset, least significant
// bit first; the offset moves past it.
inline int take_code() {
  unsigned o = bit_offset;
  const unsigned char *b = group + (o >> 3);
  unsigned v = (unsigned)b[0] | (unsigned)b[1] << 8 | (unsigned)b[2] << 16;
  bit_offset = o + width;
  return (int)((v >> (o & 7)) & ((1u << width) - 1));
}

// The next code, or kEnd, kPause (only when may_pause), kFail. The common
// case (a code inside the current group) is taken inline by expand_read.
int next_code(bool may_pause) {
  for (;;) {
    bool change = clear_flag || free_code > maxcode;
    if (!change && group_bits >= bit_offset + (unsigned)width) return take_code();
    int why = 0;
    if (short_state) {
      // The group lacks bytes: they come next in the stream, whether its
      // codes are still wanted or the group is being abandoned.
      int r = take_input(group + group_have, group_want - group_have, may_pause && short_state == 1, &why);
      if (r < 0) return kFail;
      if (r == 0) {
        if (why == kPause) short_state = 2;
        return why;
      }
      group_have += r;
      group_bits = group_have * 8;
      if (group_have == group_want) short_state = 0;
      continue;
    }
    if (free_code > maxcode) {
      ++width;
      maxcode = width == maxbits ? maxmaxcode : (1u << width) - 1;
    }
    if (clear_flag) {
      width = kInitBits;
      maxcode = (1u << kInitBits) - 1;
      clear_flag = false;
    }
    memset(group, 0, sizeof group);
    group_want = width;
    bit_offset = 0;
    group_have = group_bits = 0;
    int r;
    if (inlen - inpos >= (unsigned)width) {
      memcpy(group, inbuf + inpos, width);
      inpos += width;
      r = width;
    } else {
      // A group is taken whole or not at all when the stream ends here.
      r = take_input(group, width, false, &why);
      if (r < 0) return kFail;
      if (r == 0) return kEnd;
    }
    group_have = r;
    group_bits = group_have * 8;
    short_state = group_have < group_want ? 1 : 0;
  }
}

int corrupt() {
  codec_experr = 5;
  failed = true;
  return -1;
}
}  // namespace

int expand_open(codec_read_fn rd) {
  if (lzw_open || gzip_open) {
    codec_experr = 6;
    return -1;
  }
  reader = rd;
  // The first three bytes; a short count is not the end of the input.
  unsigned char head[3];
  int got = 0;
  while (got < 3) {
    int r = rd(head + got, 3 - got);
    if (r < 0) return -1;
    if (r == 0) break;
    if (r > 3 - got) return -1;
    got += r;
  }
  if (got < 3) {
    codec_experr = 2;
    return 0;
  }
  if (head[0] == 0x1F && head[1] == 0x9D) {
    int bits = head[2] & 0x1F;
    if (bits > kMaxBits || bits < kInitBits) {
      codec_badwidth = bits;
      codec_experr = 3;
      return -1;
    }
    if (bits == kInitBits) bits = 10;
    if (!inbuf) inbuf = (unsigned char *)malloc(kInSize);
    if (!inbuf || !get_stack() || !get_tables(1u << bits)) {
      codec_experr = 4;
      return -1;
    }
    block_mode = (head[2] & 0x80) != 0;
    maxbits = bits;
    maxmaxcode = (1u << bits) - 1;
    lzw_open = true;
    started = finished = failed = false;
    clear_flag = true;
    pending_len = 0;
    group_have = group_want = group_bits = bit_offset = 0;
    short_state = 0;
    inpos = inlen = 0;
    last_short = false;
    for (unsigned i = 0; i < 256; ++i) lengths[i] = 1;
    codec_experr = 0;
    return 1;
  }
  int r = inflate_open(rd, head);
  if (r == 1) gzip_open = true;
  return r;
}

int expand_read(void *buf, int n) {
  if (gzip_open) return inflate_read(buf, n);
  if (!lzw_open) {
    codec_experr = 1;
    return -1;
  }
  if (failed) return -1;
  if (n <= 0) return 0;
  unsigned char *out = (unsigned char *)buf;
  unsigned want = (unsigned)n, made = 0;
  if (pending_len) {
    unsigned m = pending_len < want ? pending_len : want;
    memcpy(out, pending, m);
    pending += m;
    pending_len -= m;
    made = m;
    if (pending_len) return (int)made;
  }
  if (finished) return (int)made;
  if (!started) {
    started = true;
    width = kInitBits;
    maxcode = (1u << kInitBits) - 1;
    clear_flag = false;
    free_code = block_mode ? 257 : 256;
    oldcode = -1;
  }
  while (made < want) {
    int code;
    if (!clear_flag && free_code <= maxcode && group_bits >= bit_offset + (unsigned)width) {
      code = take_code();
    } else {
      code = next_code(made > 0);
      if (code == kPause) break;
      if (code == kEnd) {
        finished = true;
        break;
      }
      if (code == kFail) {
        failed = true;
        return -1;
      }
    }
    if (oldcode < 0) {
      // The first code of the stream stands for a byte.
      if (code >= 256) return corrupt();
      oldcode = code;
      finchar = (unsigned char)code;
      out[made++] = finchar;
      continue;
    }
    if (block_mode && code == (int)kClear) {
      clear_flag = true;
      free_code = 256;
      continue;
    }
    unsigned c = (unsigned)code;
    bool repeat = false;   // the code just being defined: old string + its first byte
    unsigned len;
    if (free_code != 0 && c >= free_code) {
      if (c > free_code) return corrupt();
      repeat = true;
      len = lengths[oldcode] + 1u;
    } else {
      len = lengths[c];
    }
    unsigned room = want - made;
    if (len <= room) {
      // The string goes straight into the caller's buffer, last byte first.
      unsigned char *e = out + made + len;
      if (repeat) {
        *--e = finchar;
        c = (unsigned)oldcode;
      }
      while (c >= 256) {
        *--e = suffix[c];
        c = prefix[c];
      }
      *--e = (unsigned char)c;
      made += len;
    } else {
      // Too long for what is asked: built on the stack, the rest kept.
      while (stack_size < len) {
        unsigned char *p = grow_stack(stack + stack_size);
        if (!p) {
          codec_experr = 4;
          failed = true;
          return -1;
        }
      }
      unsigned char *e = stack + len;
      if (repeat) {
        *--e = finchar;
        c = (unsigned)oldcode;
      }
      while (c >= 256) {
        *--e = suffix[c];
        c = prefix[c];
      }
      *--e = (unsigned char)c;
      memcpy(out + made, stack, room);
      made = want;
      pending = stack + room;
      pending_len = len - room;
    }
    finchar = (unsigned char)c;
    if (free_code != 0) {
      prefix[free_code] = (unsigned short)oldcode;
      suffix[free_code] = finchar;
      lengths[free_code] = (unsigned short)(lengths[oldcode] + 1u);
      free_code = free_code == maxmaxcode ? 0 : free_code + 1;
    }
    oldcode = code;
  }
  return (int)made;
}

int expand_close(int keep) {
  if (gzip_open) {
    gzip_open = false;
    return inflate_close(keep);
  }
  if (!lzw_open) {
    codec_experr = 1;
    return -1;
  }
  if (!keep) {
    free_tables();
    free(stack);
    free(inbuf);
    stack = nullptr;
    inbuf = nullptr;
    stack_size = 0;
  }
  lzw_open = false;
  pending_len = 0;
  return 0;
}

int expand_between_members(void) { return gzip_open && inflate_between_members(); }

const char *expand_error_text(void) {
  static char formatted[120];
  switch (codec_experr) {
  case 0: return nullptr;
  case 1: return "635##not initialized";
  case 2: return "636##not in compressed format";
  case 3:
    snprintf(formatted, sizeof formatted,
             m_strmsg("637##compressed with %d bits, can only handle %d bits"), codec_badwidth,
             kMaxBits);
    return formatted;
  case 4: return "638##no space for decompress tables";
  case 5: return "639##compressed file is corrupt";
  case 6: return "640##not closed";
  default: return inflate_error_text();
  }
}
