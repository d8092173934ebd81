// Opening and closing, the table limit, modes, pushback, the line readers,
// item transfers, string streams, setvbuf's rules and the flags.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <zeb/stdio.h>
#include "check.h"
#include "fixture.h"
#include "start/start_int.h"
#include "stdio/stdio_int.h"

static void test_table() {
  // 0-2 are open: 17 more fit, the 21st stream does not.
  CHECK(fixture::put("s.tmp", "x", 1) == 0);
  FILE *fps[17];
  for (int i = 0; i < 17; ++i) {
    fps[i] = fopen("s.tmp", "r");
    CHECK(fps[i] == &m_iob[3 + i]);
  }
  errno = 12345;
  CHECK(fopen("s.tmp", "r") == 0);
  CHECK_EQ_INT(errno, 12345);
  CHECK(fdopen(0, "r") == 0);
  // A closed slot is free again and is the one reused.
  CHECK_EQ_INT(fclose(fps[5]), 0);
  CHECK_EQ_INT(m_iob[8].flags, 0);
  CHECK(fopen("s.tmp", "r") == &m_iob[8]);
  for (int i = 0; i < 17; ++i) fclose(&m_iob[3 + i]);
  CHECK_EQ_INT(fclose(&m_iob[3]), -1);  // not in use
}

static void test_modes() {
  static const struct { const char *mode; int ok; } modes[] = {
    {"r", 1}, {"rb", 1}, {"rt", 1}, {"r+", 1}, {"r+b", 1}, {"rb+", 1}, {"w", 1}, {"a", 1},
    {"", 0}, {"x", 0}, {"+r", 0}, {"R", 0},
  };
  for (auto &m : modes) {
    CHECK(fixture::put("s.tmp", "x", 1) == 0);
    FILE *fp = fopen("s.tmp", m.mode);
    if ((fp != 0) != (m.ok != 0)) check::fail(__FILE__, __LINE__, m.mode);
    if (!fp) CHECK_EQ_INT(errno, EINVAL);
    else fclose(fp);
  }
  unsigned char want[4];
  // Text is the default; 't' wins over 'b'; '+' opens for update.
  FILE *fp = fopen("s.tmp", "w");
  CHECK(fp && (fp->flags & M_FTEXT));
  fclose(fp);
  fp = fopen("s.tmp", "wb");
  CHECK(fp && !(fp->flags & M_FTEXT));
  fclose(fp);
  fp = fopen("s.tmp", "bt");
  CHECK(fp == 0);
  fp = fopen("s.tmp", "r+");
  CHECK(fp != 0);
  CHECK(putc('q', fp) == 'q');
  fclose(fp);
  CHECK(fixture::get("s.tmp", want, 4) == 1 && want[0] == 'q');  // "w" truncated it; "r+" wrote q
  fp = fopen("s.tmp", "a");
  fputs("12", fp);
  fclose(fp);
  fp = fopen("s.tmp", "a+");
  fputs("3", fp);
  fclose(fp);
  CHECK(fixture::same("s.tmp", "q123", 4));
  CHECK(fopen("no/such/dir/file", "r") == 0);
  CHECK(fopen("does-not-exist.tmp", "r") == 0);
  CHECK_EQ_INT(errno, ENOENT);
  errno = 0;
  CHECK(fdopen(55, "r") == 0);
  CHECK(errno != 0);
  CHECK(fdopen(0, "z") == 0);
}

static void test_ungetc() {
  CHECK(fixture::put("s.tmp", "ab", 2) == 0);
  FILE *fp = fopen("s.tmp", "r");
  CHECK_EQ_INT(getc(fp), 'a');
  CHECK_EQ_INT(ungetc('z', fp), 'z');
  CHECK_EQ_INT(ungetc('y', fp), -1);  // twice without a read
  CHECK_EQ_INT(getc(fp), 'z');
  CHECK_EQ_INT(getc(fp), 'b');
  CHECK_EQ_INT(getc(fp), EOF);
  CHECK(feof(fp));
  CHECK_EQ_INT(ungetc(EOF, fp), -1);
  CHECK_EQ_INT(ungetc(0x1ff, fp), 0xff);
  CHECK(feof(fp));  // only fseek, rewind and fflush clear it
  CHECK_EQ_INT(getc(fp), 0xff);
  CHECK_EQ_INT(getc(fp), EOF);
  fclose(fp);
}

