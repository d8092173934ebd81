// hlfx: turn text with reverse and half-line feeds, backspaces and carriage
// returns into forward motion only. The page is assembled in a window of
// 256 half-lines; each half-line is written once, in order, overstrikes as
// character-backspace-character.
#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <locale.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <textio/textio.h>
#include <unistd.h>
#include <zeb/flagsep.h>
#include <zeb/msg.h>

namespace {
constexpr int COLS = 2048;   // columns 0-2047 hold characters
constexpr int WIN = 256;     // half-lines in the window
constexpr int SLOTS = 5;     // overstruck characters kept per column
constexpr long long COLMAX = 1LL << 40;

bool opt_b, opt_f, opt_x;

// A half-line: for each column up to 5 characters, each the byte in the
// low 8 bits and the character set (1 alternate) in bit 8; 0 is empty.
// Only columns up to last can be in use, so a freed line is cleared there
// alone and reused.
struct line {
  uint16_t cell[COLS][SLOTS];
  int last;   // the highest column in use, -1 for none
  line *next;
};

line *win[WIN];       // half-line h is at h % WIN while base <= h < base + WIN
bool sel[WIN];        // selected at least once
long long base;       // the window's first half-line, even
long long outpos;     // the half-line last written
int outset;           // the output's character set
line *spare;          // freed lines

long long cur, col;   // the input's half-line and column
int set;              // the input's character set

textio::writer out(1, true);

line *new_line() {
  line *l = spare;
  if (l) {
    spare = l->next;
  } else {
    l = (line *)calloc(1, sizeof(line));
    if (!l) {
      m_warn(m_strmsg("745##Insufficient memory"));
      exit(1);
    }
  }
  l->last = -1;
  return l;
}

void free_line(line *l) {
  for (int c = 0; c <= l->last; ++c)
    for (int k = 0; k < SLOTS; ++k) l->cell[c][k] = 0;
  l->last = -1;
  l->next = spare;
  spare = l;
}

void put_set(int s) {
  if (s == outset) return;
  out.put(s ? '\x0e' : '\x0f');
  outset = s;
}

// Writes half-line h when it was selected: the motion down to it, then its
// columns, and frees it.
void emit(long long h) {
  int i = (int)(h & (WIN - 1));
  line *l = win[i];
  win[i] = nullptr;
  if (!sel[i]) {
    if (l) free_line(l);
    return;
  }
  sel[i] = false;
  if (h > outpos) {
    long long d = h - outpos;
    for (long long k = d / 2; k > 0; --k) out.newline();
    if (d & 1) out.put_plain("\0339\r", 3);
    outpos = h;
  }
  if (!l) return;
  int oc = 0;
  for (int c = 0; c <= l->last; ++c) {
    const uint16_t *cell = l->cell[c];
    if (!cell[0]) continue;
    if (!opt_x) {
      // Tabs to every stop that does not pass the column, then blanks.
      while ((oc | 7) + 1 <= c) {
        out.put('\t');
        oc = (oc | 7) + 1;
      }
    }
    while (oc < c) {
      out.put(' ');
      ++oc;
    }
    for (int k = 0; k < SLOTS && cell[k]; ++k) {
      if (k) out.put('\b');
      put_set(cell[k] >> 8);
      out.put((char)(cell[k] & 0xff));
    }
    oc = c + 1;
  }
  free_line(l);
}

// Makes half-line h the current one: odd ones rounded up unless -f; the
// window moves on by 2 until h fits; a half-line above the window (or
// above what is written) becomes the window's first.
void select(long long h) {
  if (!opt_f && (h & 1)) ++h;
  long long lo = base > outpos ? base : outpos;
  if (h < lo) h = lo;
  while (h >= base + WIN) {
    emit(base);
    emit(base + 1);
    base += 2;
  }
  cur = h;
  sel[h & (WIN - 1)] = true;
}

void store(int ch) {
  if (col >= COLS) return;
  int i = (int)(cur & (WIN - 1));
  line *l = win[i];
  if (!l) l = win[i] = new_line();
  uint16_t v = (uint16_t)(set << 8 | ch);
  uint16_t *cell = l->cell[col];
  if (opt_b) {
    cell[0] = v;
  } else {
    for (int k = 0; k < SLOTS; ++k)
      if (!cell[k]) {
        cell[k] = v;
        break;
      }
  }
  if (col > l->last) l->last = (int)col;
  ++col;
}

// The input's bytes, read in blocks in text mode.
struct source {
  textio::reader rd;
  char buf[65536];
  size_t pos = 0, len = 0;
  explicit source(int fd) : rd(fd, true) {}
  int get() {
    if (pos == len) {
      len = rd.read(buf, sizeof buf);
      pos = 0;
      if (!len) return -1;
    }
    return (unsigned char)buf[pos++];
  }
};

// Reads one input; false after a read error.
bool process(int fd) {
  source in(fd);
  col = 0;
  set = 0;
  base = outpos & ~1LL;
  select(outpos);
  for (;;) {
    int c = in.get();
    if (c < 0) break;
    switch (c) {
      case '\b':
        if (col > 0) --col;
        break;
      case '\t':
        col = (col + 8) & ~7LL;
        if (col > COLMAX) col = COLMAX;
        break;
      case '\n':
        select(cur + 2);
        col = 0;
        break;
      case '\v':
        select(cur - 2);
        break;
      case '\r':
        col = 0;
        break;
      case 14:
        set = 1;
        break;
      case 15:
        set = 0;
        break;
      case 27: {
        int d = in.get();
        if (d < 0) {
          fputs(m_strmsg("2957##Unexpected EOF in escape sequence\n"), stderr);
          break;
        }
        if (d == '7') select(cur - 2);
        else if (d == '8') select(cur - 1);
        else if (d == '9') select(cur + 1);
        break;
      }
      case ' ':
        if (col < COLMAX) ++col;
        break;
      default:
        if (isprint(c)) store(c);
    }
  }
  // The whole input goes out before the next begins.
  for (long long h = base; h < base + WIN; ++h) emit(h);
  if (in.rd.error()) errno = in.rd.errnum();
  return !in.rd.error();
}
}  // namespace

int main(int argc, char **argv) {
  m_progname = (char *)"hlfx";
  setlocale(LC_ALL, "");
  int ch;
  while ((ch = flagsep(argc, argv, "bfxp")) != -1) {
    switch (ch) {
      case 'b': opt_b = true; break;
      case 'f': opt_f = true; break;
      case 'x': opt_x = true; break;
      case 'p': break;
      default:
        fputs(m_strmsg("2959##Usage: hlfx [-bfpx] [file ...]\n"), stderr);
        return 1;
    }
  }
  int status = 0;
  if (optind >= argc && !process(0)) {
    m_warn(m_strmsg("2958##read error on \"%s\""), m_strmsg("177##[standard input]"));
    status = 1;
  }
  for (int i = optind; i < argc; ++i) {
    int fd = open(argv[i], O_RDONLY);
    if (fd < 0) {
      m_warn(m_strmsg("180##file \"%s\""), argv[i]);
      status = 1;
      continue;
    }
    if (!process(fd)) {
      m_warn(m_strmsg("2958##read error on \"%s\""), argv[i]);
      status = 1;
    }
    close(fd);
  }
  if (!out.finish()) status = 1;
  return status;
}
