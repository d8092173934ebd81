// Text and binary mode: CR LF in, CR LF out, ^Z dropped, the CR look-ahead
// across buffer boundaries, unbuffered streams, and switching an open stream.
#include <stdio.h>
#include <zeb/stdio.h>
#include "check.h"
#include "fixture.h"

static const char mixed[] = "a\r\nb\rc\x1a" "d";  // a CR LF b CR c ^Z d

// Reads the whole stream with getc into out; the count.
static int slurp(FILE *fp, char *out, int max) {
  int n = 0, c;
  while (n < max && (c = getc(fp)) != EOF) out[n++] = (char)c;
  return n;
}

struct readcase {
  const char *name, *data;
  unsigned len;
  const char *mode;
  int bufsize;  // 0: the default buffering, -1: unbuffered
  const char *want;
  unsigned wantlen;
};

static void test_read() {
  static const readcase cases[] = {
    {"text", mixed, 8, "r", 0, "a\nb\rcd", 6},
    {"text rt", mixed, 8, "rt", 0, "a\nb\rcd", 6},
    {"binary", mixed, 8, "rb", 0, mixed, 8},
    {"text unbuffered", mixed, 8, "r", -1, "a\nb\rcd", 6},
    {"binary unbuffered", mixed, 8, "rb", -1, mixed, 8},
    // Buffers of 1, 2 and 3 bytes put the CR and LF in different buffers.
    {"text buf 1", mixed, 8, "r", 1, "a\nb\rcd", 6},
    {"text buf 2", mixed, 8, "r", 2, "a\nb\rcd", 6},
    {"text buf 3", mixed, 8, "r", 3, "a\nb\rcd", 6},
    {"CR CR LF", "x\r\r\ny", 5, "r", 0, "x\r\ny", 4},
    {"CR at the end", "x\r", 2, "r", 0, "x\r", 2},
    {"CR ^Z", "x\r\x1a\n", 4, "r", 0, "x\r\n", 3},
    {"only ^Z", "\x1a\x1a", 2, "r", 0, "", 0},
    {"empty", "", 0, "r", 0, "", 0},
  };
  for (const readcase &c : cases) {
    CHECK(fixture::put("text.tmp", c.data, c.len) == 0);
    FILE *fp = fopen("text.tmp", c.mode);
    CHECK(fp != 0);
    if (!fp) continue;
    if (c.bufsize < 0) CHECK(setvbuf(fp, 0, _IONBF, 0) == 0);
    else if (c.bufsize > 0) CHECK(setvbuf(fp, 0, _IOFBF, c.bufsize) == 0);
    char got[32];
    int n = slurp(fp, got, sizeof got);
    if (n != (int)c.wantlen || memcmp(got, c.want, n) != 0) check::fail(__FILE__, __LINE__, c.name);
    CHECK(feof(fp) && !ferror(fp));
    CHECK_EQ_INT(fclose(fp), 0);
  }
}

struct writecase {
  const char *name, *mode;
  int bufsize;
  const char *data, *want;
  bool line = false;  // line buffered rather than fully
};

static void test_write() {
  static const writecase cases[] = {
    {"text", "w", 0, "x\n", "x\r\n"},
    {"text wt", "wt", 0, "x\ny\n\nz", "x\r\ny\r\n\r\nz"},
    {"binary", "wb", 0, "x\ny\n", "x\ny\n"},
    {"text unbuffered", "w", -1, "x\ny\n", "x\r\ny\r\n"},
    {"binary unbuffered", "wb", -1, "x\ny\n", "x\ny\n"},
    // The CR and its LF cross the end of a small buffer.
    {"text buf 2", "w", 2, "x\ny\n", "x\r\ny\r\n"},
    {"text buf 1", "w", 1, "\n\n", "\r\n\r\n"},
    {"text line buffered", "w", 4, "ab\ncd", "ab\r\ncd", true},
    {"binary ^Z", "wb", 0, "a\x1a" "b", "a\x1a" "b"},
  };
  for (const writecase &c : cases) {
    FILE *fp = fopen("text.tmp", c.mode);
    CHECK(fp != 0);
    if (!fp) continue;
    if (c.bufsize < 0) CHECK(setvbuf(fp, 0, _IONBF, 0) == 0);
    else if (c.bufsize > 0) CHECK(setvbuf(fp, 0, c.line ? _IOLBF : _IOFBF, c.bufsize) == 0);
    for (const char *s = c.data; *s; ++s) CHECK(putc(*s, fp) == (unsigned char)*s);
    CHECK_EQ_INT(fclose(fp), 0);
    if (!fixture::same("text.tmp", c.want, strlen(c.want))) check::fail(__FILE__, __LINE__, c.name);
  }
  // fwrite and fputs take the same paths as putc.
  FILE *fp = fopen("text.tmp", "w");
  CHECK(fwrite("ab\ncd\n", 3, 2, fp) == 2);
  CHECK(fputs("e\n", fp) == 0);
  CHECK_EQ_INT(fclose(fp), 0);
  CHECK(fixture::same("text.tmp", "ab\r\ncd\r\ne\r\n", 11));
}

