// depk: expands packed files (magic 1F 1E, a static Huffman code) to
// standard output. The exit status is the number of operands that failed.
//
// The code tree is canonical: at each level the internal nodes come first,
// then the leaves; the last leaf of the deepest level is the end code. A
// header that describes no possible tree is refused.
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zeb/msg.h>
#include <zeb/path.h>
#include <zeb/stdio.h>

namespace {
constexpr int kNoSuffixFlag = 0x10;   // m_fsflags: the volume does not keep case
constexpr int kMaxLevels = 31;
constexpr int kEnd = -1;

char progname[] = "depk";

struct Tree {
  int levels;
  int counts[kMaxLevels + 1];  // leaves per level, 1..levels
  unsigned char chars[256];
};

int bit_byte, bit_pos;

// The next bit, most significant first; -1 at the end of the file.
int next_bit(FILE *fp) {
  if (bit_pos == 0) {
    bit_byte = getc(fp);
    if (bit_byte == EOF) return -1;
  }
  int b = (bit_byte >> (7 - bit_pos)) & 1;
  bit_pos = (bit_pos + 1) & 7;
  return b;
}

// The next n bytes as a number, most significant first; false at the end
// of the file.
bool read_be(FILE *fp, int n, unsigned long *v) {
  *v = 0;
  for (int i = 0; i < n; ++i) {
    int c = getc(fp);
    if (c == EOF) return false;
    *v = *v << 8 | (unsigned)c;
  }
  return true;
}

// A character, kEnd at the end code, or -2 when the bits end or run past
// the deepest level.
int decode_symbol(FILE *fp, const Tree &t) {
  int code = 0, internal = 1, first = 0;
  for (int level = 1; level <= t.levels; ++level) {
    int n = t.counts[level];
    int bit = next_bit(fp);
    if (bit < 0) return -2;
    code = 2 * code + bit;
    internal = 2 * internal - n;
    if (code >= internal) {
      int leaf = code - internal;
      if (level == t.levels && leaf == n - 1) return kEnd;
      return t.chars[first + leaf];
    }
    first += n;
  }
  return -2;
}

int report_failure(const char *text, const char *name) {
  fprintf(stderr, "%s: %s: %s\n", m_progname, name, m_strmsg(text));
  return 1;
}

int expand_packed_file(const char *name, FILE *out) {
  FILE *fp = fopen(name, "rb");
  if (!fp) {
    m_warn(m_msgtext(180, "file \"%s\"", ""), name);
    return 1;
  }
  if (getc(fp) == EOF) {
    fclose(fp);
    return 0;
  }
  rewind(fp);
  unsigned long magic, length;
  bool whole = read_be(fp, 2, &magic) && read_be(fp, 4, &length);
  int levels = whole ? getc(fp) : EOF;
  if (!whole || magic != 0x1F1E || levels == EOF) {
    fclose(fp);
    return report_failure("1084##not a packed file", name);
  }
  Tree t;
  t.levels = levels;
  bool bad = levels < 1 || levels > kMaxLevels;
  int nchars = 1;
  for (int l = 1; !bad && l <= levels; ++l) {
    int c = getc(fp);
    if (c == EOF) {
      fclose(fp);
      return report_failure("1085##decoding tree truncated", name);
    }
    t.counts[l] = c;
    nchars += c;
  }
  if (!bad && nchars > 256) bad = true;
  if (!bad) {
    for (int i = 0; i < nchars; ++i) {
      int c = getc(fp);
      if (c == EOF) {
        fclose(fp);
        return report_failure("1085##decoding tree truncated", name);
      }
      t.chars[i] = (unsigned char)c;
    }
    t.counts[levels] += 2;
    // Each level has twice the internal nodes of the one above; its leaves
    // cannot outnumber them.
    long internal = 1;
    for (int l = 1; l <= levels && !bad; ++l) {
      long nodes = 2 * internal;
      if (t.counts[l] > nodes) bad = true;
      internal = nodes - t.counts[l];
    }
  }
  if (bad) {
    fclose(fp);
    return report_failure("1084##not a packed file", name);
  }
  bit_pos = 0;
  unsigned long done = 0;
  for (;;) {
    int c = decode_symbol(fp, t);
    if (c < 0) break;
    if (putc(c, out) == EOF) break;
    ++done;
  }
  fclose(fp);
  fflush(out);
  if (done == length) return 0;
  if (ferror(out)) return report_failure("1086##tempfile error", name);
  return report_failure("1087##data truncated", name);
}
}  // namespace

int main(int argc, char **argv) {
  setlocale(LC_ALL, "");
  m_progname = progname;
  int first = 1;
  if (argc > 1 && strcmp(argv[1], "--") == 0) first = 2;
  if (argc <= first) {
    fprintf(stderr, m_msgtext(1088, "Usage: %s file ...\n", ""), m_progname);
    exit(1);
  }
  m_binmode(stdout, 1);
  int failed = 0;
  char *name = nullptr;
  size_t room = 0;
  for (int i = first; i < argc; ++i) {
    size_t need = strlen(argv[i]) + 3;
    if (need > room) {
      char *n = (char *)realloc(name, need);
      if (!n) {
        fprintf(stderr, m_strmsg("469##%s: insufficient memory\n"), m_progname);
        ++failed;
        continue;
      }
      name = n;
      room = need;
    }
    strcpy(name, argv[i]);
    if (!(m_fsflags(name) & kNoSuffixFlag)) {
      const char *dot = strrchr(name, '.');
      if (!dot || (dot[1] != 'z' && dot[1] != 'Z')) {
        strcat(name, ".z");
        struct stat st;
        if (stat(name, &st) < 0) name[strlen(name) - 2] = 0;
      }
      m_filecase(name);
    }
    failed += expand_packed_file(name, stdout);
  }
  free(name);
  return failed > 255 ? 255 : failed;
}
