// The LZW compressor: .Z streams with codes of 9 up to the chosen width,
// block mode, the table cleared as soon as it is full.
//
// Strings live in an open-addressed hash table twice the size of the code
// space (for 16 bits: 65536 slots for 61440 codes); slots 0-256 hold the
// single bytes and the clear code. The current string is a slot.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zeb/msg.h>
#include "codec.h"

namespace {
constexpr int kInitBits = 9;
constexpr int kMaxBits = 16;
constexpr unsigned kClear = 256;
constexpr unsigned short kEmpty = 0xFFFF;

codec_write_fn writer;
bool is_open;
int error_code;
int maxbits;
unsigned code_limit;       // codes available: 2^maxbits, 61440 for 16 bits
unsigned hash_mask;
unsigned table_size;       // slots wanted by this stream
unsigned short *codes, *prefixes;
unsigned char *suffixes;
unsigned tables_have;      // slots of the tables held

bool started;              // the first byte has been taken
unsigned string;           // slot of the current string
unsigned free_code;
int width;
unsigned maxcode;
unsigned char group[kMaxBits + 2];
unsigned bit_offset;
unsigned group_bits;       // width * 8
unsigned long long bytes_in, bytes_out;

void reset_table() {
  for (unsigned i = 0; i < table_size; ++i) codes[i] = kEmpty;
  for (unsigned i = 0; i <= kClear; ++i) {
    codes[i] = (unsigned short)i;
    prefixes[i] = (unsigned short)kClear;
    suffixes[i] = (unsigned char)i;
  }
}

void output(unsigned code) {
  unsigned o = bit_offset;
  unsigned v = code << (o & 7);
  unsigned char *b = group + (o >> 3);
  b[0] |= (unsigned char)v;
  b[1] |= (unsigned char)(v >> 8);
  b[2] |= (unsigned char)(v >> 16);
  bit_offset = o + width;
  if (bit_offset == group_bits) {
    writer(group, width);
    bytes_out += width;
    memset(group, 0, sizeof group);
    bit_offset = 0;
  }
}

// Zero codes until the group has gone out: the expander abandons the rest of
// a group at a clear and at a change of width.
void pad_group() {
  while (bit_offset != 0) output(0);
}

void set_width(int w) {
  width = w;
  group_bits = (unsigned)w * 8;
  maxcode = w == maxbits ? code_limit : (1u << w) - 1;
}

void free_tables() {
  free(codes);
  free(prefixes);
  free(suffixes);
  codes = prefixes = nullptr;
  suffixes = nullptr;
  tables_have = 0;
}
}  // namespace

int compress_open(codec_write_fn wr, int bits) {
  if (is_open) {
    error_code = 4;
    return -1;
  }
  if (bits < kInitBits || bits > kMaxBits) {
    error_code = 2;
    return -1;
  }
  maxbits = bits;
  code_limit = bits == kMaxBits ? 0xF000u : 1u << bits;
  hash_mask = bits == kMaxBits ? 0xFFFFu : (1u << (bits + 1)) - 1;
  table_size = hash_mask + 1;
  if (tables_have < table_size) {
    free_tables();
    codes = (unsigned short *)malloc(table_size * sizeof *codes);
    prefixes = (unsigned short *)malloc(table_size * sizeof *prefixes);
    suffixes = (unsigned char *)malloc(table_size);
    if (!codes || !prefixes || !suffixes) {
      free_tables();
      error_code = 3;
      return -1;
    }
    tables_have = table_size;
  }
  writer = wr;
  unsigned char head[3] = {0x1F, 0x9D, (unsigned char)(0x80 | bits)};
  wr(head, 3);
  bytes_out = 3;
  bytes_in = 0;
  set_width(kInitBits);
  maxcode = (1u << kInitBits) - 1;
  free_code = 257;
  memset(group, 0, sizeof group);
  bit_offset = 0;
  started = false;
  reset_table();
  is_open = true;
  error_code = 0;
  return 0;
}

int compress_write(const void *buf, int n) {
  if (!is_open) {
    error_code = 1;
    return -1;
  }
  const unsigned char *p = (const unsigned char *)buf;
  const unsigned char *end = p + (n > 0 ? n : 0);
  if (p < end && !started) {
    started = true;
    string = *p++;
    bytes_in = 1;
  }
  bytes_in += (unsigned long long)(end - p);
  unsigned s = string;
  while (p < end) {
    unsigned c = *p++;
    unsigned slot = ((c << 8) ^ s) & hash_mask;
    unsigned step = ((c << 6) ^ s) | 1;
    bool found = false;
    while (codes[slot] != kEmpty) {
      if (prefixes[slot] == s && suffixes[slot] == c) {
        found = true;
        break;
      }
      slot = (slot - step) & hash_mask;
    }
    if (found) {
      s = slot;
      continue;
    }
    output(codes[s]);
    if (free_code < code_limit) {
      unsigned stored = free_code++;
      codes[slot] = (unsigned short)stored;
      prefixes[slot] = (unsigned short)s;
      suffixes[slot] = (unsigned char)c;
      if (stored > maxcode) {
        pad_group();
        set_width(width + 1);
      }
    } else {
      if (maxbits == kInitBits) {
        // The expander takes a largest width of 9 as 10: it leaves the 9-bit
        // group when the table fills and reads the clear at 10 bits.
        pad_group();
        width = 10;
        group_bits = 80;
      }
      output(kClear);
      pad_group();
      reset_table();
      free_code = 257;
      set_width(kInitBits);
      maxcode = (1u << kInitBits) - 1;
    }
    s = c;
  }
  string = s;
  return 0;
}

int compress_close(int keep) {
  if (!is_open) {
    error_code = 1;
    return 0;
  }
  if (!started) {
    bytes_in = 1;
  } else {
    output(codes[string]);
    unsigned n = (bit_offset + 7) / 8;
    if (n) {
      writer(group, (int)n);
      bytes_out += n;
    }
    memset(group, 0, sizeof group);
    bit_offset = 0;
  }
  if (!keep) free_tables();
  is_open = false;
  long long diff = (long long)bytes_in - (long long)bytes_out;
  return (int)(diff * 10000 / (long long)bytes_in);
}

const char *compress_error_text(void) {
  static char text[80];
  const char *t;
  switch (error_code) {
  case 0: return nullptr;
  case 1: t = "630##compress not initialized"; break;
  case 2:
    snprintf(text, sizeof text, m_strmsg("631##bits must be from %d to %d"), kInitBits, kMaxBits);
    return text;
  case 3: t = "632##no space for compression tables"; break;
  case 4: t = "633##compression not closed"; break;
  default: t = "634##compress: unknown error"; break;
  }
  strncpy(text, t, sizeof text - 1);
  text[sizeof text - 1] = 0;
  return text;
}
