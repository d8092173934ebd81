// FileDiff: one comparison of two text files. The engine qdelta32 lists the
// difference blocks (hunks); both files are then read into one merged list of
// lines in display order: each common line once (from file 1), and at each
// hunk its file-1 lines followed by its file-2 lines.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dllist.h"

// One engine output line. first1 and first2 are the positions in the line
// list of the hunk's first file-1 and file-2 lines (0 when it has none).
struct DiffHunk {
  char op;  // 'a', 'c' or 'd'
  int32_t start1;
  int32_t count1;
  int32_t first1;
  int32_t start2;
  int32_t count2;
  int32_t first2;
};

enum : int32_t { kSideFile1 = 0, kSideFile2 = 1, kSideCommon = 3 };

// One row of the merged line list.
struct DiffLine {
  char *text;    // without its line end; owned
  int32_t side;  // kSideFile1, kSideFile2 or kSideCommon
  char op;       // the hunk's op, 'n' for a common line
  int32_t line;  // line number in its file from 1 (file 1's for common lines)
  int32_t hunk;  // hunk index from 0, -1 for a common line
};

enum : int32_t {
  kDiffReady = 0,
  kDiffNoDifference = -9,
  kDiffEngineTrouble = -12,
  kDiffBinary = -13,
  kDiffReadFailed = -15,
  kDiffNoTempFile = -16
};

// The comparison options the engine is called with: the Compare dialog's
// choices, each 0 or 1.
struct DiffOptions {
  uint16_t IgnoreBlanks;
  uint16_t IgnoreCase;
  uint16_t IgnoreWhiteSpace;
};
extern DiffOptions g_DiffOptions;

class FileDiff {
 public:
  FileDiff(const char *file1, const char *file2);
  ~FileDiff();
  FileDiff(const FileDiff &) = delete;
  FileDiff &operator=(const FileDiff &) = delete;

  DLList &Hunks() { return hunks_; }
  DLList &Lines() { return lines_; }
  int32_t HunkCount() const { return hunkCount_; }
  int32_t Status() const { return status_; }
  // The engine's output file; it exists only while the constructor runs.
  const char *TempPath() const { return tempPath_; }

  // Runs the engine on the two files with the current options, its output
  // into outpath; answers the engine's result.
  static short CallDiffEngine(const char *file1, const char *file2, const char *outpath);
  // Creates a new empty file in the first of TMPDIR, TMP, TEMP that is set
  // and not empty (else C:\) and answers its path (a static buffer), or null
  // when the directory name is too long or the file cannot be created.
  static char *MakeTempFile();

 private:
  int32_t ReadHunks();
  bool ParseHunkHeader(const char *line, size_t length);
  int32_t BuildLineList(const char *file1, const char *file2);

  char *file1_;
  char *file2_;
  DLList hunks_;
  int32_t hunkCount_;
  DLList lines_;
  char *tempPath_;
  int32_t status_;
};