static void test_mfgets() {
  // 0 line, 4 NUL, 3 buffer filled, 2 end of file after part, then 1.
  static const char lines[] = "one\r\nt\0o\nlonger line\nlast";
  CHECK(fixture::put("s.tmp", lines, sizeof lines - 1) == 0);
  FILE *fp = fopen("s.tmp", "r");
  char buf[8];
  CHECK_EQ_INT(m_fgets(buf, sizeof buf, fp), 0);
  CHECK_EQ_STR(buf, "one\n");
  CHECK_EQ_INT(m_fgets(buf, sizeof buf, fp), 4);
  CHECK(memcmp(buf, "t\0", 2) == 0);
  CHECK_EQ_INT(m_fgets(buf, sizeof buf, fp), 0);
  CHECK_EQ_STR(buf, "o\n");
  CHECK_EQ_INT(m_fgets(buf, sizeof buf, fp), 3);
  CHECK_EQ_STR(buf, "longer ");
  CHECK_EQ_INT(m_fgets(buf, sizeof buf, fp), 0);
  CHECK_EQ_STR(buf, "line\n");
  CHECK_EQ_INT(m_fgets(buf, sizeof buf, fp), 2);
  CHECK_EQ_STR(buf, "last");
  CHECK_EQ_INT(m_fgets(buf, sizeof buf, fp), 1);
  CHECK_EQ_STR(buf, "");
  CHECK_EQ_INT(m_fgets(buf, 1, fp), 3);
  fclose(fp);
  // Unbuffered, the same statuses come byte by byte.
  fp = fopen("s.tmp", "r");
  setvbuf(fp, 0, _IONBF, 0);
  int want[] = {0, 4, 0, 3, 0, 2, 1};
  for (int w : want) CHECK_EQ_INT(m_fgets(buf, sizeof buf, fp), w);
  fclose(fp);
  // A read error: the stream is open for writing only.
  fp = fopen("s.tmp", "w");
  CHECK_EQ_INT(m_fgets(buf, sizeof buf, fp), 5);
  CHECK(ferror(fp));
  CHECK_EQ_STR(buf, "");
  fclose(fp);
}

static void test_fgets_gets() {
  CHECK(fixture::put("s.tmp", "abc\ndefghij\n\nk", 14) == 0);
  FILE *fp = fopen("s.tmp", "rb");
  char buf[8];
  memset(buf, 'z', sizeof buf);
  CHECK(fgets(buf, 0, fp) == 0);
  CHECK(fgets(buf, 1, fp) == buf && buf[0] == 0);
  CHECK(fgets(buf, sizeof buf, fp) == buf);
  CHECK_EQ_STR(buf, "abc\n");
  CHECK(fgets(buf, 5, fp) == buf);
  CHECK_EQ_STR(buf, "defg");
  CHECK(fgets(buf, sizeof buf, fp) == buf);
  CHECK_EQ_STR(buf, "hij\n");
  CHECK(fgets(buf, sizeof buf, fp) == buf);
  CHECK_EQ_STR(buf, "\n");
  CHECK(fgets(buf, sizeof buf, fp) == buf);
  CHECK_EQ_STR(buf, "k");
  CHECK(fgets(buf, sizeof buf, fp) == 0);
  fclose(fp);
}

