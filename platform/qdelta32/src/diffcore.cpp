#include "diffcore.h"

#include <climits>
#include <cstring>

namespace qdelta {

void SplitLines(const char *text, size_t size, std::vector<Line> &lines) {
  lines.clear();
  if (size > 0 && text[size - 1] == 0x1a) --size;
  lines.reserve(size / 32 + 16);
  size_t start = 0;
  while (start < size) {
    const char *nl = static_cast<const char *>(memchr(text + start, '\n', size - start));
    size_t end = nl ? static_cast<size_t>(nl - text) : size;
    size_t next = nl ? end + 1 : size;
    size_t len = end - start;
    if (len > 0 && text[start + len - 1] == '\r') --len;
    lines.push_back(Line{text + start, len});
    start = next;
  }
}

namespace {

inline bool IsSpace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

inline unsigned char Fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

// Walks a line as the flags see it, one character at a time; -1 at the end.
struct Reader {
  const unsigned char *p, *e;
  unsigned flags;
  Reader(const Line &l, unsigned f)
      : p(reinterpret_cast<const unsigned char *>(l.text)), e(p + l.length), flags(f) {}
  int Next() {
    while (p < e) {
      unsigned char c = *p;
      if (IsSpace(c) && (flags & (kIgnoreAllSpace | kIgnoreSpaceChange))) {
        if (flags & kIgnoreAllSpace) {
          ++p;
          continue;
        }
        while (p < e && IsSpace(*p)) ++p;
        return p == e ? -1 : ' ';
      }
      ++p;
      return (flags & kFoldCase) ? Fold(c) : c;
    }
    return -1;
  }
};

inline uint32_t Rotl(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

uint32_t HashLine(const Line &l, unsigned flags) {
  uint32_t h = 2166136261u;
  if (flags == 0) {
    // Four bytes at a time, then the rest.
    const unsigned char *p = reinterpret_cast<const unsigned char *>(l.text);
    size_t i = 0;
    for (; i + 4 <= l.length; i += 4) {
      uint32_t w;
      memcpy(&w, p + i, 4);
      h = Rotl(h ^ (w * 0xcc9e2d51u), 15) * 0x1b873593u;
    }
    for (; i < l.length; ++i) h = (h ^ p[i]) * 16777619u;
    h ^= static_cast<uint32_t>(l.length);
  } else {
    Reader r(l, flags);
    for (int c; (c = r.Next()) >= 0;) h = (h ^ static_cast<uint32_t>(c)) * 16777619u;
  }
  return h ^ (h >> 15);
}

// Gives every distinct line (as the flags see it) a class number. The table
// holds hashes and class numbers only, so that it stays small; the first line
// of each class stands for it.
class Classes {
 public:
  Classes(size_t expected, unsigned flags) : flags_(flags) {
    size_t cap = 16;
    while (cap < expected * 2) cap <<= 1;
    slots_.assign(cap, Slot{0, -1});
    reps_.reserve(expected);
  }
  // Classifies every line into out. The hashes come first, so that the
  // table's slots can be fetched ahead of their use.
  void ClassifyAll(const std::vector<Line> &lines, std::vector<int> &out) {
    const size_t n = lines.size(), ahead = 8, mask = slots_.size() - 1;
    std::vector<uint32_t> hashes(n);
    for (size_t i = 0; i < n; ++i) hashes[i] = HashLine(lines[i], flags_);
    out.resize(n);
    for (size_t i = 0; i < n; ++i) {
      if (i + ahead < n) __builtin_prefetch(&slots_[hashes[i + ahead] & mask]);
      out[i] = Classify(lines[i], hashes[i]);
    }
  }
  int Classify(const Line &l, uint32_t h) {
    size_t mask = slots_.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
      Slot &s = slots_[i];
      if (s.id < 0) {
        s = Slot{h, static_cast<int>(reps_.size())};
        reps_.push_back(l);
        return s.id;
      }
      if (s.hash == h && SameLine(reps_[static_cast<size_t>(s.id)], l, flags_)) return s.id;
    }
  }
  int Count() const { return static_cast<int>(reps_.size()); }

 private:
  struct Slot {
    uint32_t hash;
    int id;
  };
  std::vector<Slot> slots_;
  std::vector<Line> reps_;
  unsigned flags_;
};

// Myers' difference search over two sequences of class numbers, splitting
// each sub-problem at a middle snake so that only two diagonal vectors are
// kept.
class Search {
 public:
  Search(const std::vector<int> &a, const std::vector<int> &b, bool bounded,
         std::vector<char> &changedA, std::vector<char> &changedB)
      : a_(a.data()), b_(b.data()), changedA_(changedA), changedB_(changedB) {
    size_t diags = a.size() + b.size() + 3;
    fd_.assign(diags, 0);
    bd_.assign(diags, 0);
    offset_ = static_cast<long>(b.size()) + 1;
    limit_ = LONG_MAX;
    if (bounded) {
      long lim = 1;
      for (size_t d = diags; d != 0; d >>= 2) lim <<= 1;
      limit_ = lim < 4096 ? 4096 : lim;
    }
  }

