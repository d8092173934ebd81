// Property test of the engine and the comparison model together: many random
// pairs of small files, under every combination of the three options. For each
// pair the rows of file 1 (its hunk lines and the common lines) must rebuild
// file 1 exactly, the file-2 rows must be file 2's lines, the hunks applied to
// file 1 must rebuild file 2 (exactly for the lines taken from file 2, up to
// the options for the common ones), the hunks must be in order and apart, and
// the number of changed lines must be the least possible.
//
//   duo32_prop [SEED [PAIRS]]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "filediff.h"

namespace {

using Lines = std::vector<std::string>;

uint32_t g_state;
uint32_t Rand() {
  g_state ^= g_state << 13;
  g_state ^= g_state >> 17;
  g_state ^= g_state << 5;
  return g_state;
}
uint32_t Below(uint32_t n) { return Rand() % n; }

enum : unsigned { kCase = 1, kAllSpace = 2, kSpaceChange = 4 };

// Lines that are alike under one option or another, and a few odd bytes
// (a CR or a ^Z inside a line is an ordinary character).
const char *const kPool[] = {"abc", "ABC", "a bc", "a  bc", "abc ", " abc",   "a\tbc", "Abc  ",
                             "x",   "y",   "",     " ",     "a\rb", "z\x1az", "X",     "q q"};

std::string LongLine() {
  // Long lines of a few kinds, so that some match and some do not.
  std::string s(1000 + Below(3) * 700, static_cast<char>('k' + Below(2)));
  if (Below(2)) s[s.size() / 2] = 'M';
  return s;
}

std::string RandomLine() {
  if (Below(20) == 0) return LongLine();
  return kPool[Below(sizeof kPool / sizeof kPool[0])];
}

Lines RandomFile(uint32_t maxLines) {
  Lines l;
  for (uint32_t n = Below(maxLines + 1); n; --n) l.push_back(RandomLine());
  return l;
}

// file 2 mostly as an edit of file 1, so that the pair has lines in common.
Lines Edited(const Lines &a) {
  if (Below(5) == 0) return RandomFile(10);
  Lines b;
  for (const std::string &line : a) {
    switch (Below(10)) {
      case 0: break;                             // deleted
      case 1: b.push_back(RandomLine()); break;  // changed
      case 2:
        b.push_back(RandomLine());
        b.push_back(line);
        break;  // inserted before
      default: b.push_back(line);
    }
  }
  for (uint32_t n = Below(3) == 0 ? Below(3) : 0; n; --n) b.push_back(RandomLine());
  return b;
}

// The bytes of a file with these lines: LF or CR LF line ends, the last line
// now and then without one, now and then a ^Z at the very end.
std::string Serialize(const Lines &lines) {
  std::string s;
  bool crlf = Below(2) != 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    s += lines[i];
    bool last = i + 1 == lines.size();
    if (last && !lines[i].empty() && Below(3) == 0) break;  // no line end
    if (Below(8) == 0) crlf = !crlf;
    s += crlf ? "\r\n" : "\n";
  }
  if (Below(6) == 0) s += '\x1a';
  return s;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// A line as the options see it.
std::string Norm(const std::string &line, unsigned opts) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (IsSpace(c) && (opts & (kAllSpace | kSpaceChange))) {
      if (opts & kAllSpace) continue;
      while (i + 1 < line.size() && IsSpace(line[i + 1])) ++i;
      if (i + 1 < line.size()) out += ' ';
      continue;
    }
    if ((opts & kCase) && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    out += c;
  }
  return out;
}

size_t Lcs(const Lines &a, const Lines &b, unsigned opts) {
  std::vector<std::vector<size_t>> t(a.size() + 1, std::vector<size_t>(b.size() + 1, 0));
  for (size_t i = a.size(); i-- > 0;)
    for (size_t j = b.size(); j-- > 0;)
      t[i][j] = Norm(a[i], opts) == Norm(b[j], opts)
                    ? t[i + 1][j + 1] + 1
                    : (t[i + 1][j] > t[i][j + 1] ? t[i + 1][j] : t[i][j + 1]);
  return t[0][0];
}

bool WriteFile(const char *name, const std::string &data) {
  FILE *f = fopen(name, "wb");
  if (!f) return false;
  bool ok = fwrite(data.data(), 1, data.size(), f) == data.size();
  return fclose(f) == 0 && ok;
}

