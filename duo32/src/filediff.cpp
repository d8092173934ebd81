#include "filediff.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "qdelta32.h"

DiffOptions g_DiffOptions = {0, 0, 0};

namespace {

// Shows the wait cursor for its lifetime and then puts the previous one back.
class WaitCursor {
 public:
  WaitCursor() : saved_(SetCursor(LoadCursor(nullptr, IDC_WAIT))) {}
  ~WaitCursor() { SetCursor(saved_); }
  WaitCursor(const WaitCursor &) = delete;
  WaitCursor &operator=(const WaitCursor &) = delete;

 private:
  HCURSOR saved_;
};

struct TextLine {
  size_t offset;
  size_t length;
};

// A file read whole, cut into lines the way the engine cuts them: a line ends
// at LF, a CR before the LF (or at the very end) belongs to the line end, a ^Z
// as the last byte is the old end-of-file mark, and the last line needs no LF.
struct TextFile {
  std::string data;
  std::vector<TextLine> lines;

  bool Read(const char *name) {
    FILE *f = fopen(name, "rb");
    if (!f) return false;
    // One read of the whole file when its size is known, then whatever more
    // there is.
    if (fseek(f, 0, SEEK_END) == 0) {
      long size = ftell(f);
      if (fseek(f, 0, SEEK_SET) != 0) size = 0;
      if (size > 0) {
        data.resize(static_cast<size_t>(size));
        data.resize(fread(&data[0], 1, data.size(), f));
      }
    }
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
    bool bad = ferror(f) != 0;
    fclose(f);
    if (bad) return false;
    Split();
    return true;
  }

  void Split() {
    size_t size = data.size();
    if (size > 0 && data[size - 1] == 0x1a) --size;
    const char *text = data.data();
    lines.reserve(size / 32 + 16);
    size_t start = 0;
    while (start < size) {
      const char *nl = static_cast<const char *>(memchr(text + start, '\n', size - start));
      size_t end = nl ? static_cast<size_t>(nl - text) : size;
      size_t len = end - start;
      if (len > 0 && text[start + len - 1] == '\r') --len;
      lines.push_back(TextLine{start, len});
      start = nl ? end + 1 : size;
    }
  }