static void test_ftell_text() {
  // ftell counts both bytes of a CR LF.
  CHECK(fixture::put("text.tmp", "ab\r\ncd\r\n", 8) == 0);
  FILE *fp = fopen("text.tmp", "r");
  char line[16];
  CHECK(fgets(line, sizeof line, fp) != 0);
  CHECK_EQ_STR(line, "ab\n");
  CHECK_EQ_INT(ftell(fp), 4);
  CHECK_EQ_INT(getc(fp), 'c');
  CHECK_EQ_INT(ftell(fp), 5);
  fclose(fp);
  // A byte held by the CR look-ahead is not yet read.
  CHECK(fixture::put("text.tmp", "a\rbc", 4) == 0);
  fp = fopen("text.tmp", "r");
  CHECK_EQ_INT(getc(fp), 'a');
  CHECK_EQ_INT(getc(fp), '\r');
  CHECK_EQ_INT(ftell(fp), 2);
  CHECK_EQ_INT(fseek(fp, 0, SEEK_CUR), 0);
  CHECK_EQ_INT(getc(fp), 'b');
  CHECK_EQ_INT(getc(fp), 'c');
  CHECK_EQ_INT(getc(fp), EOF);
  fclose(fp);
}

static void test_roundtrip() {
  // Lines of random length, written in text mode so that CR LF pairs fall
  // across buffer ends, read back whole and line by line; ftell at each line
  // start leads fseek back to that line.
  static char data[6000], back[7000];
  static long starts[800];
  unsigned seed = 5;
  int n = 0, lines = 0;
  while (n < 5900) {
    seed = seed * 1103515245u + 12345u;
    int len = (int)((seed >> 16) % 23);
    for (int i = 0; i < len && n < 5900; ++i) data[n++] = (char)('a' + (n + i) % 26);
    data[n++] = '\n';
    ++lines;
  }
  FILE *fp = fopen("text.tmp", "w");
  CHECK(fwrite(data, 1, n, fp) == (size_t)n);
  CHECK_EQ_INT(ftell(fp), n + lines);
  CHECK_EQ_INT(fclose(fp), 0);
  int raw = fixture::get("text.tmp", back, sizeof back);
  CHECK_EQ_INT(raw, n + lines);
  int crlf = 1;
  for (int i = 0, j = 0; i < raw && crlf; ++i) {
    if (back[i] == '\r') crlf = back[i + 1] == '\n' && data[j] == '\n';
    else j++;
  }
  CHECK(crlf);
  static const int sizes[] = {0, 1, 7, 64};
  for (int size : sizes) {
    fp = fopen("text.tmp", "r");
    if (size) CHECK(setvbuf(fp, 0, _IOFBF, size) == 0);
    memset(back, 0, sizeof back);
    CHECK_EQ_INT(fread(back, 1, sizeof back, fp), n);
    CHECK(memcmp(back, data, n) == 0);
    CHECK(feof(fp));
    rewind(fp);
    int k = 0, off = 0, ok = 1;
    char line[64];
    for (;;) {
      long at = ftell(fp);
      if (m_fgets(line, sizeof line, fp) != 0) break;
      if (k < 800) starts[k] = at;
      ok &= at == off + k && memcmp(line, data + off, strlen(line)) == 0;
      off += (int)strlen(line);
      ++k;
    }
    CHECK(ok);
    CHECK_EQ_INT(k, lines);
    for (int i = lines - 1; i >= 0 && i < 800; i -= 37) {
      CHECK_EQ_INT(fseek(fp, starts[i], SEEK_SET), 0);
      CHECK_EQ_INT(m_fgets(line, sizeof line, fp), 0);
      CHECK_EQ_INT(ftell(fp), i + 1 < lines ? starts[i + 1] : n + lines);
    }
    fclose(fp);
  }
}