static void test_items() {
  FILE *fp = fopen("s.tmp", "wb");
  int v[4] = {1, 2, 3, 4};
  CHECK_EQ_INT(fwrite(v, sizeof(int), 4, fp), 4);
  CHECK_EQ_INT(fwrite(v, 0, 4, fp), 0);
  CHECK_EQ_INT(fwrite(v, 4, 0, fp), 0);
  CHECK_EQ_INT(fwrite("xy", 1, 2, fp), 2);
  fclose(fp);
  fp = fopen("s.tmp", "rb");
  int r[4] = {0, 0, 0, 0};
  CHECK_EQ_INT(fread(r, sizeof(int), 4, fp), 4);
  CHECK(memcmp(r, v, sizeof v) == 0);
  // Only whole items count: 2 bytes are left, an item is 4.
  CHECK_EQ_INT(fread(r, sizeof(int), 2, fp), 0);
  CHECK(feof(fp));
  CHECK_EQ_INT(fread(r, 0, 2, fp), 0);
  fclose(fp);
  // Larger than the buffer, in both directions.
  static char big[5000], back[5000];
  for (int i = 0; i < 5000; ++i) big[i] = (char)(i * 31 + i / 7);
  fp = fopen("s.tmp", "wb");
  CHECK_EQ_INT(fwrite(big, 1, 5000, fp), 5000);
  fclose(fp);
  fp = fopen("s.tmp", "rb");
  CHECK_EQ_INT(getc(fp), (unsigned char)big[0]);
  CHECK_EQ_INT(fread(back + 1, 1, 4999, fp), 4999);
  back[0] = big[0];
  CHECK(memcmp(back, big, 5000) == 0);
  fclose(fp);
}

static void test_strings() {
  FILE sf;
  char out[8];
  memset(out, '#', sizeof out);
  CHECK(m_stropen(out, 5, "w", &sf) == &sf);
  CHECK_EQ_INT(sf.flags, 0xC8);
  CHECK_EQ_INT(sf.cnt, -5);
  for (const char *s = "ab\ncd"; *s; ++s) CHECK(putc(*s, &sf) == *s);  // no CR added
  CHECK_EQ_INT(putc('X', &sf), -1);  // never beyond size
  CHECK_EQ_INT(putc('\n', &sf), -1);
  CHECK(memcmp(out, "ab\ncd###", 8) == 0);
  CHECK(fputs("Z", m_stropen(out, 0, "w", &sf)) == -1);
  CHECK(out[0] == 'a');

  char in[] = "x\r\ny\nz";
  m_stropen(in, 6, "r", &sf);
  CHECK_EQ_INT(sf.cnt, 6);
  char line[8];
  CHECK_EQ_INT(m_fgets(line, sizeof line, &sf), 0);
  CHECK_EQ_STR(line, "x\r\n");
  CHECK_EQ_INT(getc(&sf), 'y');
  CHECK_EQ_INT(ungetc('Y', &sf), 'Y');
  CHECK_EQ_INT(getc(&sf), 'Y');
  CHECK_EQ_INT(getc(&sf), '\n');
  CHECK_EQ_INT(getc(&sf), 'z');
  CHECK_EQ_INT(getc(&sf), EOF);
  CHECK(feof(&sf));
  m_stropen(in, 0, "r", &sf);
  CHECK_EQ_INT(getc(&sf), EOF);
  m_stropen(0, 0, "r", &sf);
  CHECK_EQ_INT(getc(&sf), EOF);
}

static void test_setvbuf() {
  CHECK(fixture::put("s.tmp", "hello", 5) == 0);
  FILE *fp = fopen("s.tmp", "r");
  CHECK_EQ_INT(setvbuf(fp, 0, 99, 16), -1);
  CHECK_EQ_INT(setvbuf(fp, 0, _IOFBF, 0), -1);
  CHECK_EQ_INT(setvbuf(fp, 0, _IOLBF, 0), -1);
  static char mine[16];
  CHECK_EQ_INT(setvbuf(fp, mine, _IOFBF, sizeof mine), 0);
  CHECK_EQ_INT(fp->flags & 0xff, 0x80 | 0x20 | 0x08);
  CHECK_EQ_INT(setvbuf(fp, 0, _IOFBF, 32), -1);  // chosen already
  CHECK_EQ_INT(getc(fp), 'h');
  CHECK(memcmp(mine, "hello", 5) == 0);
  fclose(fp);
  // The first use chooses a 1024-byte buffer of its own.
  fp = fopen("s.tmp", "r");
  CHECK_EQ_INT(getc(fp), 'h');
  CHECK_EQ_INT(fp->flags & (M_FCHOSEN | M_FOWNBUF), M_FCHOSEN | M_FOWNBUF);
  CHECK(!(fp->flags & (M_FTTY | M_FLINE)));
  CHECK_EQ_INT(fp->end - fp->base, 1024);
  CHECK_EQ_INT(setvbuf(fp, 0, _IONBF, 0), -1);
  fclose(fp);
  CHECK_EQ_INT(setvbuf(&m_iob[19], 0, _IONBF, 0), -1);  // not in use
  // A buffer starts at the file offset modulo its size.
  int fd = open("s.tmp", O_RDONLY);
  lseek(fd, 3, SEEK_SET);
  fp = fdopen(fd, "rb");
  CHECK(setvbuf(fp, 0, _IOFBF, 4) == 0);
  CHECK_EQ_INT(fp->ptr - fp->base, 3);
  CHECK_EQ_INT(getc(fp), 'l');
  CHECK_EQ_INT(getc(fp), 'o');
  CHECK_EQ_INT(getc(fp), EOF);
  fclose(fp);
}

