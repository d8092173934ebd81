// Line comparison core of qdelta32: splits texts into lines and finds a
// minimal edit script between two line sequences in linear space.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qdelta {

enum : unsigned {
  kFoldCase = 1,          // -i: letters compare without regard to case
  kIgnoreAllSpace = 2,    // -w: white space is ignored altogether
  kIgnoreSpaceChange = 4  // -b: runs of white space compare equal, trailing white space is ignored
};

struct Line {
  const char *text;
  size_t length;
};

struct Hunk {
  char op;  // 'a', 'c' or 'd'
  long start1, count1, start2, count2;
};

// Splits text[0, size) into lines. A line ends at LF; a CR just before the LF
// (or at the very end of the text) belongs to the line end; a ^Z as the last
// byte of the text is the old end-of-file mark and is not part of any line; the
// last line needs no LF.
void SplitLines(const char *text, size_t size, std::vector<Line> &lines);

// Compares two line sequences under the given flags and answers the hunks in
// order: each maximal run of unmatched lines between two matched ones is one
// hunk. With bounded set, a sub-problem whose edit distance passes a large
// limit is split at the best point found so far instead of exactly, which
// keeps the run time near linear on huge, very different inputs.
std::vector<Hunk> DiffLines(const std::vector<Line> &a, const std::vector<Line> &b,
                            unsigned flags, bool bounded);

// True when the two lines compare equal under the flags.
bool SameLine(const Line &x, const Line &y, unsigned flags);

}  // namespace qdelta