static void test_binmode() {
  // Switching an open stream in the middle of reading.
  CHECK(fixture::put("text.tmp", "a\r\nb\r\nc\r\n", 9) == 0);
  FILE *fp = fopen("text.tmp", "r");
  CHECK_EQ_INT(getc(fp), 'a');
  CHECK_EQ_INT(getc(fp), '\n');
  CHECK_EQ_INT(m_binmode(fp, 1), 0);
  char got[16];
  CHECK_EQ_INT(slurp(fp, got, 3), 3);
  CHECK(memcmp(got, "b\r\n", 3) == 0);
  CHECK_EQ_INT(m_binmode(fp, 0), 0);
  CHECK_EQ_INT(slurp(fp, got, sizeof got), 2);
  CHECK(memcmp(got, "c\n", 2) == 0);
  fclose(fp);
  // And in the middle of writing.
  fp = fopen("text.tmp", "wb");
  CHECK(fputs("1\n", fp) == 0);
  m_binmode(fp, 0);
  CHECK(fputs("2\n", fp) == 0);
  m_binmode(fp, 1);
  CHECK(fputs("3\n", fp) == 0);
  fclose(fp);
  CHECK(fixture::same("text.tmp", "1\n2\r\n3\n", 7));
  CHECK_EQ_INT(m_binmode(&m_iob[19], 1), -1);
}

// The bytes a text-mode stream writes for data: each '\n' as CR LF.
static int crlf(const char *data, int n, char *out) {
  int k = 0;
  for (int i = 0; i < n; ++i) {
    if (data[i] == '\n') out[k++] = '\r';
    out[k++] = data[i];
  }
  return k;
}

static void test_runs() {
  // fputs and fwrite of strings longer than the buffer, with and without
  // '\n', on fully, line and unbuffered streams: the file holds the bytes
  // (CR LF in text mode); line-buffered output is out through the last
  // '\n' before fclose, unbuffered output all of it.
  static char nonl[60], mixed[120], tail[30];
  for (int i = 0; i < 59; ++i) nonl[i] = (char)('a' + i % 26);
  int m = 0;
  for (int i = 0; i < 40; ++i) mixed[m++] = (char)('A' + i % 26);
  mixed[m++] = '\n';
  for (int i = 0; i < 3; ++i) mixed[m++] = 'x';
  mixed[m++] = '\n';
  mixed[m++] = '\n';
  for (int i = 0; i < 45; ++i) mixed[m++] = (char)('0' + i % 10);
  mixed[m] = 0;
  // A '\n' inside the buffer's second filling, with a short rest after it.
  for (int i = 0; i < 20; ++i) tail[i] = (char)('k' + i % 10);
  memcpy(tail + 20, "\nxy", 4);
  const char *datas[] = {nonl, mixed, tail};
  const char *modes[] = {"w", "wb"};
  enum { FULL, LINE, NONE };
  static char want[300], got[300];
  for (const char *data : datas)
    for (const char *mode : modes)
      for (int buf = FULL; buf <= NONE; ++buf)
        for (int api = 0; api < 2; ++api) {
          FILE *fp = fopen("text.tmp", mode);
          if (buf == NONE) setvbuf(fp, 0, _IONBF, 0);
          else setvbuf(fp, 0, buf == LINE ? _IOLBF : _IOFBF, 16);
          int n = (int)strlen(data);
          bool ok = api ? fputs(data, fp) == 0 : fwrite(data, 1, n, fp) == (size_t)n;
          bool text = mode[1] != 'b';
          int w = text ? crlf(data, n, want) : (memcpy(want, data, n), n);
          if (buf != FULL) {
            // Out already: everything unbuffered, through the last '\n'
            // line buffered.
            int out = w;
            if (buf == LINE) {
              while (out > 0 && want[out - 1] != '\n') --out;
            }
            int have = fixture::get("text.tmp", got, sizeof got);
            ok &= have >= out && memcmp(got, want, out) == 0;
          }
          ok &= fclose(fp) == 0 && fixture::same("text.tmp", want, w);
          if (!ok) {
            check::fail(__FILE__, __LINE__, "run written wrongly");
            check::out(data == nonl ? "    no newline, " : data == tail ? "    short tail, " : "    newlines, ");
            check::out(mode);
            check::out(buf == FULL ? ", full" : buf == LINE ? ", line" : ", none");
            check::out(api ? ", fputs\n" : ", fwrite\n");
          }
        }
}