static void test_flags() {
  CHECK(fixture::put("s.tmp", "", 0) == 0);
  FILE *fp = fopen("s.tmp", "r");
  CHECK_EQ_INT(fileno(fp), fp->fd);
  CHECK(!feof(fp) && !ferror(fp));
  CHECK_EQ_INT(getc(fp), EOF);
  CHECK(feof(fp) && !ferror(fp));
  CHECK_EQ_INT(getc(fp), EOF);  // reading on keeps the flag
  CHECK(feof(fp));
  clearerr(fp);
  CHECK(!feof(fp) && !ferror(fp));
  fclose(fp);
  // A failed flush reaches fflush and fclose.
  fp = fopen("s.tmp", "r");
  CHECK_EQ_INT(fputs("abc", fp), 0);  // buffered: no failure yet
  CHECK_EQ_INT(fflush(fp), -1);
  CHECK(ferror(fp));
  CHECK_EQ_INT(fflush(0), -1);
  CHECK_EQ_INT(fclose(fp), -1);
  CHECK_EQ_INT(fflush(0), 0);
  CHECK_EQ_INT(fflush(&m_iob[19]), -1);
  // Unbuffered, the failure comes with the byte.
  fp = fopen("s.tmp", "r");
  CHECK_EQ_INT(setvbuf(fp, 0, _IONBF, 0), 0);
  CHECK_EQ_INT(putc('x', fp), -1);
  CHECK(ferror(fp));
  CHECK_EQ_INT(fputs("yz", fp), -1);
  CHECK_EQ_INT(fclose(fp), 0);
}