  void Run(long na, long nb) {
    struct Task {
      long xoff, xlim, yoff, ylim;
      bool minimal;
    };
    std::vector<Task> todo;
    todo.push_back(Task{0, na, 0, nb, limit_ == LONG_MAX});
    while (!todo.empty()) {
      Task t = todo.back();
      todo.pop_back();
      while (t.xoff < t.xlim && t.yoff < t.ylim && a_[t.xoff] == b_[t.yoff]) ++t.xoff, ++t.yoff;
      while (t.xoff < t.xlim && t.yoff < t.ylim && a_[t.xlim - 1] == b_[t.ylim - 1]) --t.xlim, --t.ylim;
      if (t.xoff == t.xlim) {
        for (long y = t.yoff; y < t.ylim; ++y) changedB_[y] = 1;
      } else if (t.yoff == t.ylim) {
        for (long x = t.xoff; x < t.xlim; ++x) changedA_[x] = 1;
      } else {
        Split s = MiddleSnake(t.xoff, t.xlim, t.yoff, t.ylim, t.minimal);
        todo.push_back(Task{s.x, t.xlim, s.y, t.ylim, s.hiMinimal});
        todo.push_back(Task{t.xoff, s.x, t.yoff, s.y, s.loMinimal});
      }
    }
  }

 private:
  struct Split {
    long x, y;
    bool loMinimal, hiMinimal;
  };

  long &F(long d) { return fd_[d + offset_]; }
  long &B(long d) { return bd_[d + offset_]; }

  // Finds a point (x, y) on an optimal path through the box, with both halves
  // non-empty problems or at least smaller ones. Diagonal d holds the points
  // with x - y = d.
  Split MiddleSnake(long xoff, long xlim, long yoff, long ylim, bool minimal) {
    const long dmin = xoff - ylim, dmax = xlim - yoff;
    const long fmid = xoff - yoff, bmid = xlim - ylim;
    long fmin = fmid, fmax = fmid, bmin = bmid, bmax = bmid;
    const bool odd = ((fmid - bmid) & 1) != 0;
    F(fmid) = xoff;
    B(bmid) = xlim;
    for (long cost = 1;; ++cost) {
      // One more step forward on every reachable diagonal.
      if (fmin > dmin) F(--fmin - 1) = -1; else ++fmin;
      if (fmax < dmax) F(++fmax + 1) = -1; else --fmax;
      for (long d = fmax; d >= fmin; d -= 2) {
        long lo = F(d - 1), hi = F(d + 1);
        long x = lo >= hi ? lo + 1 : hi;
        long y = x - d;
        while (x < xlim && y < ylim && a_[x] == b_[y]) ++x, ++y;
        F(d) = x;
        if (odd && bmin <= d && d <= bmax && B(d) <= x) return Split{x, y, true, true};
      }
      // One more step backward.
      if (bmin > dmin) B(--bmin - 1) = LONG_MAX; else ++bmin;
      if (bmax < dmax) B(++bmax + 1) = LONG_MAX; else --bmax;
      for (long d = bmax; d >= bmin; d -= 2) {
        long lo = B(d - 1), hi = B(d + 1);
        long x = lo < hi ? lo : hi - 1;
        long y = x - d;
        while (x > xoff && y > yoff && a_[x - 1] == b_[y - 1]) --x, --y;
        B(d) = x;
        if (!odd && fmin <= d && d <= fmax && x <= F(d)) return Split{x, y, true, true};
      }
      if (minimal || cost < limit_) continue;
      // Too costly: split where one of the two searches got furthest.
      long fBest = -1, fx = xoff;
      for (long d = fmax; d >= fmin; d -= 2) {
        long x = F(d) < xlim ? F(d) : xlim;
        long y = x - d;
        if (y > ylim) x = ylim + d, y = ylim;
        if (x + y > fBest) fBest = x + y, fx = x;
      }
      long bBest = LONG_MAX, bx = xlim;
      for (long d = bmax; d >= bmin; d -= 2) {
        long x = B(d) > xoff ? B(d) : xoff;
        long y = x - d;
        if (y < yoff) x = yoff + d, y = yoff;
        if (x + y < bBest) bBest = x + y, bx = x;
      }
      if ((xlim + ylim) - bBest < fBest - (xoff + yoff))
        return Split{fx, fBest - fx, true, false};
      return Split{bx, bBest - bx, false, true};
    }
  }

