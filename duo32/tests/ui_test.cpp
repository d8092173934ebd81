// Console tests of the viewer's parts that need no window: the command-line
// scanner, hunk descriptions, the comparison window's layout and scroll
// percentages, the panes' rows, the merge rows, saved differences,
// printouts into a metafile, the tool tip's place and the icon buttons' cels.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "check.h"
#include "filetext.h"
#include "child.h"
#include "cmdline.h"
#include "emftext.h"
#include "merge.h"
#include "save.h"
#include "toolbar.h"

// A check of a text that may be a temporary std::string.
#define CHECK_S(a, b)              \
  do {                             \
    std::string s_ = (a);          \
    CHECK_EQ_STR(s_.c_str(), (b)); \
  } while (0)

namespace {

std::string g_dir;

std::string Path(const char *name) { return g_dir + "\\" + name; }

void Write(const char *name, const char *text) { check::write_file(Path(name), text); }

std::string Read(const std::string &path) { return check::read_file(path); }

// A comparison of two texts (LF lines).
struct Pair {
  FileDiff *diff;
  Pair(const char *a, const char *b) {
    Write("p1.txt", a);
    Write("p2.txt", b);
    diff = new FileDiff(Path("p1.txt").c_str(), Path("p2.txt").c_str());
  }
  ~Pair() { delete diff; }
};

// A pane's rows as letters: the text of a line row, "-" for a filler, with
// the kind after a colon; anchors after a bar.
std::string Rows(const ViewModel &m) {
  std::string s;
  for (int i = 0; i < m.Count(); ++i) {
    const ViewLine *v = m.Row(i);
    if (i) s += ' ';
    s += v->line ? v->line->text : "-";
    s += ':';
    s += static_cast<char>('0' + v->kind);
  }
  s += " |";
  for (int k = 0; k < m.AnchorCount(); ++k) s += " " + std::to_string(m.Anchor(k));
  return s;
}

std::string Merge(MergeModel &m) {
  std::string s;
  for (int i = 0; i < m.Count(); ++i) {
    MergeLine *r = m.Row(i);
    if (i) s += ' ';
    if (r->kind == kMergeMarker) s += "[" + std::to_string(r->hunk) + "]";
    else s += std::string(r->line->text) + ":" + static_cast<char>('0' + r->kind);
  }
  return s;
}

void TestScanner() {
  struct Case {
    const char *text;
    bool error;
    long del;
    bool m, n;
    const char *t1, *t2, *f1, *f2;  // null: not given
  } cases[] = {
      {"a b", false, 0, false, false, nullptr, nullptr, "a", "b"},
      {"-t1 |Old version| -t2 |New| a b", false, 0, false, false, "Old version", "New", "a", "b"},
      {"-t1 \"Old version\" -t2 \"New\" a b", false, 0, false, false, "Old version", "New", "a",
       "b"},
      {"|a||b| c", false, 0, false, false, nullptr, nullptr, "a|b", "c"},
      {"\"x\"\"y\" c", false, 0, false, false, nullptr, nullptr, "x\"y", "c"},
      {"a  b c", false, 0, false, false, nullptr, nullptr, "a b", "c"},
      {"-d3 a b", false, 3, false, false, nullptr, nullptr, "a", "b"},
      {"-d3x a", false, 3, false, false, nullptr, nullptr, "a", nullptr},
      {"-d99999999999 a b", false, 2147483647L, false, false, nullptr, nullptr, "a", "b"},
      {"-m a b", false, 0, true, false, nullptr, nullptr, "a", "b"},
      {"-n a b", false, 0, false, true, nullptr, nullptr, "a", "b"},
      {"-ma", false, 0, true, false, nullptr, nullptr, "a", nullptr},
      {"a b c -x", true, 0, false, false, nullptr, nullptr, "a", "b"},
      {"-x", true, 0, false, false, nullptr, nullptr, nullptr, nullptr},
      {"a -", true, 0, false, false, nullptr, nullptr, "a", nullptr},
      {"a -t", true, 0, false, false, nullptr, nullptr, "a", nullptr},
      {"-t1", false, 0, false, false, "", nullptr, nullptr, nullptr},
      {"|open ended", false, 0, false, false, nullptr, nullptr, "open ended", nullptr},
      {"", false, 0, false, false, nullptr, nullptr, nullptr, nullptr},
      {"   ", false, 0, false, false, nullptr, nullptr, nullptr, nullptr},
      {"-t2x a b", false, 0, false, false, nullptr, "x", "a", "b"},
      {"-tx a b", false, 0, false, false, nullptr, "a", "b", nullptr},
  };
  for (auto &c : cases) {
    CommandLine r = ScanCommandLine(c.text);
    bool ok = r.error == c.error && r.compareDialog == c.m && r.endOnFailure == c.n &&
              r.deleteMode == c.del && r.haveTitle[0] == (c.t1 != nullptr) &&
              r.haveTitle[1] == (c.t2 != nullptr) && (!c.t1 || r.title[0] == c.t1) &&
              (!c.t2 || r.title[1] == c.t2) && r.haveFile[0] == (c.f1 != nullptr) &&
              r.haveFile[1] == (c.f2 != nullptr) && (!c.f1 || r.file[0] == c.f1) &&
              (!c.f2 || r.file[1] == c.f2);
    if (!ok) {
      char b[400];
      snprintf(b, sizeof b,
               "scan \"%s\": error %d del %ld m %d n %d t1 \"%s\" t2 \"%s\" f1 \"%s\" f2 \"%s\"",
               c.text, r.error, r.deleteMode, r.compareDialog, r.endOnFailure, r.title[0].c_str(),
               r.title[1].c_str(), r.file[0].c_str(), r.file[1].c_str());
      check::fail(__FILE__, __LINE__, b);
    }
  }
  // The hand-over makes relative file words absolute, and keeps the rest.
  CHECK_S(AbsoluteOperands("-t1 |T| a.txt C:\\x\\b.txt", "C:\\dir"),
          "-t1 |T| \"C:\\dir\\a.txt\" C:\\x\\b.txt");
  CHECK_S(AbsoluteOperands("|x y| b", "C:\\d"), "\"C:\\d\\x y\" \"C:\\d\\b\"");
  CHECK_S(AbsoluteOperands("-m", "C:\\d"), "-m");
  CommandLine back = ScanCommandLine(AbsoluteOperands("|x y| b", "C:\\d"));
  CHECK(back.file[0] == "C:\\d\\x y" && back.file[1] == "C:\\d\\b");
  // Start-up's settings path: one backslash, and nothing at 260.
  char buf[260];
  CHECK(MakeSettingsPath(buf, "C:\\windows", "duo.ini") && !strcmp(buf, "C:\\windows\\duo.ini"));
  CHECK(MakeSettingsPath(buf, "C:\\", "duo.ini") && !strcmp(buf, "C:\\duo.ini"));
  std::string longDir(255, 'd');
  CHECK(!MakeSettingsPath(buf, longDir.c_str(), "duo.ini"));
  CHECK_EQ_STR(BaseName("c:\\dir\\file.txt"), "file.txt");
  CHECK_EQ_STR(BaseName("a/b"), "b");
  CHECK_EQ_STR(BaseName("name"), "name");
}

void TestDescribe() {
  struct Case {
    DiffHunk h;
    const char *want;
  } cases[] = {
      {{'a', 3, 0, 0, 4, 1, 0}, "Add line 4 [B] after line 3 [A]"},
      {{'a', 3, 0, 0, 4, 3, 0}, "Add lines 4 - 6 [B] after line 3 [A]"},
      {{'d', 5, 1, 0, 4, 0, 0}, "Delete line 5 [A]"},
      {{'d', 5, 2, 0, 4, 0, 0}, "Delete lines 5 - 6 [A]"},
      {{'c', 2, 1, 0, 2, 1, 0}, "Change line 2 [A] to line 2 [B]"},
      {{'c', 2, 1, 0, 2, 3, 0}, "Change line 2 [A] to lines 2 - 4 [B]"},
      {{'c', 2, 3, 0, 2, 1, 0}, "Change lines 2 - 4 [A] to line 2 [B]"},
      {{'c', 2, 3, 0, 5, 2, 0}, "Change lines 2 - 4 [A] to lines 5 - 6 [B]"},
      {{'x', 2, 3, 0, 5, 2, 0}, ""},
  };
  for (auto &c : cases) CHECK_EQ_STR(DescribeHunk(&c.h, "A", "B"), c.want);
  // Names of 515 characters are cut, never overrun.
  std::string big(515, 'n');
  DiffHunk h = {'c', 1, 1, 0, 1, 1, 0};
  const char *d = DescribeHunk(&h, big.c_str(), big.c_str());
  CHECK(strlen(d) < 1200 && strncmp(d, "Change line 1 [nnn", 18) == 0);
}

void TestLayout() {
  // W 800, H 600, thumbs 16, label 16.
  PaneLayout p = ComputeLayout(800, 600, 16, 16, 16, 3, false, -1);
  CHECK(p.summary.left == 16 && p.summary.top == 12 && p.summary.right == 16 + 800 - 48);
  CHECK(p.previous.left == 768 && p.previous.top == 8 && p.next.top == 24);
  CHECK(p.label1.left == 0 && p.label1.top == 64 - 16 - 1 && p.label1.right == 392);
  CHECK(p.label2.left == 392 && p.label2.right == 784);
  CHECK(p.pane1.top == 64 && p.pane1.bottom == 64 + 600 - 80 && p.pane1.right == 392);
  CHECK(p.pane2.left == 392 && p.pane2.right == 392 + 393);
  CHECK(p.vbar.left == 784 && p.vbar.top == 64 && p.vbar.bottom == 64 + 520);
  CHECK(p.hbar.top == 64 + 520 && p.hbar.right == 784);
  CHECK(IsRectEmpty(&p.split) && IsRectEmpty(&p.combined));
  p = ComputeLayout(800, 600, 16, 16, 16, 1, false, -1);
  CHECK(p.label2.left == 0 && IsRectEmpty(&p.label1) && p.pane2.left == 0 && p.pane2.right == 784);
  p = ComputeLayout(800, 600, 16, 16, 16, 2, false, -1);
  CHECK(p.combined.right == 784 && !IsRectEmpty(&p.label1) && !IsRectEmpty(&p.label2));
  // Merge: half the height without a stored position; the stored one when it fits.
  p = ComputeLayout(800, 600, 16, 16, 16, 3, true, -1);
  int P = (600 - 80) / 2;
  CHECK(p.pane1.bottom - p.pane1.top == P);
  CHECK(p.split.top == 64 + P + 16 && p.split.bottom == p.split.top + 4 && p.split.right == 800);
  CHECK(p.merge.top == p.split.bottom && p.merge.bottom - p.merge.top == 600 - 80 - P - 4);
  p = ComputeLayout(800, 600, 16, 16, 16, 3, true, 300);
  CHECK(p.pane1.bottom - p.pane1.top == 300 - 80);
  p = ComputeLayout(800, 600, 16, 16, 16, 3, true, 5000);  // beyond H: the default
  CHECK(p.pane1.bottom - p.pane1.top == P);
  p = ComputeLayout(800, 600, 16, 16, 16, 3, true, 20);  // at least cy
  CHECK(p.pane1.bottom - p.pane1.top == 16);
  // A tiny window: no height below zero.
  p = ComputeLayout(30, 40, 16, 16, 16, 3, true, -1);
  for (const RECT *r : {&p.pane1, &p.pane2, &p.merge, &p.vbar, &p.label1})
    CHECK(r->bottom >= r->top && r->right >= r->left);

  struct S {
    int n, v, t, want;
  } sc[] = {{100, 10, 0, 0}, {100, 10, 90, 100}, {100, 10, 95, 100}, {100, 10, 45, 45 * 100 / 91},
            {100, 10, 1, 1}, {5, 10, 0, 100},    {0, 10, 0, 100}};
  for (auto &s : sc) CHECK_EQ_INT(ScrollPercent(s.n, s.v, s.t), s.want);
  CHECK_EQ_INT(ThumbRow(50, 110, 10), 50);
  CHECK_EQ_INT(ThumbRow(100, 110, 10), 100);
  CHECK_EQ_INT(ThumbRow(100, 5, 10), 0);
}

void TestPanes() {
  struct Case {
    const char *a, *b;
    bool common;
    const char *pane[3];
  } cases[] = {
      // One 'c' hunk of 1 and 2 lines.
      {"a\nb\nc\n",
       "a\nx\ny\nc\n",
       true,
       {"a:0 b:1 -:6 c:0 | 1", "a:0 x:1 y:1 c:0 | 1", "a:0 b:4 x:5 y:5 c:0 | 1"}},
      {"a\nb\nc\n", "a\nx\ny\nc\n", false, {"b:1 -:6 | 0", "x:1 y:1 | 0", "b:4 x:5 y:5 | 0"}},
      // An 'a' hunk before the first line: a filler at row 0 in file 1's pane.
      {"c\nd\n",
       "a\nb\nc\nd\n",
       true,
       {"-:6 -:6 c:0 d:0 | 0", "a:2 b:2 c:0 d:0 | 0", "a:5 b:5 c:0 d:0 | 0"}},
      // A 'd' hunk at the end of file 1.
      {"a\nb\nc\n", "a\nb\n", true, {"a:0 b:0 c:3 | 2", "a:0 b:0 -:6 | 2", "a:0 b:0 c:4 | 2"}},
      // An 'a' hunk after line 2: anchored after the common line.
      {"a\nb\nc\n",
       "a\nb\nn\nc\n",
       true,
       {"a:0 b:0 -:6 c:0 | 2", "a:0 b:0 n:2 c:0 | 2", "a:0 b:0 n:5 c:0 | 2"}},
      // Consecutive hunks with common lines hidden.
      {"a\nb\nc\nd\ne\n",
       "a\nB\nc\nD\ne\n",
       false,
       {"b:1 d:1 | 0 1", "B:1 D:1 | 0 1", "b:4 B:5 d:4 D:5 | 0 2"}},
  };
  for (auto &c : cases) {
    Pair p(c.a, c.b);
    CHECK_EQ_INT(p.diff->Status(), 0);
    for (int k = 0; k < 3; ++k) {
      ViewModel m;
      m.Build(*p.diff, k, c.common);
      std::string got = Rows(m);
      if (got != c.pane[k])
        check::fail_str(__FILE__, __LINE__, "pane rows", got.c_str(), c.pane[k]);
    }
  }
  // Property: the two file panes are equally long, common lines shown or not,
  // and every row of a pane is one of its lines or a filler.
  unsigned seed = 7;
  auto rnd = [&](unsigned n) {
    seed = seed * 1103515245 + 12345;
    return (seed >> 16) % n;
  };
  for (int round = 0; round < 120; ++round) {
    std::string a, b;
    int n = static_cast<int>(rnd(12));
    for (int i = 0; i < n; ++i) {
      std::string l = "l" + std::to_string(rnd(6));
      a += l + "\n";
      switch (rnd(5)) {
        case 0: break;
        case 1: b += "x" + std::to_string(rnd(4)) + "\n"; break;
        case 2: b += "y\n" + l + "\n"; break;
        default: b += l + "\n";
      }
    }
    if (a == b) b += "tail\n";
    Pair p(a.c_str(), b.c_str());
    if (p.diff->Status() != 0) continue;
    for (bool common : {true, false}) {
      ViewModel m1, m2, mc;
      m1.Build(*p.diff, kPaneFile1, common);
      m2.Build(*p.diff, kPaneFile2, common);
      mc.Build(*p.diff, kPaneCombined, common);
      if (m1.Count() != m2.Count()) {
        check::fail_str(__FILE__, __LINE__, "panes of equal length", (a + "|" + b).c_str(), "");
        break;
      }
      int lines = 0;
      for (auto *l = static_cast<DiffLine *>(p.diff->Lines().First()); l;
           l = static_cast<DiffLine *>(p.diff->Lines().Next()))
        if (common || l->side != kSideCommon) ++lines;
      CHECK_EQ_INT(mc.Count(), lines);
    }
  }
}

void TestMerge() {
  // Two hunks: line 2 changed (c), line 4 deleted (d).
  Pair p("a\nb\nc\nd\ne\n", "a\nB\nc\ne\n");
  CHECK_EQ_INT(p.diff->HunkCount(), 2);
  {
    MergeModel m(*p.diff, "a.txt : b.txt");
    CHECK(m.Build());
    CHECK_S(Merge(m), "a:0 [0] c:0 [1] e:0");
    CHECK_EQ_STR(m.Row(1)->line->text, "--- Change line 2 [a.txt ] to line 2 [ b.txt] ---");
    CHECK_EQ_INT(m.MarkerPosition(1), 3);
    m.TakeBlock(0, 0);
    m.TakeBlock(1, 0);
    CHECK_S(Merge(m), "a:0 [0] B:5 c:0 [1] e:0");
    m.AddBlock(0, 0);  // Ctrl: the file-1 lines above
    CHECK_S(Merge(m), "a:0 [0] b:4 B:5 c:0 [1] e:0");
    CHECK_EQ_INT(m.MarkerPosition(1), 5);
    m.RemoveSide(1, 0);  // Delete on a file-2 row of a block holding both
    CHECK_S(Merge(m), "a:0 [0] b:4 c:0 [1] e:0");
    m.TakeBlock(0, 1);
    CHECK_S(Merge(m), "a:0 [0] b:4 c:0 [1] d:4 e:0");
    CHECK(m.Modified());
    // Editing to "x\r\ny": two edited lines; taking a block then would remove them.
    CHECK(m.EditBlock(0, "x\r\ny"));
    CHECK_S(Merge(m), "a:0 [0] x:1 y:1 c:0 [1] d:4 e:0");
    CHECK(m.BlockHasEdited(0));
    m.AddBlock(1, 0);  // added above the edited lines: a take still sees them
    CHECK(m.BlockHasEdited(0));
    // Remove Selected Blocks leaves edited lines.
    m.RemoveSide(0, 0);
    m.RemoveSide(1, 0);
    CHECK_S(Merge(m), "a:0 [0] x:1 y:1 c:0 [1] d:4 e:0");
    CHECK_S(m.BlockText(0), "x\r\ny\r\n");
    // Texts of the Edit Block dialog.
    struct E {
      const char *text, *rows;
    } edits[] = {{"", "a:0 [0] :1 c:0"},
                 {"x\r\n", "a:0 [0] x:1 c:0"},
                 {"\r\n\r\n", "a:0 [0] :1 :1 c:0"},
                 {"p\r\nq\r\n", "a:0 [0] p:1 q:1 c:0"}};
    for (auto &e : edits) {
      m.EditBlock(0, e.text);
      std::string got = Merge(m);
      got = got.substr(0, got.find(" [1]"));
      if (got != e.rows) check::fail_str(__FILE__, __LINE__, e.text, got.c_str(), e.rows);
    }
    // A saved merge holds no markers, in text mode.
    m.ClearHunk(0);
    CHECK(m.Save(Path("merged.txt").c_str()));
    CHECK(Read(Path("merged.txt")) == "a\r\nc\r\nd\r\ne\r\n");
    CHECK(!m.Modified());
    CHECK(!m.Save((g_dir + "\\no such dir\\m.txt").c_str()));
    // Edit Block with 1 MB of text and with line ends only.
    std::string big;
    while (big.size() < (1u << 20)) big += "0123456789abcdef\r\n";
    CHECK(m.EditBlock(0, big.c_str()));
    CHECK_EQ_INT(m.Count(), 6 + static_cast<int>(big.size() / 18));
    std::string ends;
    for (int i = 0; i < 1000; ++i) ends += "\r\n";
    CHECK(m.EditBlock(0, ends.c_str()));
    CHECK_EQ_INT(m.Count(), 6 + 1000);
    CHECK(m.Row(2)->line->text[0] == 0);
  }
  {
    // Labels of 515 characters: the markers are cut at 256, never overrun.
    std::string title = std::string(515, 'a') + " : " + std::string(515, 'b');
    MergeModel m(*p.diff, title.c_str());
    CHECK(m.Build());
    for (int i = 0; i < m.Count(); ++i)
      if (m.Row(i)->kind == kMergeMarker) {
        const char *t = m.Row(i)->line->text;
        CHECK(strlen(t) <= 255 && !strncmp(t, "--- ", 4) && strstr(t, " [aaaa"));
      }
  }
  {
    // Every hunk's file-2 block: file 2 itself; file 1's: file 1; nothing: commons.
    Pair q("a\nb\nc\nd\ne\nf\n", "z\na\nB\nc\ne\nf\ng\n");
    for (int side = 0; side < 3; ++side) {
      MergeModel m(*q.diff, "t");
      m.Build();
      for (int k = 0; side < 2 && k < m.HunkCount(); ++k) m.TakeBlock(side, k);
      m.Save(Path("m.txt").c_str());
      const char *want[] = {"a\r\nb\r\nc\r\nd\r\ne\r\nf\r\n", "z\r\na\r\nB\r\nc\r\ne\r\nf\r\ng\r\n",
                            "a\r\nc\r\ne\r\nf\r\n"};
      CHECK_S(Read(Path("m.txt")), want[side]);
      int markers = 0;
      for (int i = 0; i < m.Count(); ++i) markers += m.Row(i)->kind == kMergeMarker;
      CHECK_EQ_INT(markers, m.HunkCount());
    }
  }
}

void TestSaveDiffs() {
  // Hunks: line 1 changed, a line added after 3, line 5 deleted.
  Pair p("one\ntwo\nthree\nfour\nfive\nsix\n", "ONE\ntwo\nthree\nnew\nfour\nsix\n");
  CHECK_EQ_INT(p.diff->HunkCount(), 3);
  struct Case {
    int kind;
    bool common;
    const char *cb, *ce, *want;
  } cases[] = {
      {kPaneFile1, true, "/*", "*/",
       "/* ***** Change line 1 [a] to line 1 [b]  BEGINS ***** */ \none\n"
       "/* ***** Change line 1 [a] to line 1 [b]  ENDS   ***** */ \ntwo\nthree\nfour\n"
       "/* ***** Delete line 5 [a]  BEGINS ***** */ \nfive\n/* ***** Delete line 5 [a]  ENDS   "
       "***** */ \nsix\n"},
      {kPaneFile2, true, "#", "",
       "# ***** Change line 1 [a] to line 1 [b]  BEGINS *****  \nONE\n"
       "# ***** Change line 1 [a] to line 1 [b]  ENDS   *****  \ntwo\nthree\n"
       "# ***** Add line 4 [b] after line 3 [a]  BEGINS *****  \nnew\n"
       "# ***** Add line 4 [b] after line 3 [a]  ENDS   *****  \nfour\nsix\n"},
      {kPaneCombined, false, "%s%n", "%d",
       "%s%n ***** Change line 1 [a] to line 1 [b]  BEGINS ***** %d \n%s%n ===== a ===== %d\none\n"
       "%s%n ===== b ===== %d\nONE\n%s%n ***** Change line 1 [a] to line 1 [b]  ENDS   ***** %d \n"
       "%s%n ***** Add line 4 [b] after line 3 [a]  BEGINS ***** %d \nnew\n"
       "%s%n ***** Add line 4 [b] after line 3 [a]  ENDS   ***** %d \n"
       "%s%n ***** Delete line 5 [a]  BEGINS ***** %d \nfive\n%s%n ***** Delete line 5 [a]  ENDS   "
       "***** %d \n"},
  };
  for (auto &c : cases) {
    SetComments(c.cb, c.ce);
    ViewModel m;
    m.Build(*p.diff, c.kind, c.common);
    CHECK(SaveDiffs(m, c.kind, p.diff->Hunks(), Path("diffs.txt").c_str(), "a", "b"));
    std::string want;
    for (const char *q = c.want; *q; ++q)
      want += *q == '\n' ? std::string("\r\n") : std::string(1, *q);
    std::string got = Read(Path("diffs.txt"));
    if (got != want)
      check::fail_str(__FILE__, __LINE__, "saved differences", got.c_str(), want.c_str());
  }
  SetComments("/*", "*/");
  ViewModel m;
  m.Build(*p.diff, kPaneFile1, true);
  CHECK(!SaveDiffs(m, kPaneFile1, p.diff->Hunks(), (g_dir + "\\missing\\x.txt").c_str(), "a", "b"));
}

void TestPrint() {
  // 100 rows; a page size that gives 45 rows a page makes 3 pages.
  std::string a;
  for (int i = 0; i < 100; ++i) a += "line" + std::to_string(i) + "\n";
  Pair p(a.c_str(), ("x\n" + a.substr(a.find('\n') + 1)).c_str());
  ViewModel m;
  m.Build(*p.diff, kPaneFile1, true);
  CHECK_EQ_INT(m.Count(), 100);
  HDC ref = GetDC(nullptr);
  SIZE page = {0, 0};
  for (int h = 200; h < 20000 && !page.cx; h += 1) {
    HDC probe = CreateEnhMetaFileA(ref, nullptr, nullptr, nullptr);
    PrintList pl("a.txt : b.txt", &m, nullptr, true);
    owl::Dc dc(probe);
    pl.SetPrintParams(&dc, SIZE{1280, h});
    if (pl.RowsPerPage() == 45) page = SIZE{1280, h};
    dc.RestoreObjects();
    DeleteEnhMetaFile(CloseEnhMetaFile(probe));
  }
  CHECK(page.cx != 0);
  owl::Printer printer;
  // Prints into a metafile: the pages printed and the text records.
  auto print = [&](owl::Printout &po, int pages) {
    HDC emf = CreateEnhMetaFileA(ref, nullptr, nullptr, nullptr);
    CHECK_EQ_INT(printer.PrintTo(emf, page, po), pages);
    HENHMETAFILE h = CloseEnhMetaFile(emf);
    emftest::Records r = emftest::Read(h);
    DeleteEnhMetaFile(h);
    return r;
  };
  PrintList pl("a.txt : b.txt", &m, nullptr, true);
  emftest::Records r = print(pl, 3);
  auto find = [&](const std::string &t, size_t from) {
    for (size_t i = from; i < r.texts.size(); ++i)
      if (r.texts[i] == t) return i;
    return std::string::npos;
  };
  size_t at = find("Page: 1", 0);
  CHECK(at != std::string::npos);
  CHECK(find("[ a.txt : b.txt ]", 0) != std::string::npos);
  CHECK(find("Page: 3", 0) != std::string::npos && find("Page: 4", 0) == std::string::npos);
  size_t pos = 0;
  for (const char *legend : {"Changed Text", "Added Text", "Deleted Text", "File 1 Text",
                             "File 2 Text", "Normal Text"}) {
    pos = find(legend, pos);
    CHECK(pos != std::string::npos);
  }
  CHECK(find("00001:x", 0) == std::string::npos && find("00001:line0", 0) != std::string::npos);
  // A font taller than the page still makes one row a page.
  PrintList tall("t", &m, nullptr, false);
  HDC probe = CreateEnhMetaFileA(ref, nullptr, nullptr, nullptr);
  owl::Dc dc(probe);
  tall.SetPrintParams(&dc, SIZE{1280, 10});
  CHECK_EQ_INT(tall.RowsPerPage(), 1);
  CHECK_EQ_INT(tall.Pages(), 100);
  dc.RestoreObjects();
  DeleteEnhMetaFile(CloseEnhMetaFile(probe));
  // A title of two 515-character labels is cut at 255 and printed so.
  std::string longTitle = PrintTitle(std::string(515, 'a'), std::string(515, 'b'));
  CHECK_EQ_INT(static_cast<int>(longTitle.size()), 255);
  PrintList wide(longTitle, &m, nullptr, true);
  emftest::Records r3 = print(wide, 3);
  bool header = false;
  for (auto &t : r3.texts) header |= t == "[ " + longTitle + " ]";
  CHECK(header);
  // The merge: its rows with the markers, and its five legend boxes in order.
  {
    MergeModel mm(*p.diff, "a.txt : b.txt");
    CHECK(mm.Build());
    mm.TakeBlock(1, 0);
    PrintMerge pm("a.txt : b.txt", mm, true);
    emftest::Records rm = print(pm, 3);  // the marker, x and 99 common rows
    auto at = [&](const std::string &t, size_t from) {
      for (size_t i = from; i < rm.texts.size(); ++i)
        if (rm.texts[i] == t) return i;
      return std::string::npos;
    };
    CHECK(at("--- Change line 1 [a.txt ] to line 1 [ b.txt] ---", 0) != std::string::npos);
    CHECK(at("00001:x", 0) != std::string::npos && at("00002:line1", 0) != std::string::npos);
    size_t q = 0;
    for (const char *legend :
         {"Edited Text", "File 1 Text", "File 2 Text", "Normal Text", "Block Marker"}) {
      q = at(legend, q);
      CHECK(q != std::string::npos);
    }
  }
  // The summary: no footer, its strings.
  PrintSummary ps("a : b", {"Change line 1 [a] to line 1 [b]"});
  emftest::Records r2 = print(ps, 1);
  bool found = false;
  for (auto &t : r2.texts) found |= t == "Change line 1 [a] to line 1 [b]";
  CHECK(found);
  ReleaseDC(nullptr, ref);
}

void TestPlaceTip() {
  SIZE screen = {1280, 1024}, size = {60, 20};
  struct Case {
    POINT p, want;
  } cases[] = {
      {{640, 500}, {638, 516}},    // the middle: (x - 2, y + cursor/2)
      {{1, 500}, {2, 516}},        // the left edge
      {{1275, 500}, {1218, 516}},  // the right edge: ends 2 before it
      {{640, 1000}, {638, 974}},   // below the bottom: up by 42
  };
  for (auto &c : cases) {
    POINT got = PlaceTip(c.p, size, screen, 32);
    if (got.x != c.want.x || got.y != c.want.y) {
      char b[64];
      snprintf(b, sizeof b, "%ld,%ld", got.x, got.y);
      check::fail_str(__FILE__, __LINE__, "PlaceTip", b, "");
    }
  }
}

void TestTips() {
  struct Case {
    UINT id;
    const char *tip;
  } cases[] = {{CM_COMPARE, "Compare"},         {CM_SAVE, "Save"},
               {CM_MERGE, "Merge"},             {CM_PRINT, "Print"},
               {CM_VIEWFILE1, "View File 1"},   {CM_VIEWFILE2, "View File 2"},
               {CM_VIEWBOTH, "View Both"},      {CM_VIEWCOMBINED, "View Combined"},
               {CM_HELPCONTENTS, "Help"},       {60000, ""},  // no "\n": no tip
               {60002, ""},                     {0, ""},      // "\n" past 127; a separator
               {59999, ""}};                                 // no such string
  for (auto &c : cases) CHECK_S(GadgetTipText(c.id), c.tip);
  // The string is read in 127 characters: 100, "\n", and 26 of the tip.
  CHECK(GadgetTipText(60001) == std::string(26, 'y'));
}

// The highest GDI handle slot that 2,000 new brushes take. Freed slots are
// taken first, so objects still alive from earlier make the figure grow.
unsigned GdiHighWater() {
  std::vector<HBRUSH> made;
  unsigned high = 0;
  for (int i = 0; i < 2000; ++i) {
    HBRUSH b = CreateSolidBrush(RGB(i & 255, 0, 0));
    if (!b) break;
    made.push_back(b);
    unsigned slot = LOWORD(reinterpret_cast<uintptr_t>(b));
    if (slot > high) high = slot;
  }
  for (HBRUSH b : made) DeleteObject(b);
  return high;
}

// The glyph the icon button reads from the icon resource's bits is the icon
// as DrawIconEx draws it on the face colour.
void TestIconGlyph() {
  for (int id : {CM_COMPARE, CM_SAVE, CM_MERGE, CM_HELPCONTENTS}) {
    ZEBIconButtonGadget g(id, id, owl::ButtonGadget::kCommand);
    std::unique_ptr<owl::Dib> glyph = g.GetGlyphDib();
    CHECK(glyph && glyph->Width() == 32 && glyph->Height() == 32);
    if (!glyph) continue;
    HICON icon = static_cast<HICON>(
        LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), IMAGE_ICON, 32, 32, 0));
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, 32, 32);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(mem, bmp);
    RECT r = {0, 0, 32, 32};
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(mem, &r, face);
    DeleteObject(face);
    DrawIconEx(mem, 0, 0, icon, 32, 32, 0, nullptr, DI_NORMAL);
    SelectObject(mem, old);
    DeleteDC(mem);
    DestroyIcon(icon);
    owl::Dib drawn(bmp, 24);
    DeleteObject(bmp);
    drawn.MapUIColors();
    CHECK(drawn.IsOk() && !memcmp(drawn.Bits(), glyph->Bits(), 32 * 32 * 3));
  }
}

// An icon button's cels are made again after each system colour change and
// the old ones freed: 100 changes leave no GDI object behind. A missing icon
// makes no cels, so the button is blank.
void TestIconCels() {
  ZEBIconButtonGadget g(CM_COMPARE, CM_COMPARE, owl::ButtonGadget::kCommand);
  CHECK(g.BuildCelArray() != nullptr);
  g.SysColorChange();
  unsigned before = GdiHighWater();
  for (int i = 0; i < 100; ++i) {
    g.SysColorChange();
    CHECK(g.BuildCelArray() != nullptr);
  }
  CHECK(GdiHighWater() <= before);
  ZEBIconButtonGadget missing(4999, 4999, owl::ButtonGadget::kCommand);
  CHECK(missing.BuildCelArray() == nullptr);
}

}  // namespace

int main() {
  char dir[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, dir);
  g_dir = dir;
  TestScanner();
  TestDescribe();
  TestLayout();
  TestPanes();
  TestMerge();
  TestSaveDiffs();
  TestPrint();
  TestPlaceTip();
  TestTips();
  TestIconGlyph();
  TestIconCels();
  return CHECK_DONE();
}