static void test_seek() {
  // A seek back into the data still in the buffer only moves ptr: the
  // descriptor stays where it was and the buffered bytes are read again,
  // even though the file has changed underneath.
  CHECK(fixture::put("s.tmp", "0123456789", 10) == 0);
  FILE *fp = fopen("s.tmp", "rb");
  for (int i = 0; i < 5; ++i) getc(fp);
  CHECK_EQ_INT(lseek(fileno(fp), 0, SEEK_CUR), 10);
  CHECK(fixture::put("s.tmp", "ABCDEFGHIJ", 10) == 0);
  CHECK_EQ_INT(fseek(fp, 2, SEEK_SET), 0);
  CHECK_EQ_INT(ftell(fp), 2);
  CHECK_EQ_INT(getc(fp), '2');
  CHECK_EQ_INT(fseek(fp, 4, SEEK_CUR), 0);
  CHECK_EQ_INT(getc(fp), '7');
  CHECK_EQ_INT(fseek(fp, -8, SEEK_CUR), 0);
  CHECK_EQ_INT(getc(fp), '0');
  CHECK_EQ_INT(lseek(fileno(fp), 0, SEEK_CUR), 10);
  // Past the buffer's data the descriptor moves and the buffer is emptied.
  CHECK_EQ_INT(fseek(fp, 0, SEEK_END), 0);
  CHECK_EQ_INT(ftell(fp), 10);
  CHECK_EQ_INT(getc(fp), EOF);
  CHECK(feof(fp));
  CHECK_EQ_INT(fseek(fp, 1, SEEK_SET), 0);
  CHECK(!feof(fp));
  CHECK_EQ_INT(getc(fp), 'B');
  CHECK_EQ_INT(fseek(fp, -1, SEEK_SET), -1);
  CHECK_EQ_INT(fseek(fp, 0, 7), -1);
  // A pushback is dropped by a seek and is not counted by ftell.
  CHECK_EQ_INT(fseek(fp, 3, SEEK_SET), 0);
  CHECK_EQ_INT(ungetc('q', fp), 'q');
  CHECK_EQ_INT(ftell(fp), 2);
  CHECK_EQ_INT(fseek(fp, 0, SEEK_CUR), 0);
  CHECK_EQ_INT(getc(fp), 'C');
  // Offsets whose target lies before the start fail and leave the stream
  // where it was, at the end of the buffered data or inside it, and in a
  // string stream; none may wrap round into the buffer.
  static const struct { long offset; int whence; } before[] = {
    {-0x7fffffffL - 1, SEEK_SET}, {-0x7fffffffL - 1, SEEK_CUR}, {-0x7fffffffL - 1, SEEK_END},
    {-0x7fffffffL, SEEK_CUR}, {-11, SEEK_END},
  };
  static char sbuf[] = "0123456789";
  FILE sf;
  static const int starts[] = {10, 4};
  for (int at : starts) {
    for (auto &b : before) {
      CHECK_EQ_INT(fseek(fp, at, SEEK_SET), 0);
      m_stropen(sbuf, 10, "r", &sf);
      for (int i = 0; i < at; ++i) getc(&sf);
      CHECK_EQ_INT(fseek(fp, b.offset, b.whence), -1);
      CHECK_EQ_INT(ftell(fp), at);
      CHECK_EQ_INT(getc(fp), at < 10 ? 'A' + at : EOF);
      CHECK_EQ_INT(fseek(&sf, b.offset, b.whence), -1);
      CHECK_EQ_INT(ftell(&sf), at);
      CHECK_EQ_INT(getc(&sf), at < 10 ? '0' + at : EOF);
    }
  }
  // rewind clears both flags.
  while (getc(fp) != EOF) {}
  fp->flags |= M_FERR;
  rewind(fp);
  CHECK(!feof(fp) && !ferror(fp));
  CHECK_EQ_INT(getc(fp), 'A');
  fclose(fp);
}

static void test_update() {
  // Writing after reading starts at the reading position; reading after
  // writing first writes out what is pending.
  CHECK(fixture::put("s.tmp", "abcdef", 6) == 0);
  FILE *fp = fopen("s.tmp", "r+b");
  CHECK_EQ_INT(getc(fp), 'a');
  CHECK_EQ_INT(putc('X', fp), 'X');
  CHECK_EQ_INT(ftell(fp), 2);
  CHECK_EQ_INT(getc(fp), 'c');
  CHECK_EQ_INT(fseek(fp, 0, SEEK_END), 0);
  CHECK_EQ_INT(fputs("gh", fp), 0);
  CHECK_EQ_INT(ftell(fp), 8);
  CHECK_EQ_INT(fseek(fp, 4, SEEK_SET), 0);
  CHECK_EQ_INT(getc(fp), 'e');
  CHECK_EQ_INT(fclose(fp), 0);
  CHECK(fixture::same("s.tmp", "aXcdefgh", 8));
}

static void test_buffering() {
  // Fully buffered output waits for a flush; line-buffered output goes out
  // at each '\n' and before a read from any stream.
  FILE *full = fopen("s.tmp", "w");
  FILE *line = fopen("l.tmp", "w");
  CHECK(setvbuf(line, 0, _IOLBF, 64) == 0);
  char buf[16];
  CHECK_EQ_INT(fputs("ab", full), 0);
  CHECK_EQ_INT(fputs("cd", line), 0);
  CHECK_EQ_INT(fixture::get("s.tmp", buf, sizeof buf), 0);
  CHECK_EQ_INT(fixture::get("l.tmp", buf, sizeof buf), 0);
  CHECK_EQ_INT(fixture::put("r.tmp", "r", 1), 0);
  FILE *in = fopen("r.tmp", "r");
  CHECK_EQ_INT(getc(in), 'r');
  CHECK(fixture::same("l.tmp", "cd", 2));
  CHECK_EQ_INT(fixture::get("s.tmp", buf, sizeof buf), 0);
  CHECK_EQ_INT(fputs("e\nf", line), 0);
  CHECK(fixture::same("l.tmp", "cde\r\n", 5));
  CHECK_EQ_INT(fflush(full), 0);
  CHECK(fixture::same("s.tmp", "ab", 2));
  fclose(in);
  fclose(full);
  fclose(line);
  CHECK(fixture::same("l.tmp", "cde\r\nf", 6));
  // Standard error is line buffered, a terminal or not.
  CHECK_EQ_INT(putc('\n', stderr), '\n');
  CHECK_EQ_INT(stderr->flags & _IOLBF, _IOLBF);
  unlink("l.tmp");
  unlink("r.tmp");
}

