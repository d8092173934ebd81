// catgets: the set by binary search of the set index, then the message by
// binary search of the set's table, read page by page (1024 entries).
#include <errno.h>
#include <nl_types.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#include <zeb/msg.h>
#include <zeb/string.h>

namespace {
const int pagesize = 1024;

struct entry {
  int msg;
  int offset;
};

// The cache: the set last looked up and one page of its table.
const m_catset *cindex;
int cset;
int ctable;        // file offset of the set's table
int ccount;        // its entries
int cpage = -1;    // page held in page[], -1 none
int cpagelen;
entry page[pagesize];
char text[2049];

// The probes' arguments.
m_catd pcat;
int pkey;
bool pfail;

int setprobe(int i) {
  int s = pcat->index[i].set;
  return pkey < s ? -1 : pkey > s;
}

bool loadpage(int p) {
  int first = p * pagesize;
  int n = ccount - first < pagesize ? ccount - first : pagesize;
  long long at = (long long)ctable + (long long)first * 8;
  long off = (long)at;
  cpage = -1;
  // A damaged table offset must not pass for lseek's -1 (or wrap around) and
  // read where the file happens to be.
  if (at < 0 || at > 0x7fffffffLL || lseek(pcat->fd, off, SEEK_SET) != off ||
      read(pcat->fd, page, (unsigned)n * 8) != n * 8)
    return false;
  cpage = p;
  cpagelen = n;
  return true;
}

int msgprobe(int i) {
  if (pfail) return 0;
  if (i / pagesize != cpage && !loadpage(i / pagesize)) {
    pfail = true;
    return 0;
  }
  int m = page[i % pagesize].msg;
  return pkey < m ? -1 : pkey > m;
}
}  // namespace

extern "C" char *catgets(m_catd catd, int set, int msg, const char *deftext) {
  if (!catd || catd == M_CATFAIL) return (char *)deftext;
  int saved = errno;
  char *r = (char *)deftext;
  pcat = catd;
  if (catd->index != cindex || set != cset) {
    cindex = 0;
    cpage = -1;
    pkey = set;
    int i = m_bsearch(catd->nsets, setprobe);
    if (i >= 0) {
      int start = catd->index[i].offset;
      int end = i + 1 < catd->nsets ? catd->index[i + 1].offset : catd->setoff;
      cindex = catd->index;
      cset = set;
      ctable = start;
      ccount = end > start ? (int)(((long long)end - start) / 8) : 0;
    }
  }
  if (cindex) {
    pkey = msg;
    pfail = false;
    int i = m_bsearch(ccount, msgprobe);
    if (i >= 0 && !pfail) {
      long off = page[i % pagesize].offset;
      int n;
      if (off >= 0 && lseek(catd->fd, off, SEEK_SET) == off &&
          (n = read(catd->fd, text, 2049)) > 0) {
        int k = 0;
        while (k < n && k < 2048 && text[k]) ++k;
        text[k] = 0;
        r = text;
      }
    }
  }
  errno = saved;
  return r;
}
