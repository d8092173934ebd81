// The archive stream: bytes cut into blocks of a fixed size, moved to and
// from the medium a whole block at a time; the end of a medium and the next
// volume (the volume mask, the prompts, the terminal); the block reports; the
// -C size; and with -z the LZW compression of the stream on output and its
// expansion (LZW or gzip) on input, through a second block buffer.
#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zeb/fd.h>
#include <zeb/msg.h>
#include "codec.h"
#include "pakt.h"

int arc_fd;
const char *arc_name;

namespace {
unsigned char *block;        // the archive block buffer
unsigned block_room;         // its size (at least 512)
unsigned rpos, rend;         // input: next byte, end of the bytes held
unsigned wfill;              // output: bytes held
bool first_refill = true;
unsigned long block_count;
int volumes;                 // volumes opened so far
char *read_volume, *write_volume;
FILE *term;

unsigned char *cblock;       // -z: compressed blocks between codec and medium
unsigned cpos, cend;
unsigned long ccount;

void *get_buffer(unsigned size) {
  void *p = malloc(size);
  if (!p) {
    errno = ENOMEM;
    m_error(m_msgtext(3581, "!memory allocation failure", ""));
    exit(1);
  }
  return p;
}

void ensure_block() {
  if (block) return;
  block_room = opt.blocksize < 512 ? 512 : opt.blocksize;
  block = (unsigned char *)get_buffer(block_room);
}

char *volume_buffer(bool writing) {
  char *&b = writing ? write_volume : read_volume;
  if (!b) {
    b = (char *)malloc(kNameMax + 1);
    if (!b) {
      m_warn("%s", m_strmsg("214##cannot allocate buffer"));
      exit(1);
    }
  }
  return b;
}

// One line from the terminal into buf (kNameMax + 1 bytes), without its
// newline; the rest of a longer line is dropped. False at the end of input.
bool terminal_line(char *buf) {
  if (!fgets(buf, kNameMax + 1, term)) return false;
  size_t n = strlen(buf);
  if (n && buf[n - 1] == '\n') {
    buf[n - 1] = 0;
  } else {
    int c;
    while ((c = getc(term)) != EOF && c != '\n') {
    }
  }
  return true;
}

// The next volume's name from the mask; unless -y, the prompt for it and
// the Enter that answers it.
void next_volume_name(char *buf) {
  char num[16];
  snprintf(num, sizeof num, "%d", volumes + 1);
  size_t n = 0, nl = strlen(num);
  for (const char *m = opt.volmask; *m; ++m) {
    size_t k = *m == '#' ? nl : 1;
    if (n + k > (size_t)kNameMax) {
      errno = ENAMETOOLONG;
      m_warn("%s", opt.volmask);
      exit(1);
    }
    if (*m == '#')
      memcpy(buf + n, num, nl);
    else
      buf[n] = *m;
    n += k;
  }
  buf[n] = 0;
  if (opt.no_first_prompt) return;
  fprintf(stderr, msg(1137, "Insert volume #%d, hit return\n"), volumes + 1);
  if (open_terminal()) exit(1);
  int c;
  while ((c = getc(term)) != '\n')
    if (c == EOF) exit(1);
}

// Opens the next volume for reading or writing: the name from the mask or
// typed at the terminal. Ends the program when no name can be had.
void open_next_volume(bool writing) {
  char *name = volume_buffer(writing);
  for (;;) {
    if (opt.volmask) {
      next_volume_name(name);
    } else {
      fputs(m_strmsg("1131##If you want to go on, type device/file name when ready\n"), stderr);
      if (open_terminal()) exit(1);
      if (!terminal_line(name)) exit(1);
      if (!writing && !*name) continue;
    }
    int fd = writing ? dev_creat(name, 0777) : dev_open(name, O_RDONLY, 0);
    if (fd < 0) {
      m_warn("%s", name);
      if (opt.no_first_prompt) exit(1);
      continue;
    }
    opt.no_first_prompt = false;
    arc_name = name;
    arc_fd = fd;
    ++volumes;
    return;
  }
}

// Ends the volume in hand after its last transfer.
void end_volume() {
  dev_close(arc_fd);
  if (opt.volmask) fprintf(stderr, msg(1136, "Volume %d: "), volumes);
  block_report();
}

// A block from the medium: its size (a short block is returned as it is).
int medium_read(void *buf, unsigned n) {
  for (;;) {
    if (!(opt.volmask && volumes == 0)) {
      int r = dev_read(arc_fd, buf, n);
      if (r > 0) return r;
      if (r < 0) m_warn(m_strmsg("261##read error on file \"%s\""), arc_name);
      end_volume();
    }
    open_next_volume(false);
  }
}

// A block to the medium, continued on the next volume when this one ends.
int medium_write(const void *buf, unsigned n) {
  const unsigned char *p = (const unsigned char *)buf;
  for (;;) {
    if (!(opt.volmask && volumes == 0)) {
      int r = dev_write(arc_fd, p, n);
      if (r == (int)n) return 0;
      if (r > 0) {
        p += r;
        n -= (unsigned)r;
      } else if (r < 0) {
        m_warn(m_strmsg("260##write error on file \"%s\""), arc_name);
      }
      end_volume();
    }
    open_next_volume(true);
  }
}

void codec_report(bool output) {
  const char *t = output ? compress_error_text() : expand_error_text();
  if (t)
    fprintf(stderr, output ? msg(1139, "%s: compress: %s\n") : msg(1140, "%s: decompress: %s\n"), m_progname,
            m_strmsg(t));
  else
    m_warn("%s", arc_name);
}

int refill() {
  ensure_block();
  if (opt.z) {
    int r = expand_read(block, 512);
    if (r < 0) {
      codec_report(false);
      return -1;
    }
    if (r == 0) return 0;
    rpos = 0;
    rend = (unsigned)r;
    ++block_count;
    return r;
  }
  int r = medium_read(block, opt.blocksize);
  if (r < 0) return -1;
  if (first_refill) {
    // The first block read fixes the block size.
    first_refill = false;
    unsigned size = ((unsigned)r + 511) / 512 * 512;
    if (size != opt.blocksize) {
      unsigned room = size < 512 ? 512 : size;
      if (room > block_room) {
        unsigned char *b = (unsigned char *)realloc(block, room);
        if (!b) {
          m_warn("%s", msg(155, "insufficient memory"));
          return -1;
        }
        block = b;
        block_room = room;
      }
      opt.blocksize = size;
    }
    fprintf(stderr, msg(1133, "%s: blocksize = %u\n"), m_progname, opt.blocksize / 512);
  }
  rpos = 0;
  rend = (unsigned)r;
  ++block_count;
  return r;
}

int write_block(unsigned n) {
  if (opt.z) {
    if (compress_write(block, (int)n) < 0) {
      m_warn("%s", arc_name);
      return -1;
    }
  } else {
    medium_write(block, n);
  }
  ++block_count;
  wfill = 0;
  return 0;
}

int compressed_read_cb(void *buf, int n) {
  if (cpos == cend) {
    int r;
    if (expand_between_members()) {
      // After a whole gzip member the end of the medium ends the stream:
      // the archive in it is then cut short, not continued elsewhere.
      r = dev_read(arc_fd, cblock, opt.blocksize);
      if (r <= 0) return 0;
    } else {
      r = medium_read(cblock, opt.blocksize);
      if (r < 0) return -1;
    }
    ++ccount;
    cpos = 0;
    cend = (unsigned)r;
  }
  unsigned m = cend - cpos;
  if (m > (unsigned)n) m = (unsigned)n;
  memcpy(buf, cblock + cpos, m);
  cpos += m;
  return (int)m;
}

// Copies n bytes into a block buffer holding *fill bytes; each time it is
// full, flush gets it (a negative result stops the copy and is returned).
int fill_blocks(unsigned char *blk, unsigned *fill, const void *buf, unsigned n, int (*flush)()) {
  const unsigned char *p = (const unsigned char *)buf;
  while (n) {
    unsigned k = opt.blocksize - *fill;
    if (k > n) k = n;
    memcpy(blk + *fill, p, k);
    *fill += k;
    p += k;
    n -= k;
    if (*fill == opt.blocksize && flush() < 0) return -1;
  }
  return 0;
}

int flush_compressed() {
  medium_write(cblock, opt.blocksize);
  ++ccount;
  cpos = 0;
  return 0;
}

int flush_block() { return write_block(opt.blocksize); }

int compressed_write_cb(const void *buf, int n) {
  fill_blocks(cblock, &cpos, buf, (unsigned)n, flush_compressed);
  return n;
}
}  // namespace