  int32_t Count() const { return static_cast<int32_t>(lines.size()); }
};

// Reads a decimal number of at most nine digits after one or more blanks.
bool ReadNumber(const char *&p, const char *end, int32_t &value) {
  if (p == end || (*p != ' ' && *p != '\t')) return false;
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  int digits = 0;
  int32_t v = 0;
  while (p < end && *p >= '0' && *p <= '9') {
    if (++digits > 9) return false;
    v = v * 10 + (*p++ - '0');
  }
  if (digits == 0) return false;
  value = v;
  return true;
}

// Checks that the hunks fit the two files: each hunk's op agrees with its
// counts, the hunks come in order with at least one common line between two
// of them and as many common lines before each hunk in file 1 as in file 2,
// and every line they name lies within its file. Output that breaks any of
// this cannot have come from a comparison of these files. After the last
// hunk only file 1 is read, so file 2's tail is not checked.
bool HunksFit(DLList &hunks, int64_t lines1, int64_t lines2) {
  int64_t done1 = 0, done2 = 0;  // lines of each file up to the previous hunk's end
  bool first = true;
  for (auto *h = static_cast<DiffHunk *>(hunks.First()); h;
       h = static_cast<DiffHunk *>(hunks.Next()), first = false) {
    int64_t s1 = h->start1, c1 = h->count1, s2 = h->start2, c2 = h->count2;
    int64_t common1, common2;  // common lines before the hunk
    switch (h->op) {
      case 'a':
        if (c1 != 0 || c2 < 1 || s2 < 1) return false;
        common1 = s1 - done1;
        common2 = s2 - 1 - done2;
        break;
      case 'd':
        if (c1 < 1 || c2 != 0 || s1 < 1) return false;
        common1 = s1 - 1 - done1;
        common2 = s2 - done2;
        break;
      case 'c':
        if (c1 < 1 || c2 < 1 || s1 < 1 || s2 < 1) return false;
        common1 = s1 - 1 - done1;
        common2 = s2 - 1 - done2;
        break;
      default: return false;
    }
    if (common1 < 0 || common1 != common2) return false;
    if (!first && common1 == 0) return false;  // two hunks would touch
    done1 += common1 + c1;
    done2 += common2 + c2;
    if (done1 > lines1 || done2 > lines2) return false;
  }
  return true;
}

bool AddLine(DLList &lines, const TextFile &file, int32_t number, int32_t side, char op,
             int32_t hunk) {
  const TextLine &tl = file.lines[static_cast<size_t>(number - 1)];
  char *text = static_cast<char *>(malloc(tl.length + 1));
  if (!text) return false;
  memcpy(text, file.data.data() + tl.offset, tl.length);
  text[tl.length] = 0;
  auto *rec = static_cast<DiffLine *>(malloc(sizeof(DiffLine)));
  if (!rec) {
    free(text);
    return false;
  }
  rec->text = text;
  rec->side = side;
  rec->op = op;
  rec->line = number;
  rec->hunk = hunk;
  if (!lines.AddTail(rec)) {
    free(text);
    free(rec);
    return false;
  }
  return true;
}

void FreeLineTexts(DLList &lines) {
  for (auto *l = static_cast<DiffLine *>(lines.First()); l;
       l = static_cast<DiffLine *>(lines.Next())) {
    free(l->text);
    l->text = nullptr;
  }
  lines.Clear();
}

}  // namespace

short FileDiff::CallDiffEngine(const char *file1, const char *file2, const char *outpath) {
  const char *argv[8];
  int argc = 0;
  argv[argc++] = "diff";
  argv[argc++] = "-N";
  argv[argc++] = "-H";
  if (g_DiffOptions.IgnoreCase) argv[argc++] = "-i";
  if (g_DiffOptions.IgnoreWhiteSpace) argv[argc++] = "-w";
  if (g_DiffOptions.IgnoreBlanks) argv[argc++] = "-b";
  argv[argc++] = "--";
  argv[argc] = nullptr;
  return DiffFile(argc, argv, file1, file2, outpath);
}

char *FileDiff::MakeTempFile() {
  static char path[MAX_PATH];
  const char *dir = nullptr;
  for (const char *name : {"TMPDIR", "TMP", "TEMP"}) {
    const char *value = getenv(name);
    if (value && *value) {
      dir = value;
      break;
    }
  }
  if (!dir) dir = "C:\\";
  size_t len = strnlen(dir, 262);
  if (len > 260) return nullptr;
  char folder[264];
  memcpy(folder, dir, len);
  folder[len] = 0;
  for (size_t i = 0; i < len; ++i)
    if (folder[i] == '/') folder[i] = '\\';
  if (folder[len - 1] != '\\') {
    folder[len++] = '\\';
    folder[len] = 0;
  }
  // The created name adds up to 14 characters to the directory.
  if (len > MAX_PATH - 14) return nullptr;
  if (!GetTempFileNameA(folder, "duo", 0, path)) return nullptr;
  return path;
}

