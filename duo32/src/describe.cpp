// The description of a hunk, as the summary, the markers and the saved
// differences show it.
#include <cstdio>

#include "duo.h"

// The text is built in one static buffer, so the pointer stays the same and the next call
// overwrites it; a caller that needs two descriptions at once must copy the first. A null hunk, or
// an op other than 'a', 'd' or 'c', gives an empty string, and a null name shows as empty
// brackets.
const char *DescribeHunk(const DiffHunk *h, const char *name1, const char *name2) {
  // Two names of 515 characters and the numbers fit; a longer text is cut.
  static char buf[1200];
  buf[0] = 0;
  if (!h) return buf;
  long s1 = h->start1, s2 = h->start2, e1 = h->start1 + h->count1 - 1, e2 = h->start2 + h->count2 - 1;
  const char *n1 = name1 ? name1 : "", *n2 = name2 ? name2 : "";
  std::string f;
  switch (h->op) {
    case 'a':
      if (h->count2 == 1) {
        // Whatever LoadText returns serves as the format, so each text must keep the number, order
        // and types of its placeholders.
        f = LoadText(IDS_ADDLINE, "Add line %ld [%s] after line %ld [%s]");
        snprintf(buf, sizeof buf, f.c_str(), s2, n2, s1, n1);
      } else {
        f = LoadText(IDS_ADDLINES, "Add lines %ld - %ld [%s] after line %ld [%s]");
        snprintf(buf, sizeof buf, f.c_str(), s2, e2, n2, s1, n1);
      }
      break;
    case 'd':
      if (h->count1 == 1) {
        f = LoadText(IDS_DELETELINE, "Delete line %ld [%s]");
        snprintf(buf, sizeof buf, f.c_str(), s1, n1);
      } else {
        f = LoadText(IDS_DELETELINES, "Delete lines %ld - %ld [%s]");
        snprintf(buf, sizeof buf, f.c_str(), s1, e1, n1);
      }
      break;
    case 'c':
      if (h->count1 == 1 && h->count2 == 1) {
        f = LoadText(IDS_CHANGELINE, "Change line %ld [%s] to line %ld [%s]");
        snprintf(buf, sizeof buf, f.c_str(), s1, n1, s2, n2);
      } else if (h->count1 == 1) {
        f = LoadText(IDS_CHANGELINETOLINES, "Change line %ld [%s] to lines %ld - %ld [%s]");
        snprintf(buf, sizeof buf, f.c_str(), s1, n1, s2, e2, n2);
      } else if (h->count2 == 1) {
        f = LoadText(IDS_CHANGELINESTOLINE, "Change lines %ld - %ld [%s] to line %ld [%s]");
        snprintf(buf, sizeof buf, f.c_str(), s1, e1, n1, s2, n2);
      } else {
        f = LoadText(IDS_CHANGELINES, "Change lines %ld - %ld [%s] to lines %ld - %ld [%s]");
        snprintf(buf, sizeof buf, f.c_str(), s1, e1, n1, s2, e2, n2);
      }
      break;
  }
  return buf;
}