std::string Show(const std::string &data) {
  std::string s;
  for (unsigned char c : data) {
    char buf[8];
    if (c == '\n') s += "\\n";
    else if (c == '\r') s += "\\r";
    else if (c < 32 || c > 126) snprintf(buf, sizeof buf, "\\x%02x", c), s += buf;
    else s += static_cast<char>(c);
    if (s.size() > 400) return s + "...";
  }
  return s;
}

// Checks one comparison; answers an empty text or what is wrong.
std::string Check(FileDiff &d, const Lines &a, const Lines &b, unsigned opts) {
  bool same = a.size() == b.size();
  for (size_t i = 0; same && i < a.size(); ++i) same = Norm(a[i], opts) == Norm(b[i], opts);
  if (d.Status() == kDiffNoDifference) return same ? "" : "status -9 for different files";
  if (d.Status() != kDiffReady) return "status " + std::to_string(d.Status());
  if (same) return "differences reported for files that are alike";

  // The hunks: ops, order, apart, within the files; applied to file 1.
  std::vector<DiffHunk> hunks;
  DLList &hl = d.Hunks();
  for (auto *h = static_cast<DiffHunk *>(hl.First()); h; h = static_cast<DiffHunk *>(hl.Next()))
    hunks.push_back(*h);
  if (hunks.empty()) return "no hunks";
  if (d.HunkCount() != static_cast<int32_t>(hunks.size())) return "hunk count";
  Lines rebuilt;
  std::vector<bool> exact;  // rebuilt lines that must equal file 2's exactly
  long next1 = 1, changed = 0;
  long prevEnd1 = -1, prevEnd2 = -1;
  for (const DiffHunk &h : hunks) {
    long s1 = h.start1, c1 = h.count1, s2 = h.start2, c2 = h.count2;
    bool ok = (h.op == 'a' && c1 == 0 && c2 > 0) || (h.op == 'd' && c1 > 0 && c2 == 0) ||
              (h.op == 'c' && c1 > 0 && c2 > 0);
    if (!ok) return "bad hunk op or counts";
    long b1 = h.op == 'a' ? s1 + 1 : s1;  // first file-1 line at or after the hunk
    long b2 = h.op == 'd' ? s2 + 1 : s2;
    if (b1 <= prevEnd1 + 1 && prevEnd1 >= 0) return "hunks touch or overlap in file 1";
    if (b2 <= prevEnd2 + 1 && prevEnd2 >= 0) return "hunks touch or overlap in file 2";
    if (b1 < 1 || b2 < 1 || b1 + c1 - 1 > static_cast<long>(a.size()) ||
        b2 + c2 - 1 > static_cast<long>(b.size()))
      return "hunk beyond the files";
    for (; next1 < b1; ++next1) rebuilt.push_back(a[next1 - 1]), exact.push_back(false);
    for (long j = 0; j < c2; ++j) rebuilt.push_back(b[b2 - 1 + j]), exact.push_back(true);
    next1 = b1 + c1;
    prevEnd1 = b1 + c1 - 1;
    prevEnd2 = b2 + c2 - 1;
    changed += c1 + c2;
  }
  for (; next1 <= static_cast<long>(a.size()); ++next1)
    rebuilt.push_back(a[next1 - 1]), exact.push_back(false);
  if (rebuilt.size() != b.size()) return "the hunks applied to file 1 do not give file 2's length";
  for (size_t j = 0; j < b.size(); ++j)
    if (exact[j] ? rebuilt[j] != b[j] : Norm(rebuilt[j], opts) != Norm(b[j], opts))
      return "the hunks applied to file 1 do not give file 2";
  size_t lcs = Lcs(a, b, opts);
  if (static_cast<size_t>(changed) != a.size() + b.size() - 2 * lcs)
    return "not a minimal edit script: " + std::to_string(changed) + " lines changed, " +
           std::to_string(a.size() + b.size() - 2 * lcs) + " needed";

  // The line list: file 1 rebuilt from its rows, file 2's rows in place,
  // positions and hunk indices.
  DLList &ll = d.Lines();
  Lines one, common2;
  size_t row = 0;
  long last2 = 0;
  std::vector<bool> seen1(hunks.size(), false), seen2(hunks.size(), false);
  for (auto *l = static_cast<DiffLine *>(ll.First()); l;
       l = static_cast<DiffLine *>(ll.Next()), ++row) {
    if (l->side == kSideCommon) {
      if (l->op != 'n' || l->hunk != -1) return "common row marks";
      if (l->line != static_cast<int32_t>(one.size()) + 1) return "common row number";
      one.push_back(l->text);
      continue;
    }
    if (l->hunk < 0 || l->hunk >= static_cast<int32_t>(hunks.size())) return "row hunk index";
    const DiffHunk &h = hunks[static_cast<size_t>(l->hunk)];
    if (l->op != h.op) return "row op";
    if (l->side == kSideFile1) {
      if (!seen1[l->hunk] && h.first1 != static_cast<int32_t>(row)) return "first1";
      seen1[l->hunk] = true;
      if (l->line != static_cast<int32_t>(one.size()) + 1) return "file-1 row number";
      one.push_back(l->text);
    } else if (l->side == kSideFile2) {
      if (!seen2[l->hunk] && h.first2 != static_cast<int32_t>(row)) return "first2";
      seen2[l->hunk] = true;
      if (l->line <= last2 || l->line > static_cast<long>(b.size())) return "file-2 row number";
      last2 = l->line;
      if (b[static_cast<size_t>(l->line - 1)] != l->text) return "file-2 row text";
      if (l->line < h.start2 || l->line >= h.start2 + h.count2)
        return "file-2 row outside its hunk";
    } else {
      return "row side";
    }
  }
  if (one != a) return "the file-1 rows do not rebuild file 1";
  for (size_t k = 0; k < hunks.size(); ++k)
    if (seen1[k] != (hunks[k].count1 > 0) || seen2[k] != (hunks[k].count2 > 0))
      return "a hunk's rows are missing";
  size_t rows2 = 0;
  for (const DiffHunk &h : hunks) rows2 += static_cast<size_t>(h.count2);
  if (ll.Count() != a.size() + rows2) return "line list length";
  return "";
}

}  // namespace