static void test_whole_buffers() {
  // Binary runs of whole buffers go to the system and come from it directly
  // at buffer boundaries; positions, seeks inside the buffer and mixed
  // reading and writing stay as with the buffer alone.
  static char big[5000], back[5000];
  for (int i = 0; i < 5000; ++i) big[i] = (char)(i * 7 + i / 13);
  FILE *fp = fopen("text.tmp", "wb");
  CHECK(fwrite(big, 1, 5000, fp) == 5000);
  CHECK_EQ_INT(ftell(fp), 5000);
  // From an offset off the boundary, through the buffer.
  CHECK_EQ_INT(fseek(fp, 100, SEEK_SET), 0);
  CHECK(fwrite(big, 1, 3000, fp) == 3000);
  CHECK_EQ_INT(ftell(fp), 3100);
  CHECK_EQ_INT(fclose(fp), 0);
  static char want[5000];
  memcpy(want, big, 5000);
  memcpy(want + 100, big, 3000);
  CHECK(fixture::get("text.tmp", back, sizeof back) == 5000 && memcmp(back, want, 5000) == 0);

  fp = fopen("text.tmp", "rb");
  memset(back, 0, sizeof back);
  CHECK(fread(back, 1, 3000, fp) == 3000);
  CHECK(memcmp(back, want, 3000) == 0);
  CHECK_EQ_INT(ftell(fp), 3000);
  // Back into what the buffer holds, and back past it.
  CHECK_EQ_INT(fseek(fp, -10, SEEK_CUR), 0);
  CHECK(fread(back, 1, 10, fp) == 10 && memcmp(back, want + 2990, 10) == 0);
  // Right after whole buffers read directly the buffer holds nothing that
  // a seek back could find.
  CHECK_EQ_INT(fseek(fp, 0, SEEK_SET), 0);
  CHECK_EQ_INT(getc(fp), (unsigned char)want[0]);   // the buffer holds 0-1023
  CHECK(fread(back, 1, 1023, fp) == 1023 && memcmp(back, want + 1, 1023) == 0);
  CHECK(fread(back, 1, 2048, fp) == 2048 && memcmp(back, want + 1024, 2048) == 0);
  CHECK_EQ_INT(fseek(fp, -10, SEEK_CUR), 0);
  CHECK(fread(back, 1, 10, fp) == 10 && memcmp(back, want + 3062, 10) == 0);
  CHECK_EQ_INT(fseek(fp, 3000, SEEK_SET), 0);
  CHECK_EQ_INT(fseek(fp, -2000, SEEK_CUR), 0);
  CHECK(fread(back, 1, 2000, fp) == 2000 && memcmp(back, want + 1000, 2000) == 0);
  // The rest, whole buffers and a tail, then end of file.
  CHECK(fread(back, 1, 5000, fp) == 2000 && memcmp(back, want + 3000, 2000) == 0);
  CHECK(feof(fp));
  fclose(fp);

  // Updating: a direct read, then writing where it stopped, then reading
  // everything back.
  fp = fopen("text.tmp", "r+b");
  CHECK(fread(back, 1, 2048, fp) == 2048);
  CHECK_EQ_INT(fseek(fp, 0, SEEK_CUR), 0);
  CHECK(fwrite("0123456789", 1, 10, fp) == 10);
  CHECK_EQ_INT(fseek(fp, 0, SEEK_SET), 0);
  memcpy(want + 2048, "0123456789", 10);
  CHECK(fread(back, 1, 5000, fp) == 5000 && memcmp(back, want, 5000) == 0);
  fclose(fp);
}

int main() {
  test_read();
  test_write();
  test_ftell_text();
  test_roundtrip();
  test_binmode();
  test_runs();
  test_whole_buffers();
  unlink("text.tmp");
  return CHECK_DONE();
}