  const int *a_, *b_;
  std::vector<char> &changedA_, &changedB_;
  std::vector<long> fd_, bd_;
  long offset_;
  long limit_;
};

}  // namespace

bool SameLine(const Line &x, const Line &y, unsigned flags) {
  if (flags == 0) {
    if (x.length != y.length) return false;
    // Word by word: lines are short, and a call per line costs more than this.
    const char *p = x.text, *q = y.text;
    size_t n = x.length, i = 0;
    for (; i + 4 <= n; i += 4) {
      uint32_t u, v;
      memcpy(&u, p + i, 4);
      memcpy(&v, q + i, 4);
      if (u != v) return false;
    }
    for (; i < n; ++i)
      if (p[i] != q[i]) return false;
    return true;
  }
  Reader r(x, flags), s(y, flags);
  for (;;) {
    int c = r.Next(), d = s.Next();
    if (c != d) return false;
    if (c < 0) return true;
  }
}

std::vector<Hunk> DiffLines(const std::vector<Line> &a, const std::vector<Line> &b,
                            unsigned flags, bool bounded) {
  const size_t na = a.size(), nb = b.size();
  Classes classes(na + nb, flags);
  std::vector<int> ca, cb;
  classes.ClassifyAll(a, ca);
  classes.ClassifyAll(b, cb);

  // A line whose like does not occur in the other file is never matched;
  // leaving such lines out of the search changes no answer and makes files
  // with little in common cheap.
  std::vector<char> inA(classes.Count(), 0), inB(classes.Count(), 0);
  for (int c : ca) inA[c] = 1;
  for (int c : cb) inB[c] = 1;
  std::vector<char> changedA(na, 0), changedB(nb, 0);
  std::vector<int> ra, rb;
  std::vector<size_t> mapA, mapB;
  for (size_t i = 0; i < na; ++i) {
    if (inB[ca[i]]) ra.push_back(ca[i]), mapA.push_back(i);
    else changedA[i] = 1;
  }
  for (size_t j = 0; j < nb; ++j) {
    if (inA[cb[j]]) rb.push_back(cb[j]), mapB.push_back(j);
    else changedB[j] = 1;
  }
  {
    std::vector<char> chA(ra.size(), 0), chB(rb.size(), 0);
    Search search(ra, rb, bounded, chA, chB);
    search.Run(static_cast<long>(ra.size()), static_cast<long>(rb.size()));
    for (size_t i = 0; i < ra.size(); ++i) if (chA[i]) changedA[mapA[i]] = 1;
    for (size_t j = 0; j < rb.size(); ++j) if (chB[j]) changedB[mapB[j]] = 1;
  }

  std::vector<Hunk> hunks;
  size_t i = 0, j = 0;
  while (i < na || j < nb) {
    if (i < na && j < nb && !changedA[i] && !changedB[j]) {
      ++i, ++j;
      continue;
    }
    size_t i0 = i, j0 = j;
    while (i < na && changedA[i]) ++i;
    while (j < nb && changedB[j]) ++j;
    if (i == i0 && j == j0) {
      // Unmatched counts disagree (cannot happen with a sound search): the
      // rest of both files becomes one hunk rather than a wrong pairing.
      i = na, j = nb;
    }
    long d1 = static_cast<long>(i - i0), d2 = static_cast<long>(j - j0);
    long s1 = static_cast<long>(i0), s2 = static_cast<long>(j0);
    if (d1 > 0 && d2 > 0) hunks.push_back(Hunk{'c', s1 + 1, d1, s2 + 1, d2});
    else if (d1 > 0) hunks.push_back(Hunk{'d', s1 + 1, d1, s2, 0});
    else hunks.push_back(Hunk{'a', s1, 0, s2 + 1, d2});
  }
  return hunks;
}

}  // namespace qdelta
