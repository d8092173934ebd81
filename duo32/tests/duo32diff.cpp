// duo32diff: runs one comparison through the viewer's comparison model, with
// no window, and prints what the views would be built from.
//
//   duo32diff [-i] [-w] [-b] FILE1 FILE2
//   duo32diff -T
//
// The first form prints "status N"; for a ready comparison then the hunk list
// ("hunks N", one "op start1 count1 start2 count2 first1 first2" line each)
// and the merged line list ("lines N", one "side op line hunk|text" line
// each); after engine trouble the engine's error text ("error TEXT"). It
// also checks that the engine's output file is gone and the cursor is put
// back afterwards. The second form makes one temporary file, prints the
// directory it is in ("temp DIR"), checks that it is empty and removes it.
// Exit status 0, or 1 on a failed check, 2 on a usage error.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "filediff.h"
#include "qdelta32.h"

namespace {

int Usage() {
  fprintf(stderr, "usage: duo32diff [-i] [-w] [-b] FILE1 FILE2\n       duo32diff -T\n");
  return 2;
}

int TempOnly() {
  char *path = FileDiff::MakeTempFile();
  if (!path) {
    printf("temp none\n");
    return 0;
  }
  const char *slash = strrchr(path, '\\');
  printf("temp %.*s\n", slash ? static_cast<int>(slash - path + 1) : 0, path);
  WIN32_FILE_ATTRIBUTE_DATA info;
  int rc = 0;
  if (!GetFileAttributesExA(path, GetFileExInfoStandard, &info)) {
    fprintf(stderr, "duo32diff: %s was not created\n", path);
    rc = 1;
  } else if (info.nFileSizeLow != 0 || info.nFileSizeHigh != 0) {
    fprintf(stderr, "duo32diff: %s is not empty\n", path);
    rc = 1;
  }
  DeleteFileA(path);
  return rc;
}

}  // namespace

int main(int argc, char **argv) {
  int i = 1;
  for (; i < argc && argv[i][0] == '-' && argv[i][1]; ++i) {
    if (strcmp(argv[i], "-T") == 0 && argc == 2) return TempOnly();
    if (strcmp(argv[i], "-i") == 0) g_DiffOptions.IgnoreCase = 1;
    else if (strcmp(argv[i], "-w") == 0) g_DiffOptions.IgnoreWhiteSpace = 1;
    else if (strcmp(argv[i], "-b") == 0) g_DiffOptions.IgnoreBlanks = 1;
    else return Usage();
  }
  if (argc - i != 2) return Usage();

  HCURSOR before = GetCursor();
  FileDiff diff(argv[i], argv[i + 1]);
  int rc = 0;
  if (GetCursor() != before) {
    fprintf(stderr, "duo32diff: the cursor was not put back\n");
    rc = 1;
  }
  if (diff.TempPath() && GetFileAttributesA(diff.TempPath()) != INVALID_FILE_ATTRIBUTES) {
    fprintf(stderr, "duo32diff: %s was left behind\n", diff.TempPath());
    DeleteFileA(diff.TempPath());
    rc = 1;
  }

  printf("status %d\n", static_cast<int>(diff.Status()));
  if (diff.Status() == kDiffEngineTrouble) {
    char text[120];
    DiffError(text, sizeof text);
    if (text[0]) printf("error %s\n", text);
  }
  if (diff.Status() != kDiffReady) return rc;

  DLList &hunks = diff.Hunks();
  printf("hunks %lu\n", static_cast<unsigned long>(hunks.Count()));
  for (auto *h = static_cast<DiffHunk *>(hunks.First()); h;
       h = static_cast<DiffHunk *>(hunks.Next()))
    printf("%c %ld %ld %ld %ld %ld %ld\n", h->op, static_cast<long>(h->start1),
           static_cast<long>(h->count1), static_cast<long>(h->start2), static_cast<long>(h->count2),
           static_cast<long>(h->first1), static_cast<long>(h->first2));
  DLList &lines = diff.Lines();
  printf("lines %lu\n", static_cast<unsigned long>(lines.Count()));
  for (auto *l = static_cast<DiffLine *>(lines.First()); l;
       l = static_cast<DiffLine *>(lines.Next())) {
    printf("%ld %c %ld %ld|", static_cast<long>(l->side), l->op, static_cast<long>(l->line),
           static_cast<long>(l->hunk));
    fputs(l->text, stdout);
    putchar('\n');
  }
  return rc;
}
