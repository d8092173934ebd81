// qsort, the binary searches and the random-number generator.
#include <stdlib.h>
#include <string.h>
#include <zeb/string.h>
#include "check.h"

// Checks sorting, searching and random numbers against results known beforehand. The comparators
// and the probe callback share file-level state: a count of comparisons and the key being sought.
// The generator is checked before the sort test, which reseeds it; run later, the first check
// would not see the starting seed.
static int ncompares;
static int cmpint(const void *a, const void *b) {
  ++ncompares;
  int x = *(const int *)a, y = *(const int *)b;
  // Comparing rather than subtracting cannot overflow, whatever the two ints are.
  return x < y ? -1 : x > y;
}
struct rec { int key; char tag; char pad[2]; };
static int cmprec(const void *a, const void *b) {
  return ((const rec *)a)->key - ((const rec *)b)->key;
}

static void test_qsort() {
  int none[1] = {5};
  ncompares = 0;
  qsort(none, 0, sizeof(int), cmpint);
  qsort(none, 1, sizeof(int), cmpint);
  CHECK_EQ_INT(ncompares, 0);
  CHECK_EQ_INT(none[0], 5);

  // Random arrays of several sizes come out ordered and with the same keys.
  srand(7);
  static const int sizes[] = {2, 3, 7, 16, 101, 1000};
  for (int n : sizes) {
    static int a[1000], count[100];
    memset(count, 0, sizeof count);
    // Each value is stored and tallied at once; the loop after the sort takes the tallies down
    // again, so a lost or duplicated key leaves a nonzero count.
    for (int i = 0; i < n; ++i) ++count[a[i] = rand() % 100];
    qsort(a, n, sizeof(int), cmpint);
    int sorted = 1;
    for (int i = 0; i < n; ++i) {
      if (i && a[i - 1] > a[i]) sorted = 0;
      --count[a[i]];
    }
    CHECK(sorted);
    int same = 1;
    for (int c : count) same &= c == 0;
    CHECK(same);
  }

  // Records of an odd size: swapped whole, byte by byte.
  rec r[6] = {{3, 'a', {}}, {1, 'b', {}}, {2, 'c', {}}, {1, 'd', {}}, {0, 'e', {}}, {2, 'f', {}}};
  qsort(r, 6, sizeof(rec), cmprec);
  const int keys[] = {0, 1, 1, 2, 2, 3};
  for (int i = 0; i < 6; ++i) CHECK_EQ_INT(r[i].key, keys[i]);
  // Only keys 0 and 3 occur once, so only their tags have a certain place.
  CHECK(r[0].tag == 'e' && r[5].tag == 'a');
  char t[] = "sortme";
  qsort(t, 6, 1, [](const void *a, const void *b) {
    return *(const unsigned char *)a - *(const unsigned char *)b;
  });
  CHECK_EQ_STR(t, "emorst");

  // Five equal keys: all kept (order may change: the sort is not stable).
  rec e[5] = {{4, 'a', {}}, {4, 'b', {}}, {4, 'c', {}}, {4, 'd', {}}, {4, 'e', {}}};
  qsort(e, 5, sizeof(rec), cmprec);
  int mask = 0;
  for (auto &x : e) mask |= 1 << (x.tag - 'a');
  // Tags a to e set bits 0 to 4, 1+2+4+8+16 = 31; a lost record leaves its bit clear.
  CHECK_EQ_INT(mask, 31);
}

static const int table[] = {2, 3, 5, 7, 11, 13, 17};
static int probe_key;
// The callback gets only an index, so the key comes through probe_key; positive means the key lies
// further on.
static int probe(int i) { return probe_key - table[i]; }

static void test_search() {
  for (int i = 0; i < 7; ++i) {
    probe_key = table[i];
    CHECK_EQ_INT(m_bsearch(7, probe), i);
    CHECK(bsearch(&table[i], table, 7, sizeof(int), cmpint) == &table[i]);
  }
  // Below the first entry, in two gaps, and above the last.
  static const int misses[] = {0, 4, 12, 20};
  for (int k : misses) {
    probe_key = k;
    CHECK_EQ_INT(m_bsearch(7, probe), -1);
    CHECK(bsearch(&k, table, 7, sizeof(int), cmpint) == 0);
  }
  CHECK_EQ_INT(m_bsearch(0, probe), -1);
}

int main() {
  // At start the seed is 1.
  CHECK_EQ_INT(rand(), 16838);
  CHECK_EQ_INT(rand(), 5758);
  srand(1);
  CHECK_EQ_INT(rand(), 16838);
  int hi = 0;
  for (int i = 0; i < 1000; ++i) hi |= rand();
  // Equality needs each bit of RAND_MAX seen at least once and no bit outside it.
  CHECK_EQ_INT(hi, RAND_MAX);
  test_qsort();
  test_search();
  return CHECK_DONE();
}
