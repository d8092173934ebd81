// The built-in locale: class and case tables, m_printable, the byte-order
// collation primitives, collation, and the built-in category values.
#include <ctype.h>
#include <locale.h>
#include <string.h>
#include <zeb/locale.h>
#include "check.h"
#include "locale/locale_int.h"

namespace {
// Class bits of one m_ctype entry. tables() compares the whole entry, so a single bit too many or
// too few fails. SP1 marks the space character alone, and digits carry DG without HX although
// isxdigit must accept them too.
enum : unsigned {
  LO = 0x01, UP = 0x02, DG = 0x04, HX = 0x08, SP = 0x10, SP1 = 0x20, CT = 0x40, PU = 0x80,
  BL = 0x100, GR = 0x200, PR = 0x400, AL = 0x800
};

// The expected class of each byte, as ranges; later rows win.
struct Range {
  // Both bounds are inclusive.
  int lo, hi;
  // The complete set for the range: a later row replaces these bits and does not add to them, so
  // each row repeats all it needs.
  unsigned bits;
};
// Order matters, since narrow rows have to follow the wide ones they refine. 'b' matches 33 to
// 126, then 'a' to 'z', then 'a' to 'f', and ends as AL | PR | GR | LO | HX. Together the rows
// cover all of 0 to 255.
const Range classes[] = {
    {0, 31, CT}, {127, 127, CT}, {9, 9, CT | SP | BL}, {10, 13, CT | SP}, {32, 32, PR | BL | SP | SP1},
    {33, 126, PR | GR | PU}, {'0', '9', PR | GR | DG},
    {'a', 'z', AL | PR | GR | LO}, {'A', 'Z', AL | PR | GR | UP},
    {'a', 'f', AL | PR | GR | LO | HX}, {'A', 'F', AL | PR | GR | UP | HX},
    {128, 128, AL | PR | GR | UP}, {129, 141, AL | PR | GR | LO}, {142, 144, AL | PR | GR | UP},
    {145, 145, AL | PR | GR | LO}, {146, 146, AL | PR | GR | UP}, {147, 152, AL | PR | GR | LO},
    {153, 154, AL | PR | GR | UP}, {155, 159, PR | GR | PU}, {160, 164, AL | PR | GR | LO},
    {165, 165, AL | PR | GR | UP}, {166, 167, AL | PR | GR | LO}, {168, 175, PR | GR | PU},
    {176, 255, CT},
};

unsigned expected_class(int c) {
  unsigned bits = 0;
  for (const Range &r : classes)
    if (c >= r.lo && c <= r.hi) bits = r.bits;
  return bits;
}

// What m_caseswap should hold: the partner for a letter with two cases, the byte itself for a
// letter without a partner, and 0 for everything that is no letter. A 0 entry still means that
// toupper returns its argument, as macros() checks with 0xB0.
int expected_swap(int c) {
  static const int pairs[][2] = {{128, 135}, {129, 154}, {130, 144}, {132, 142},
                                 {134, 143}, {145, 146}, {148, 153}, {164, 165}};
  static const int selves[] = {131, 133, 136, 137, 138, 139, 140, 141, 147,
                               149, 150, 151, 152, 160, 161, 162, 163, 166, 167};
  if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 'a';
  for (auto &p : pairs) {
    if (c == p[0]) return p[1];
    if (c == p[1]) return p[0];
  }
  for (int s : selves)
    if (c == s) return c;
  return 0;
}

// m_ctype is shifted by one so that EOF (-1) lands on entry 0, which has no class bits; byte c is
// at c + 1. m_caseswap has no such shift.
void tables() {
  CHECK_EQ_INT(m_ctype[0], 0);
  for (int c = 0; c < 256; c++) {
    if (m_ctype[c + 1] != expected_class(c)) {
      // Cannot hold for a byte, so a mismatch also records a failure that carries c; the next
      // check carries the two table values.
      CHECK_EQ_INT(c, -1);
      CHECK_EQ_INT(m_ctype[c + 1], expected_class(c));
    }
    if (m_caseswap[c] != expected_swap(c)) {
      CHECK_EQ_INT(c, -1);
      CHECK_EQ_INT(m_caseswap[c], expected_swap(c));
    }
  }
}

void macros() {
  CHECK(isupper(0x80) && isalpha(0x80) && !islower(0x80));
  CHECK_EQ_INT(tolower(0x80), 0x87);
  CHECK_EQ_INT(toupper(0x87), 0x80);
  CHECK_EQ_INT(toupper(0x83), 0x83);   // a letter without a pair
  CHECK_EQ_INT(tolower(0x83), 0x83);
  CHECK(!isalpha(0xB0) && iscntrl(0xB0) && !isprint(0xB0));
  CHECK_EQ_INT(toupper(0xB0), 0xB0);
  CHECK(ispunct(0x9B) && isgraph(0x9B) && !isalpha(0x9B));
  CHECK_EQ_INT(toupper('q'), 'Q');
  CHECK_EQ_INT(tolower('Q'), 'q');
  CHECK_EQ_INT(toupper('5'), '5');
  CHECK(isxdigit('F') && isxdigit('9') && !isxdigit('g'));
  CHECK(isblank(' ') && isblank('\t') && !isblank('\n') && isspace('\v'));
  CHECK(isprint(' ') && !isgraph(' '));
  CHECK(isalnum('z') && isalnum('0') && !isalnum('_'));
  // EOF and values outside the bytes belong to no class and keep their case.
  CHECK(!isalpha(-1) && !iscntrl(-1) && !isspace(-1));
  CHECK_EQ_INT(tolower(-1), -1);
  CHECK_EQ_INT(toupper(-1), -1);
  CHECK_EQ_INT(toupper(0x161), 0x161);
  // Values this far out must not be used as a table index: -200 would land before the start of
  // m_ctype, 1000 past its end.
  CHECK(!isalpha(-200) && !isprint(1000));
}

// Control bytes below 128 appear as a caret and the byte with bit 0x40 flipped: 1 gives 'A', 127
// gives '?'. Those from 176 up appear in octal: 0xB0 is 2 * 64 + 6 * 8 + 0, hence \260. Printable
// high bytes such as 0x80 stay as they are.
void printable() {
  static const struct {
    int c;
    const char *want;
  } cases[] = {
      {1, "^A"}, {0, "^@"}, {31, "^_"}, {27, "^["}, {127, "^?"}, {0xB0, "\\260"}, {0xFF, "\\377"},
      {'x', "x"}, {' ', " "}, {'~', "~"}, {0x80, "\x80"}, {0xA5, "\xA5"}, {-1, "\\xffffffff"},
  };
  for (auto &k : cases) CHECK_EQ_STR(m_printable(k.c), k.want);
}

// A set is 256 bits in 32 bytes, lowest bit first: 'a' is 97, so it is bit 1 of byte 12.
bool has(const unsigned char *set, int e) { return set[e >> 3] & (1 << (e & 7)); }
int count(const unsigned char *set) {
  int n = 0;
  for (int e = 0; e < 256; e++) n += has(set, e);
  return n;
}

void primitives() {
  CHECK_EQ_INT(m_collmax(), 256);
  // -1 both starts and ends a walk: the element after -1 is the first, and the one after 255 is -1
  // again.
  CHECK_EQ_INT(m_collnext(-1), 0);
  CHECK_EQ_INT(m_collnext('a'), 'b');
  CHECK_EQ_INT(m_collnext(255), -1);
  CHECK_EQ_INT(m_collelem("a", 1), 'a');
  // The high byte must come back as 228, not as a negative char, or it would be confused with the
  // -1 for "no such element".
  CHECK_EQ_INT(m_collelem("\xE4", 1), 0xE4);
  CHECK_EQ_INT(m_collelem("ch", 2), -1);
  CHECK_EQ_INT(m_collelem("", 0), -1);

  unsigned char set[32];
  memset(set, 0, sizeof set);
  CHECK(m_collrange('a', 'c', set) > 0);
  CHECK(has(set, 'a') && has(set, 'b') && has(set, 'c') && count(set) == 3);
  memset(set, 0, sizeof set);
  // A range whose ends are reversed is empty: it returns 0 and leaves the set untouched.
  CHECK_EQ_INT(m_collrange('c', 'a', set), 0);
  CHECK_EQ_INT(count(set), 0);
  CHECK(m_collrange(0xF0, 0xFF, set) > 0);
  CHECK_EQ_INT(count(set), 16);
  memset(set, 0, sizeof set);
  CHECK(m_collequiv('e', set) > 0);
  CHECK(has(set, 'e') && count(set) == 1);

  memset(set, 0, sizeof set);
  CHECK(m_classlist("digit", 5, set) >= 0);
  CHECK_EQ_INT(count(set), 10);
  CHECK(has(set, '0') && has(set, '9'));
  memset(set, 0, sizeof set);
  CHECK(m_classlist("upper", 5, set) >= 0);
  // The eight beyond A to Z are 128, 142 to 144, 146, 153, 154 and 165, the UP rows of the classes
  // table.
  CHECK_EQ_INT(count(set), 26 + 8);
  CHECK(has(set, 0x80) && has(set, 'Z') && !has(set, 'z'));
  memset(set, 0, sizeof set);
  CHECK(m_classlist("blank", 5, set) >= 0);
  CHECK(has(set, ' ') && has(set, '\t') && count(set) == 2);
  // Names must match in full: neither a longer name nor a mere prefix of a class name is accepted.
  CHECK_EQ_INT(m_classlist("alnumx", 6, set), -1);
  CHECK_EQ_INT(m_classlist("alph", 4, set), -1);
  CHECK_EQ_INT(m_classlist("digit]", 5, set) >= 0, 1);   // the length bounds the name
}

void collation() {
  CHECK(strcoll("B", "a") < 0);
  CHECK(strcoll("a", "B") > 0);
  CHECK_EQ_INT(strcoll("abc", "abc"), 0);
  // Holds only if bytes compare as unsigned; as signed chars 0x80 would sort before 'z'.
  CHECK(strcoll("\x80", "z") > 0);
  char buf[8];
  // The filler shows how far strxfrm wrote: in the two-byte case below, buf[2] must still be 'z'.
  memset(buf, 'z', sizeof buf);
  CHECK_EQ_INT(strxfrm(buf, "abc", sizeof buf), 3);
  CHECK_EQ_STR(buf, "abc");
  memset(buf, 'z', sizeof buf);
  CHECK_EQ_INT(strxfrm(buf, "abcdef", 2), 6);   // the full length, two bytes written
  CHECK(buf[0] == 'a' && buf[1] == 'b' && buf[2] == 'z');
  CHECK_EQ_INT(strxfrm(0, "abcdef", 0), 6);
  // A null buffer is accepted only with size 0, to measure; with room claimed it is an error.
  CHECK_EQ_INT(strxfrm(0, "abc", 4), (size_t)-1);
}

void values() {
  // Expects the names the program starts with, so it has to come before any call here that sets a
  // category.
  CHECK_EQ_STR(setlocale(LC_ALL, 0), "POSIX");
  for (int c = 0; c < 6; c++) CHECK_EQ_STR(setlocale(c, 0), "POSIX");
  CHECK(setlocale(LC_LOCDEF, 0) == 0);
  CHECK(setlocale(-1, 0) == 0);

  CHECK_EQ_STR(setlocale(LC_ALL, "POSIX"), "POSIX");
  struct lconv *lc = localeconv();
  CHECK_EQ_STR(lc->decimal_point, ".");
  CHECK_EQ_STR(lc->thousands_sep, "");
  CHECK_EQ_STR(lc->grouping, "");
  CHECK_EQ_STR(lc->int_curr_symbol, "");
  CHECK_EQ_STR(lc->negative_sign, "");
  // 127 is the largest signed char, which the C standard uses for "not available in this locale".
  CHECK_EQ_INT(lc->int_frac_digits, 127);
  CHECK_EQ_INT(lc->n_sign_posn, 127);
  CHECK_EQ_STR(m_lcmessages.yesexpr, "^[yY]");
  CHECK_EQ_STR(m_lcmessages.noexpr, "^[nN]");

  CHECK_EQ_STR(m_lctimestr(LCT_D_T_FMT), "%a %b %e %H:%M:%S %Y");
  CHECK_EQ_STR(m_lctimestr(LCT_D_FMT), "%m/%d/%y");
  CHECK_EQ_STR(m_lctimestr(LCT_T_FMT), "%H:%M:%S");
  CHECK_EQ_STR(m_lctimestr(LCT_T_FMT_AMPM), "%I:%M:%S %p");
  CHECK_EQ_STR(m_lctimestr(LCT_AM), "AM");
  CHECK_EQ_STR(m_lctimestr(LCT_PM), "PM");
  CHECK_EQ_STR(m_lctimestr(LCT_ABDAY), "Sun");
  CHECK_EQ_STR(m_lctimestr(LCT_DAY + 6), "Saturday");
  CHECK_EQ_STR(m_lctimestr(LCT_ABMON + 11), "Dec");
  CHECK_EQ_STR(m_lctimestr(LCT_MON), "January");
  CHECK_EQ_STR(m_lctimestr(43), "December");
  // The strings are numbered 0 to 43; an index outside them gives an empty string, not NULL.
  CHECK_EQ_STR(m_lctimestr(44), "");
  CHECK_EQ_STR(m_lctimestr(-1), "");

  CHECK_EQ_STR(setlocale(LC_CTYPE, "C"), "C");
  CHECK_EQ_STR(setlocale(LC_CTYPE, 0), "C");
  CHECK_EQ_INT(tolower(0x80), 0x87);   // the tables are the same under either name
}
}  // namespace

// values() goes last because it leaves LC_CTYPE named "C", while the other tests run under the
// starting locale.
int main() {
  tables();
  macros();
  printable();
  primitives();
  collation();
  values();
  return CHECK_DONE();
}