FileDiff::FileDiff(const char *file1, const char *file2)
    : file1_(nullptr), file2_(nullptr), hunkCount_(0), tempPath_(nullptr), status_(kDiffReady) {
  hunks_.SetOwnsItems(1);
  lines_.SetOwnsItems(1);
  tempPath_ = MakeTempFile();
  if (!tempPath_) {
    status_ = kDiffNoTempFile;
    return;
  }
  char temp[MAX_PATH];
  strcpy(temp, tempPath_);
  file1_ = strdup(file1 ? file1 : "");
  file2_ = strdup(file2 ? file2 : "");
  if (!file1_ || !file2_) {
    status_ = kDiffReadFailed;
    DeleteFileA(temp);
    return;
  }
  short result;
  {
    WaitCursor wait;
    result = CallDiffEngine(file1_, file2_, temp);
  }
  if (result == 0 || result == 2 || result == 4) {
    status_ = result == 0 ? kDiffNoDifference : result == 2 ? kDiffEngineTrouble : kDiffBinary;
    DeleteFileA(temp);
    return;
  }
  status_ = ReadHunks();
  if (status_ == kDiffReady) status_ = BuildLineList(file1_, file2_);
  DeleteFileA(temp);
}

FileDiff::~FileDiff() {
  FreeLineTexts(lines_);
  hunks_.Clear();
  free(file1_);
  free(file2_);
}

int32_t FileDiff::ReadHunks() {
  try {
    TextFile out;
    if (!out.Read(tempPath_)) return kDiffEngineTrouble;
    hunkCount_ = out.Count();
    for (const TextLine &l : out.lines) {
      if (!ParseHunkHeader(out.data.data() + l.offset, l.length)) {
        hunks_.Clear();
        return kDiffEngineTrouble;
      }
    }
    return kDiffReady;
  } catch (const std::bad_alloc &) {
    hunks_.Clear();
    return kDiffEngineTrouble;
  }
}

bool FileDiff::ParseHunkHeader(const char *line, size_t length) {
  const char *p = line, *end = line + length;
  if (p == end || (*p != 'a' && *p != 'c' && *p != 'd')) return false;
  DiffHunk h = {};
  h.op = *p++;
  if (!ReadNumber(p, end, h.start1) || !ReadNumber(p, end, h.count1) ||
      !ReadNumber(p, end, h.start2) || !ReadNumber(p, end, h.count2))
    return false;
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  if (p != end) return false;
  auto *rec = static_cast<DiffHunk *>(calloc(1, sizeof(DiffHunk)));
  if (!rec) return false;
  *rec = h;
  if (!hunks_.AddTail(rec)) {
    free(rec);
    return false;
  }
  return true;
}

int32_t FileDiff::BuildLineList(const char *file1, const char *file2) {
  WaitCursor wait;
  try {
    TextFile f1, f2;
    if (!f1.Read(file1) || !f2.Read(file2)) return kDiffReadFailed;
    if (!HunksFit(hunks_, f1.Count(), f2.Count())) return kDiffEngineTrouble;

    int32_t next1 = 1, k = 0;
    bool ok = true;
    for (auto *h = static_cast<DiffHunk *>(hunks_.First()); h && ok;
         h = static_cast<DiffHunk *>(hunks_.Next()), ++k) {
      int32_t lastCommon = h->op == 'a' ? h->start1 : h->start1 - 1;
      for (; ok && next1 <= lastCommon; ++next1)
        ok = AddLine(lines_, f1, next1, kSideCommon, 'n', -1);
      if (ok && h->op != 'a') {
        h->first1 = static_cast<int32_t>(lines_.Count());
        for (int32_t i = 0; ok && i < h->count1; ++i, ++next1)
          ok = AddLine(lines_, f1, next1, kSideFile1, h->op, k);
      }
      if (ok && h->op != 'd') {
        h->first2 = static_cast<int32_t>(lines_.Count());
        for (int32_t i = 0; ok && i < h->count2; ++i)
          ok = AddLine(lines_, f2, h->start2 + i, kSideFile2, h->op, k);
      }
    }
    for (; ok && next1 <= f1.Count(); ++next1)
      ok = AddLine(lines_, f1, next1, kSideCommon, 'n', -1);
    if (!ok) {
      FreeLineTexts(lines_);
      return kDiffReadFailed;
    }
    return kDiffReady;
  } catch (const std::bad_alloc &) {
    FreeLineTexts(lines_);
    return kDiffReadFailed;
  }
}