static void test_gets() {
  // gets reads standard input: slot 0, which the first free slot reuses.
  static char data[2100];
  int n = 0;
  memcpy(data, "first\r\nsecond\n\n", 15);
  n = 15;
  for (int i = 0; i < M_GETSMAX + 7; ++i) data[n++] = 'x';
  memcpy(data + n, "\nlast", 5);
  n += 5;
  CHECK(fixture::put("g.tmp", data, n) == 0);
  fclose(stdin);
  CHECK(fopen("g.tmp", "r") == stdin);
  static char line[M_GETSMAX];
  CHECK(gets(line) == line);
  CHECK_EQ_STR(line, "first");
  CHECK(gets(line) == line);
  CHECK_EQ_STR(line, "second");
  CHECK(gets(line) == line);
  CHECK_EQ_STR(line, "");
  // A longer line comes in parts that fit the buffer.
  CHECK(gets(line) == line);
  CHECK_EQ_INT(strlen(line), M_GETSMAX - 1);
  CHECK(gets(line) == line);
  CHECK_EQ_STR(line, "xxxxxxxx");
  CHECK(gets(line) == line);
  CHECK_EQ_STR(line, "last");
  CHECK(gets(line) == 0);
  fclose(stdin);
  unlink("g.tmp");
  // Slot 0 in use again, so that later streams take other slots.
  CHECK(fopen("s.tmp", "w") == stdin);
}

static void test_pipe() {
  // Streams over a pipe, which cannot seek: text conversion both ways and
  // end of file when the writer is closed.
  int fds[2];
  CHECK_EQ_INT(pipe(fds), 0);
  FILE *out = fdopen(fds[1], "w");
  CHECK(out != 0);
  CHECK_EQ_INT(fputs("ab\ncd\n", out), 0);
  CHECK_EQ_INT(fflush(out), 0);
  char raw[16];
  CHECK_EQ_INT(read(fds[0], raw, sizeof raw), 8);
  CHECK(memcmp(raw, "ab\r\ncd\r\n", 8) == 0);
  CHECK_EQ_INT(write(fds[1], "x\r\ny", 4), 4);
  CHECK_EQ_INT(fclose(out), 0);
  FILE *in = fdopen(fds[0], "r");
  char line[16];
  CHECK_EQ_INT(m_fgets(line, sizeof line, in), 0);
  CHECK_EQ_STR(line, "x\n");
  CHECK_EQ_INT(m_fgets(line, sizeof line, in), 2);
  CHECK_EQ_STR(line, "y");
  CHECK_EQ_INT(getc(in), EOF);
  CHECK(feof(in) && !ferror(in));
  CHECK_EQ_INT(fclose(in), 0);
}