int archive_read(void *buf, unsigned n) {
  unsigned char *out = (unsigned char *)buf;
  unsigned got = 0;
  while (got < n) {
    if (rpos == rend) {
      int r = refill();
      if (r < 0) return -1;
      if (r == 0) {
        // The compressed stream ended: what was not read holds no stale bytes.
        memset(out + got, 0, n - got);
        return 0;
      }
    }
    unsigned k = rend - rpos;
    if (k > n - got) k = n - got;
    memcpy(out + got, block + rpos, k);
    rpos += k;
    got += k;
  }
  return (int)n;
}

void archive_unread(unsigned n) { rpos = n <= rpos ? rpos - n : 0; }

void archive_peek(const unsigned char **b, unsigned *len) {
  *b = block + rpos;
  *len = rend - rpos;
}

void archive_premature_end() {
  fprintf(stderr, msg(1140, "%s: decompress: %s\n"), m_progname, m_strmsg("4036##unexpected end of file"));
}

int archive_write(const void *buf, unsigned n) {
  ensure_block();
  return fill_blocks(block, &wfill, buf, n, flush_block);
}

int archive_flush(int pad) {
  if (!wfill) return 0;
  if (pad) {
    memset(block + wfill, 0, opt.blocksize - wfill);
    wfill = opt.blocksize;
  }
  return write_block(wfill);
}

