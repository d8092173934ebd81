// The engine's entry points: options, reading the files, writing the blocks.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#define QDELTA32_BUILD
#include "qdelta32.h"
#include "diffcore.h"

namespace {

// Turns the option letters into flags, reads both files whole, has their lines compared and writes
// one text line per block. Failures leave their text in one static buffer, which each DiffFile
// call clears first, so a caller must fetch it with DiffError before comparing again.
char g_error[256];

void SetError(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(g_error, sizeof g_error, fmt, ap);
  va_end(ap);
}

// Reads a whole file. An absent file reads as empty when absentIsEmpty
// (absent is then set); otherwise it is an error.
bool ReadFile(const char *name, bool absentIsEmpty, std::string &data, bool &absent) {
  data.clear();
  absent = false;
  FILE *f = fopen(name, "rb");
  if (!f) {
    // Only a missing file counts as absent; a failure such as denied access stays an error even
    // under -N.
    if (absentIsEmpty && errno == ENOENT) {
      absent = true;
      return true;
    }
    SetError("qdelta32: %s: %s", name, strerror(errno));
    return false;
  }
  // One read of the whole file when its size is known, then whatever more
  // there is.
  const long size = fseek(f, 0, SEEK_END) == 0 ? ftell(f) : -1;
  if (size > 0 && fseek(f, 0, SEEK_SET) == 0) {
    data.resize(static_cast<size_t>(size));
    // The second resize cuts the string to the bytes really read, in case the file shrank after it
    // was measured.
    data.resize(fread(&data[0], 1, data.size(), f));
  } else {
    rewind(f);
  }
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
  const bool bad = ferror(f) != 0;
  fclose(f);
  if (bad) {
    SetError("qdelta32: %s: read error", name);
    return false;
  }
  return true;
}

short Compare(int argc, const char *const *argv, const char *file1, const char *file2,
              const char *outpath) {
  unsigned flags = 0;
  bool absentIsEmpty = false, bounded = false;
  int i = 1;
  bool endOfOptions = false;
  for (; i < argc && argv && argv[i]; ++i) {
    const char *arg = argv[i];
    if (strcmp(arg, "--") == 0) {
      endOfOptions = true;
      ++i;
      break;
    }
    if (arg[0] != '-' || arg[1] == 0) {
      SetError("qdelta32: unexpected operand %s", arg);
      return 2;
    }
    // Letters may share one argument: -iw sets 1 | 2 = 3.
    for (const char *p = arg + 1; *p; ++p) {
      switch (*p) {
        case 'N': absentIsEmpty = true; break;
        case 'H': bounded = true; break;
        case 'i': flags |= qdelta::kFoldCase; break;
        case 'w': flags |= qdelta::kIgnoreAllSpace; break;
        case 'b': flags |= qdelta::kIgnoreSpaceChange; break;
        default:
          SetError("qdelta32: unknown option -%c", *p);
          return 2;
      }
    }
  }
  // argc counts the "--" itself, so for "x -i --" it is 3 and i ends at 3; a further counted
  // argument is an error.
  if (endOfOptions && i < argc && argv[i]) {
    SetError("qdelta32: unexpected operand %s", argv[i]);
    return 2;
  }
  if (!file1 || !file2 || !outpath || !*file1 || !*file2 || !*outpath) {
    SetError("qdelta32: missing file name");
    return 2;
  }

  std::string data1, data2;
  bool absent1, absent2;
  if (!ReadFile(file1, absentIsEmpty, data1, absent1) || !ReadFile(file2, absentIsEmpty, data2, absent2))
    return 2;
  if (absent1 && absent2) {
    // -N stands an absent file in for an empty one opposite a real file only.
    SetError("qdelta32: %s: %s", file1, strerror(ENOENT));
    return 2;
  }

  std::vector<qdelta::Hunk> hunks;
  // Identical bytes skip the binary test, so two equal binary files answer 0 and still leave an
  // empty output file.
  if (data1 != data2) {
    if (memchr(data1.data(), 0, data1.size()) || memchr(data2.data(), 0, data2.size())) {
      SetError("qdelta32: binary files differ");
      return 4;
    }
    // The lines point into data1 and data2, which must stay unchanged until DiffLines returns; the
    // hunks hold only numbers.
    std::vector<qdelta::Line> lines1, lines2;
    qdelta::SplitLines(data1.data(), data1.size(), lines1);
    qdelta::SplitLines(data2.data(), data2.size(), lines2);
    hunks = qdelta::DiffLines(lines1, lines2, flags, bounded);
  }

  FILE *out = fopen(outpath, "wb");
  if (!out) {
    SetError("qdelta32: %s: %s", outpath, strerror(errno));
    return 2;
  }
  // The stream uses this buffer until fclose, so it must live that long; static also keeps 64 KB
  // off the stack.
  static char buf[1 << 16];
  setvbuf(out, buf, _IOFBF, sizeof buf);
  for (const qdelta::Hunk &h : hunks)
    fprintf(out, "%c %ld %ld %ld %ld\n", h.op, h.start1, h.count1, h.start2, h.count2);
  // ferror needs the stream still open, and fclose can itself fail while flushing the last
  // buffered bytes.
  bool bad = ferror(out) != 0;
  if (fclose(out) != 0 || bad) {
    SetError("qdelta32: %s: write error", outpath);
    return 2;
  }
  // Files whose bytes differ can still answer 0, as "A" and "a" do under -i.
  return hunks.empty() ? 0 : 1;
}

}  // namespace

extern "C" short DiffFile(int argc, const char *const *argv, const char *file1, const char *file2,
                          const char *outpath) {
  g_error[0] = 0;
  // No exception may cross the C interface, so a failed allocation becomes result 2.
  try {
    return Compare(argc, argv, file1, file2, outpath);
  } catch (const std::bad_alloc &) {
    SetError("qdelta32: out of memory");
    return 2;
  } catch (...) {
    SetError("qdelta32: internal error");
    return 2;
  }
}

extern "C" int DiffError(char *buffer, int size) {
  if (!buffer || size <= 0) return 0;
  size_t n = strlen(g_error);
  // With size 10, a 30-character text gives 9 characters and the NUL, and the answer is 9.
  if (n > static_cast<size_t>(size - 1)) n = static_cast<size_t>(size - 1);
  memcpy(buffer, g_error, n);
  buffer[n] = 0;
  return static_cast<int>(n);
}