static void test_fflush_input() {
  // fflush of an input stream on a disk file gives the read-ahead back: the
  // descriptor's offset (which a child or a second reader shares) becomes
  // the stream's position, and reading goes on from there.
  char data[3000];
  for (int i = 0; i < (int)sizeof data; ++i) data[i] = (char)('a' + i % 23);
  data[5] = '\r';  // a CR before a byte other than LF
  CHECK(fixture::put("u.tmp", data, sizeof data) == 0);
  FILE *fp = fopen("u.tmp", "rb");
  CHECK(fp != 0);
  if (!fp) return;
  int fd = fileno(fp);
  for (int i = 0; i < 3; ++i) CHECK_EQ_INT(getc(fp), data[i]);
  CHECK(lseek(fd, 0, SEEK_CUR) > 3);  // a buffer was read
  CHECK_EQ_INT(fflush(fp), 0);
  CHECK_EQ_INT(lseek(fd, 0, SEEK_CUR), 3);
  CHECK_EQ_INT(ftell(fp), 3);
  CHECK_EQ_INT(getc(fp), data[3]);
  // A pushback is dropped and its place read again.
  CHECK_EQ_INT(ungetc('X', fp), 'X');
  CHECK_EQ_INT(fflush(fp), 0);
  CHECK_EQ_INT(lseek(fd, 0, SEEK_CUR), 3);
  CHECK_EQ_INT(getc(fp), data[3]);
  // Past a buffer's end, and the bytes after it follow in order.
  for (int i = 4; i < 1500; ++i)
    if (getc(fp) != data[i]) {
      CHECK(!"bytes read in order");
      break;
    }
  CHECK_EQ_INT(fflush(fp), 0);
  CHECK_EQ_INT(lseek(fd, 0, SEEK_CUR), 1500);
  char raw[4];
  CHECK_EQ_INT(read(fd, raw, 4), 4);  // a second reader of the same offset
  CHECK(memcmp(raw, data + 1500, 4) == 0);
  CHECK_EQ_INT(getc(fp), data[1504]);
  // The end-of-file flag is cleared and nothing is left to give back.
  while (getc(fp) != EOF) {}
  CHECK_EQ_INT(fflush(fp), 0);
  CHECK(!feof(fp));
  CHECK_EQ_INT(lseek(fd, 0, SEEK_CUR), (long)sizeof data);
  fclose(fp);

  // Text mode: a byte held by the CR look-ahead goes back too.
  fp = fopen("u.tmp", "r");
  fd = fileno(fp);
  for (int i = 0; i < 6; ++i) CHECK_EQ_INT(getc(fp), data[i]);  // ... 'e', CR
  CHECK_EQ_INT(fflush(fp), 0);
  CHECK_EQ_INT(lseek(fd, 0, SEEK_CUR), 6);
  CHECK_EQ_INT(getc(fp), data[6]);
  // fclose gives the read-ahead back to a descriptor shared with it.
  int other = dup(fd);
  CHECK_EQ_INT(fclose(fp), 0);
  CHECK_EQ_INT(lseek(other, 0, SEEK_CUR), 7);
  close(other);

  // A pipe cannot take input back: it stays in the buffer.
  int fds[2];
  CHECK_EQ_INT(pipe(fds), 0);
  CHECK_EQ_INT(write(fds[1], "hello", 5), 5);
  close(fds[1]);
  FILE *in = fdopen(fds[0], "rb");
  CHECK_EQ_INT(getc(in), 'h');
  CHECK_EQ_INT(fflush(in), 0);
  CHECK_EQ_INT(getc(in), 'e');
  CHECK_EQ_INT(ungetc('E', in), 'E');
  CHECK_EQ_INT(fflush(in), 0);
  CHECK_EQ_INT(getc(in), 'E');
  CHECK_EQ_INT(getc(in), 'l');
  fclose(in);
  unlink("u.tmp");
}

static void test_closeall() {
  // Streams left open are written out and closed by the exit hook.
  FILE *fp = fopen("s.tmp", "w");
  CHECK(putc('k', fp) == 'k');
  CHECK(m_exit_streams == m_closeall);
  CHECK(fp == &m_iob[3]);
  // Standard output and error stay open for the report: hidden from the
  // closer for a moment.
  unsigned saved[3];
  for (int i = 1; i < 3; ++i) saved[i] = m_iob[i].flags, m_iob[i].flags = 0;
  m_closeall();
  for (int i = 1; i < 3; ++i) m_iob[i].flags = saved[i];
  CHECK_EQ_INT(fp->flags, 0);
  CHECK(fixture::same("s.tmp", "k", 1));
}

int main() {
  test_table();
  test_modes();
  test_ungetc();
  test_mfgets();
  test_fgets_gets();
  test_items();
  test_strings();
  test_setvbuf();
  test_flags();
  test_seek();
  test_update();
  test_buffering();
  test_gets();
  test_pipe();
  test_fflush_input();
  test_closeall();
  unlink("s.tmp");
  return CHECK_DONE();
}