void block_report() {
  if (block_count == 1)
    fputs(msg(3675, "1 block\n"), stderr);
  else
    fprintf(stderr, msg(3676, "%lu blocks\n"), block_count);
  if (!opt.z) return;
  if (ccount == 1)
    fputs(msg(3677, "1 block (compressed)\n"), stderr);
  else
    fprintf(stderr, msg(3678, "%lu blocks (compressed)\n"), ccount);
}

unsigned parse_blocksize(const char *text) {
  const char *p = text;
  unsigned long long v = 0;
  bool over = false;
  while (isdigit((unsigned char)*p)) {
    v = v * 10 + (unsigned)(*p++ - '0');
    if (v > 0xFFFFFFFFULL) {
      over = true;
      v = 0xFFFFFFFFULL;
    }
  }
  unsigned long long mult = 1;
  switch (*p) {
  case 'b': case 'B': mult = 512; ++p; break;
  case 'k': case 'K': mult = 1024; ++p; break;
  case 'm': case 'M': mult = 1048576; ++p; break;
  case 'w': case 'W': mult = 2; ++p; break;
  }
  if (*p) {
    fprintf(stderr, msg(1194, "%s: badly formed number: \"%s\"\n"), m_progname, text);
    return 0;
  }
  v *= mult;
  if (over || v >= 0xFFFFFFFFULL) {
    fprintf(stderr, msg(1195, "%s: overflow in blocking factor: \"%s\"\n"), m_progname, text);
    return 0;
  }
  if (v == 0) {
    fprintf(stderr, msg(1196, "%s: blocking factor of 0 not allowed\n"), m_progname);
    return 0;
  }
  return (unsigned)v;
}

int open_terminal() {
  if (term) return 0;
  term = fopen(m_condev(), "r+");
  if (!term) {
    m_warn(msg(1141, "Unable to open terminal \"%s\""), m_condev());
    return 1;
  }
  return 0;
}

FILE *terminal() { return term; }

int compress_setup(bool output) {
  if (!cblock) cblock = (unsigned char *)get_buffer(opt.blocksize);
  cpos = cend = 0;
  ccount = 0;
  if (output) {
    if (compress_open(compressed_write_cb, 16) < 0) {
      codec_report(true);
      return 1;
    }
    return 0;
  }
  if (expand_open(compressed_read_cb) != 1) {
    codec_report(false);
    return 1;
  }
  return 0;
}

int compress_finish(bool output) {
  if (!output) {
    expand_close(0);
    if (expand_error_text()) {
      codec_report(false);
      return 1;
    }
    return 0;
  }
  int ratio = compress_close(0);
  if (compress_error_text()) {
    codec_report(true);
    return 1;
  }
  if (opt.v) {
    fputs(msg(230, "Compression: "), stderr);
    if (ratio < 0) fputc('-', stderr);
    unsigned a = ratio < 0 ? 0u - (unsigned)ratio : (unsigned)ratio;
    fprintf(stderr, "%u.%02u%%\n", a / 100, a % 100);
  }
  if (cpos) {
    memset(cblock + cpos, 0, opt.blocksize - cpos);
    medium_write(cblock, opt.blocksize);
    ++ccount;
    cpos = 0;
  }
  return 0;
}