int main(int argc, char **argv) {
  uint32_t seed = argc > 1 ? static_cast<uint32_t>(strtoul(argv[1], nullptr, 0)) : 20261219u;
  int pairs = argc > 2 ? atoi(argv[2]) : 300;
  const char *name1 = "prop_1.txt", *name2 = "prop_2.txt";
  int failures = 0, total = 0, differing = 0;
  for (unsigned opts = 0; opts < 8 && failures < 5; ++opts) {
    g_DiffOptions.IgnoreCase = (opts & kCase) ? 1 : 0;
    g_DiffOptions.IgnoreWhiteSpace = (opts & kAllSpace) ? 1 : 0;
    g_DiffOptions.IgnoreBlanks = (opts & kSpaceChange) ? 1 : 0;
    g_state = seed * 2654435761u + opts + 1;
    for (int n = 0; n < pairs && failures < 5; ++n) {
      Lines a = RandomFile(10);
      Lines b = Edited(a);
      std::string da = Serialize(a), db = Serialize(b);
      if (!WriteFile(name1, da) || !WriteFile(name2, db)) {
        fprintf(stderr, "cannot write the test files\n");
        return 2;
      }
      FileDiff d(name1, name2);
      ++total;
      if (d.Status() == kDiffReady) ++differing;
      std::string why = Check(d, a, b, opts);
      if (!why.empty()) {
        ++failures;
        fprintf(stderr, "options %u, pair %d (seed %lu): %s\n  file 1: %s\n  file 2: %s\n", opts, n,
                static_cast<unsigned long>(seed), why.c_str(), Show(da).c_str(), Show(db).c_str());
        DLList &hl = d.Hunks();
        for (auto *h = static_cast<DiffHunk *>(hl.First()); h;
             h = static_cast<DiffHunk *>(hl.Next()))
          fprintf(stderr, "  hunk %c %ld %ld %ld %ld\n", h->op, static_cast<long>(h->start1),
                  static_cast<long>(h->count1), static_cast<long>(h->start2),
                  static_cast<long>(h->count2));
      }
    }
  }
  DeleteFileA(name1);
  DeleteFileA(name2);
  printf("%d pairs, %d with differences, %d failed\n", total, differing, failures);
  return failures ? 1 : 0;
}
