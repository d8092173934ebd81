// Tests of qdelta32 called directly: options and the argument vector, absent
// files, results and error texts, the output format, and the bounded search
// on large, very different files.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "check.h"
#include "filetext.h"
#include "qdelta32.h"

namespace {

void Write(const char *name, const std::string &data) { check::write_file(name, data); }

std::string Read(const char *name) { return check::read_file(name); }

std::string Error() {
  char buf[120];
  DiffError(buf, sizeof buf);
  return buf;
}

// Runs the engine with the options given as one text of blank-separated words
// (argv[0] "diff", then the words, then "--").
short Run(const char *options, const char *f1, const char *f2, const char *out = "out.txt") {
  std::vector<std::string> words;
  for (const char *p = options; *p;) {
    while (*p == ' ') ++p;
    const char *q = p;
    while (*q && *q != ' ') ++q;
    if (q > p) words.emplace_back(p, q);
    p = q;
  }
  std::vector<const char *> argv{"diff"};
  for (auto &w : words) argv.push_back(w.c_str());
  argv.push_back("--");
  int argc = static_cast<int>(argv.size());
  argv.push_back(nullptr);
  return DiffFile(argc, argv.data(), f1, f2, out);
}

void TestResults() {
  Write("a.txt", "a\nb\nc\n");
  Write("b.txt", "a\nx\nc\n");
  Write("out.txt", "old content\n");
  CHECK(Run("-N -H", "a.txt", "a.txt") == 0);
  CHECK(Read("out.txt").empty());
  CHECK(Error().empty());

  CHECK(Run("-N -H", "a.txt", "b.txt") == 1);
  CHECK(Read("out.txt") == "c 2 1 2 1\n");

  Write("bin.txt", std::string("a\n\0b\n", 5));
  CHECK(Run("-N -H", "a.txt", "bin.txt") == 4);
  CHECK(Run("-N -H", "bin.txt", "bin.txt") == 0);  // the same bytes: equal

  // Adjacent changes make one block; blocks stay apart from each other.
  Write("c.txt", "1\n2\n3\n4\n5\n6\n7\n8\n");
  Write("d.txt", "1\nx\ny\n4\n5\n6\nz\n8\n9\n");
  CHECK(Run("", "c.txt", "d.txt") == 1);
  CHECK(Read("out.txt") == "c 2 2 2 2\nc 7 1 7 1\na 8 0 9 1\n");
  CHECK(Run("", "d.txt", "c.txt") == 1);
  CHECK(Read("out.txt") == "c 2 2 2 2\nc 7 1 7 1\nd 9 1 8 0\n");
}

void TestOptions() {
  Write("p.txt", "Alpha Beta\n  x\ty \n");
  Write("q.txt", "alpha  beta\n  x y\n");
  CHECK(Run("", "p.txt", "q.txt") == 1);
  CHECK(Run("-i", "p.txt", "q.txt") == 1);
  CHECK(Run("-i -b", "p.txt", "q.txt") == 0);
  CHECK(Run("-ib", "p.txt", "q.txt") == 0);  // letters may share one word
  Write("r.txt", "alphabeta\nxy\n");
  CHECK(Run("-i -b", "q.txt", "r.txt") == 1);
  CHECK(Run("-i -w", "q.txt", "r.txt") == 0);
  // -b keeps the difference between some white space and none.
  Write("s.txt", " a\n");
  Write("t.txt", "a\n");
  CHECK(Run("-b", "s.txt", "t.txt") == 1);
  CHECK(Run("-w", "s.txt", "t.txt") == 0);

  CHECK(Run("-x", "p.txt", "q.txt") == 2);
  CHECK(Error() == "qdelta32: unknown option -x");
  CHECK(Run("-N extra", "p.txt", "q.txt") == 2);
  CHECK(Error() == "qdelta32: unexpected operand extra");
  // A successful call clears the last error.
  CHECK(Run("", "p.txt", "p.txt") == 0 && Error().empty());

  // argc ends the vector at "--", whatever follows.
  const char *argv[] = {"diff", "-i", "--", "-x", nullptr};
  CHECK(DiffFile(3, argv, "p.txt", "q.txt", "out.txt") == 1);
}

void TestAbsentFiles() {
  Write("a.txt", "a\nb\n");
  CHECK(Run("", "none.txt", "a.txt") == 2);
  CHECK(Error() == "qdelta32: none.txt: No such file or directory");
  CHECK(Run("-N", "none.txt", "a.txt") == 1);
  CHECK(Read("out.txt") == "a 0 0 1 2\n");
  CHECK(Run("-N", "a.txt", "none.txt") == 1);
  CHECK(Read("out.txt") == "d 1 2 0 0\n");
  CHECK(Run("-N", "none.txt", "nothing.txt") == 2);
  CHECK(Run("-N", "a.txt", "a.txt", "no\\such\\dir\\out.txt") == 2);
  CHECK(Error().rfind("qdelta32: no\\such\\dir\\out.txt: ", 0) == 0);
  CHECK(Run("-N", "a.txt", "a.txt", "") == 2);
}

void TestErrorText() {
  Run("-q", "a.txt", "a.txt");
  char buf[8];
  memset(buf, 'z', sizeof buf);
  CHECK(DiffError(buf, 5) == 4 && strcmp(buf, "qdel") == 0);
  CHECK(DiffError(buf, 1) == 0 && buf[0] == 0);
  buf[0] = 'z';
  CHECK(DiffError(buf, 0) == 0 && buf[0] == 'z');
  CHECK(DiffError(nullptr, 10) == 0);
}

struct Hunk {
  char op;
  long s1, c1, s2, c2;
};

std::vector<Hunk> ReadHunks(const char *name) {
  std::vector<Hunk> h;
  FILE *f = fopen(name, "r");
  if (!f) return h;
  Hunk x;
  while (fscanf(f, " %c %ld %ld %ld %ld", &x.op, &x.s1, &x.c1, &x.s2, &x.c2) == 5) h.push_back(x);
  fclose(f);
  return h;
}

// Large files with little order in common: -H bounds the search, and the
// blocks must still turn file 1 into file 2.
void TestBounded() {
  const int n = 20000;
  std::vector<std::string> a, b;
  uint32_t s = 12345;
  auto next = [&s]() { s = s * 1103515245u + 12345u; return (s >> 16) % 16; };
  std::string da, db;
  for (int i = 0; i < n; ++i) a.push_back("l" + std::to_string(next())), da += a.back() + "\n";
  for (int i = 0; i < n; ++i) b.push_back("l" + std::to_string(next())), db += b.back() + "\n";
  Write("big1.txt", da);
  Write("big2.txt", db);
  CHECK(Run("-N -H", "big1.txt", "big2.txt") == 1);
  std::vector<Hunk> hunks = ReadHunks("out.txt");
  std::vector<std::string> rebuilt;
  long next1 = 1;
  bool ok = !hunks.empty();
  for (const Hunk &h : hunks) {
    long first1 = h.op == 'a' ? h.s1 + 1 : h.s1, first2 = h.op == 'd' ? h.s2 + 1 : h.s2;
    if (first1 < next1 || first1 + h.c1 - 1 > n || first2 + h.c2 - 1 > n) {
      ok = false;
      break;
    }
    for (; next1 < first1; ++next1) rebuilt.push_back(a[next1 - 1]);
    for (long j = 0; j < h.c2; ++j) rebuilt.push_back(b[first2 - 1 + j]);
    next1 = first1 + h.c1;
  }
  for (; next1 <= n; ++next1) rebuilt.push_back(a[next1 - 1]);
  CHECK(ok && rebuilt == b);
}

}  // namespace

int main() {
  TestResults();
  TestOptions();
  TestAbsentFiles();
  TestErrorText();
  TestBounded();
  const char *files[] = {"a.txt", "b.txt", "c.txt", "d.txt", "p.txt", "q.txt", "r.txt", "s.txt",
                         "t.txt", "bin.txt", "out.txt", "big1.txt", "big2.txt"};
  for (const char *f : files) DeleteFileA(f);
  if (check::failures) {
    fprintf(stderr, "%d checks failed\n", check::failures);
    return 1;
  }
  printf("all checks passed\n");
  return 0;
}
