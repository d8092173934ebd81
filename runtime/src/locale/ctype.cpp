// The character class and case tables of the built-in locale ("POSIX", "C"):
// ASCII plus the letters and signs of code page 437 in 128-175.
#include "locale_int.h"

namespace {
// Builds the character class and case tables at compile time in build, where later writes override
// earlier ones. The result is copied out twice as plain arrays: the const pair keeps the built-in
// values, and the writable pair is the one a loaded locale changes. m_lcbuiltin copies the first
// pair over the second to undo such a load.
enum : unsigned short {
  LO = 0x01, UP = 0x02, DG = 0x04, HX = 0x08, SP = 0x10, BL1 = 0x20, CT = 0x40,
  PU = 0x80, BL = 0x100, GR = 0x200, PR = 0x400, AL = 0x800
};

struct Tables {
  unsigned short ctype[257];
  unsigned char swap[256];
};

constexpr Tables build() {
  Tables t{};
  // Entry 0 belongs to EOF (-1), so character c sits at c + 1: 'A' (65) is entry 66. The value
  // replaces the old one and is not ORed in, so narrow ranges must come after wide ones.
  auto set = [&](int c, unsigned short v) { t.ctype[c + 1] = v; };
  for (int c = 0; c < 32; c++) set(c, CT);
  set(127, CT);
  set('\t', CT | SP | BL);
  for (int c = '\n'; c <= '\r'; c++) set(c, CT | SP);
  set(' ', PR | BL | SP | BL1);
  for (int c = 33; c < 127; c++) set(c, PR | GR | PU);
  // Digits get DG without HX, which marks just a-f and A-F, so a test for hexadecimal digits needs
  // both bits.
  for (int c = '0'; c <= '9'; c++) set(c, PR | GR | DG);
  for (int c = 'a'; c <= 'z'; c++) {
    unsigned short hx = c <= 'f' ? HX : 0;
    set(c, AL | PR | GR | LO | hx);
    set(c - 'a' + 'A', AL | PR | GR | UP | hx);
    t.swap[c] = (unsigned char)(c - 'a' + 'A');
    t.swap[c - 'a' + 'A'] = (unsigned char)c;
  }
  const unsigned char lower[] = {129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141,
                                 145, 147, 148, 149, 150, 151, 152, 160, 161, 162, 163, 164, 166, 167};
  const unsigned char upper[] = {128, 142, 143, 144, 146, 153, 154, 165};
  // A letter first maps to itself, which stays for those with no partner, such as 131; the pairs
  // below overwrite the rest.
  for (unsigned char c : lower) { set(c, AL | PR | GR | LO); t.swap[c] = c; }
  for (unsigned char c : upper) { set(c, AL | PR | GR | UP); t.swap[c] = c; }
  for (int c = 155; c <= 159; c++) set(c, PR | GR | PU);
  for (int c = 168; c <= 175; c++) set(c, PR | GR | PU);
  for (int c = 176; c <= 255; c++) set(c, CT);
  const unsigned char pairs[][2] = {{128, 135}, {129, 154}, {130, 144}, {132, 142},
                                    {134, 143}, {145, 146}, {148, 153}, {164, 165}};
  for (auto &p : pairs) { t.swap[p[0]] = p[1]; t.swap[p[1]] = p[0]; }
  return t;
}

constexpr Tables posix = build();
static_assert(posix.ctype[0] == 0);
static_assert(posix.ctype[0x80 + 1] & UP);
static_assert(posix.swap[0x80] == 0x87);
static_assert(posix.ctype[0xB0 + 1] == CT);
}  // namespace

// Array initializers spelled out from the constexpr tables.
#define R8(t, i) t[i], t[i + 1], t[i + 2], t[i + 3], t[i + 4], t[i + 5], t[i + 6], t[i + 7]
#define R64(t, i) \
  R8(t, i), R8(t, i + 8), R8(t, i + 16), R8(t, i + 24), R8(t, i + 32), R8(t, i + 40), R8(t, i + 48), R8(t, i + 56)
#define R256(t) R64(t, 0), R64(t, 64), R64(t, 128), R64(t, 192)

extern "C" {
const unsigned short m_posix_ctype[257] = {R256(posix.ctype), posix.ctype[256]};
const unsigned char m_posix_caseswap[256] = {R256(posix.swap)};

unsigned short m_ctype[257] = {R256(posix.ctype), posix.ctype[256]};
unsigned char m_caseswap[256] = {R256(posix.swap)};
}
#undef R8
#undef R64
#undef R256
