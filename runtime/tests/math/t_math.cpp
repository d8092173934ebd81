// The math functions: exact results, results within a few units in the last
// place of the correctly rounded value, the error cases through the
// program's matherr, and strtod.
#include <errno.h>
#include <locale.h>
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include "check.h"

namespace {
// What the test's matherr saw and does.
enum Mode { DECLINE, ACCEPT, CHANGE };
// Chooses the answer of matherr below; a test that changes it sets it back to ACCEPT for those
// that follow.
Mode mode = ACCEPT;
// Counts matherr calls; the tests reset it before the calls they want to count.
int calls = 0;
struct exception last;
}  // namespace

// Replaces the library's handler by having its name and C linkage. The record is copied before
// retval is changed, so last shows what the library proposed. A nonzero return says the error was
// handled, and the rows in errorsThroughMatherr then expect errno to stay 0.
extern "C" int matherr(struct exception *e) {
  calls++;
  last = *e;
  if (mode == CHANGE) e->retval = 42;
  return mode != DECLINE;
}

namespace {
// Keeps the compiler from folding calls with constant arguments.
double v(double x) {
  volatile double t = x;
  return t;
}

uint64_t bitsOf(double x) {
  uint64_t u;
  // Copying the bytes avoids reading a double through an integer pointer, which the aliasing rules
  // forbid.
  memcpy(&u, &x, sizeof u);
  return u;
}

// Distance in units in the last place (on one ordered scale of doubles).
long long ulps(double a, double b) {
  int64_t ia = (int64_t)bitsOf(a), ib = (int64_t)bitsOf(b);
  // The bits of negative doubles grow as the value falls, so they are mirrored below zero: -0.0
  // becomes 0 and the smallest negative denormal becomes -1. Neighbouring doubles are then one
  // apart across zero too, and +0.0 and -0.0 count as equal, even in EXACT.
  if (ia < 0) ia = (int64_t)0x8000000000000000ull - ia;
  if (ib < 0) ib = (int64_t)0x8000000000000000ull - ib;
  long long d = ia - ib;
  return d < 0 ? -d : d;
}

// Scales x into 1 to 10 while counting the decimal exponent, then peels off 17 digits: 1500
// becomes 1.5 with e = 3 and prints as 1.5000000000000000e3. The digits are cut off, not rounded,
// and the scaling itself rounds, so the last ones are approximate. Zero skips both loops.
void num17(double x) {
  // enough of the value to see what went wrong
  char b[40];
  int i = 0;
  if (x < 0) b[i++] = '-', x = -x;
  int e = 0;
  while (x >= 10) x /= 10, e++;
  while (x > 0 && x < 1) x *= 10, e--;
  for (int k = 0; k < 17; k++) {
    int d = (int)x;
    b[i++] = char('0' + d);
    if (k == 0) b[i++] = '.';
    x = (x - d) * 10;
  }
  b[i++] = 'e';
  b[i] = 0;
  check::out(b);
  check::num(e);
}

// Silent when got is within tol units of want. It takes the line as an argument so that the macros
// can report where they were used; callers that loop over a table pass one shared line, and the
// text in what tells the rows apart.
void near(const char *what, int line, double got, double want, long long tol) {
  if (ulps(got, want) <= tol) return;
  check::fail(__FILE__, line, what);
  check::out("    got ");
  num17(got);
  check::out(", want ");
  num17(want);
  check::out(" (");
  check::num((long)ulps(got, want));
  check::out(" ulps)\n");
}
#define EXACT(expr, want) near(#expr, __LINE__, (expr), (want), 0)
#define NEAR(expr, want, tol) near(#expr, __LINE__, (expr), (want), (tol))

// One call of a one-argument function and its reference value.
struct Case1 {
  const char *name;
  double (*f)(double);
  double x, want;
};

// Correctly rounded references. Cody and Waite's approximations keep within
// two or three units of them.
const Case1 table[] = {
  {"exp", exp, 1.0, 2.718281828459045},
  {"exp", exp, -1.0, 0.36787944117144233},
  {"exp", exp, 0.5, 1.6487212707001282},
  {"exp", exp, 100.0, 2.6881171418161356e+43},
  {"exp", exp, -100.0, 3.720075976020836e-44},
  {"exp", exp, 490.0, 6.372298810568915e+212},
  {"exp", exp, 1e-10, 1.0000000001},
  {"log", log, 10.0, 2.302585092994046},
  {"log", log, 2.0, 0.6931471805599453},
  {"log", log, 0.5, -0.6931471805599453},
  {"log", log, 1e+300, 690.7755278982137},
  {"log", log, 1e-300, -690.7755278982137},
  {"log", log, 1.0000001, 9.999999505838704e-08},
  {"log", log, 3.0, 1.0986122886681098},
  {"sqrt", sqrt, 2.0, 1.4142135623730951},
  {"sqrt", sqrt, 3.0, 1.7320508075688772},
  {"sqrt", sqrt, 1e+300, 1e+150},
  {"sqrt", sqrt, 1e-300, 1e-150},
  {"sqrt", sqrt, 12345.678, 111.11110655555547},
  {"sin", sin, 1.0, 0.8414709848078965},
  {"sin", sin, -1.0, -0.8414709848078965},
  {"sin", sin, 0.5, 0.479425538604203},
  {"sin", sin, 3.0, 0.1411200080598672},
  {"sin", sin, 100.0, -0.5063656411097588},
  {"sin", sin, 1e-09, 1e-09},
  {"sin", sin, 1000000.0, -0.34999350217129294},
  {"cos", cos, 1.0, 0.5403023058681398},
  {"cos", cos, -2.0, -0.4161468365471424},
  {"cos", cos, 0.5, 0.8775825618903728},
  {"cos", cos, 3.0, -0.9899924966004454},
  {"cos", cos, 100.0, 0.8623188722876839},
  {"cos", cos, 1000000.0, 0.9367521275331447},
  {"atan", atan, 1.0, 0.7853981633974483},
  {"atan", atan, -0.5, -0.4636476090008061},
  {"atan", atan, 0.2, 0.19739555984988078},
  {"atan", atan, 2.0, 1.1071487177940904},
  {"atan", atan, 10.0, 1.4711276743037347},
  {"atan", atan, 10000000000.0, 1.5707963266948965},
  {"atan", atan, -1e-09, -1e-09},
};

void approximations() {
  // The same three units for every row. v keeps the calls at run time, so the library is tested
  // and not the compiler's own arithmetic.
  for (const Case1 &c : table) near(c.name, __LINE__, c.f(v(c.x)), c.want, 3);
  // y comes first. The signs of both arguments pick the quadrant: (1, 1) gives pi/4, (1, -1) gives
  // 3 pi/4 and (-1, -1) gives -3 pi/4.
  NEAR(atan2(v(1), v(1)), 0.7853981633974483, 3);
  NEAR(atan2(v(1), v(-1)), 2.356194490192345, 3);
  NEAR(atan2(v(-1), v(-1)), -2.356194490192345, 3);
  NEAR(atan2(v(3), v(4)), 0.6435011087932844, 3);
  NEAR(atan2(v(-2), v(0.5)), -1.3258176636680326, 3);
  NEAR(atan2(v(0), v(-1)), 3.141592653589793, 1);
  // through exp (y log x): the error grows with |y log x|
  NEAR(pow(v(2), v(0.5)), 1.4142135623730951, 8);
  // Here |y log x| is about 5.8, against 0.35 for the square root of 2 above, hence the wider
  // tolerance.
  NEAR(pow(v(10), v(-2.5)), 0.0031622776601683794, 16);
  NEAR(pow(v(1.5), v(2.7)), 2.988452789872502, 8);
}

void exactResults() {
  EXACT(pow(v(2), v(10)), 1024);
  EXACT(pow(v(2), v(-1)), 0.5);
  EXACT(pow(v(-2), v(3)), -8);
  EXACT(pow(v(3), v(0)), 1);
  EXACT(pow(v(0), v(0)), 1);
  EXACT(pow(v(0), v(3)), 0);
  EXACT(pow(v(0), v(2.5)), 0);
  // The highest power of ten that a double holds exactly, so no rounding is excused.
  EXACT(pow(v(10), v(22)), 1e22);
  NEAR(pow(v(10), v(-300)), 1e-300, 4);
  NEAR(pow(v(10), v(-5)), 1e-5, 1);
  // The smallest denormal. It cannot be had as the reciprocal of 2 to the 1074, which is beyond
  // the range of a double.
  NEAR(pow(v(2), v(-1074)), 4.9406564584124654e-324, 0);
  EXACT(pow(v(1e200), v(-2)), 0);
  // Negating this exponent does not fit a 32-bit int; the power must still come out as even.
  EXACT(pow(v(-1), v(-2147483648.0)), 1);
  EXACT(fmod(v(5.5), v(2)), 1.5);
  // The result takes the sign of the first argument; the sign of the second has no effect.
  EXACT(fmod(v(-5.5), v(2)), -1.5);
  EXACT(fmod(v(5.5), v(-2)), 1.5);
  EXACT(fmod(v(10), v(3)), 1);
  // The double nearest 0.1 is slightly above it, so it fits only nine times into 1 and the
  // remainder is just short of 0.1.
  EXACT(fmod(v(1), v(0.1)), 0.09999999999999995);
  // The quotient has far more bits than a double holds, so x - n * y with a rounded n would fail;
  // the reduction has to be exact at each step.
  EXACT(fmod(v(1e300), v(3)), 0);
  EXACT(fmod(v(1e300), v(7)), 1);
  EXACT(fmod(v(123456.789), v(0.001)), 1.7374062258324052e-12);
  EXACT(fmod(v(-1e15), v(0.7)), -0.46344131569286606);
  EXACT(fmod(v(2), v(3)), 2);
  EXACT(fmod(v(6), v(3)), 0);
  // Both operands are denormal, without the implied leading bit of normal doubles.
  EXACT(fmod(v(1e-310), v(3e-310)), 1e-310);
  EXACT(fmod(v(7e-310), v(3e-310)), 1e-310);
  EXACT(exp(v(0)), 1);
  EXACT(exp(v(1e-301)), 1);
  EXACT(log(v(1)), 0);
  EXACT(sqrt(v(0)), 0);
  EXACT(sqrt(v(4)), 2);
  EXACT(sqrt(v(16)), 4);
  EXACT(sqrt(v(0.25)), 0.5);
  EXACT(sin(v(0)), 0);
  EXACT(cos(v(0)), 1);
  // The true value is about 5e-19 below 1, much less than half a unit, so it rounds to 1.
  EXACT(cos(v(-1e-9)), 1);
  EXACT(atan(v(0)), 0);
  EXACT(atan2(v(1), v(0)), 1.57079632679489661923);
  EXACT(atan2(v(-5), v(0)), -1.57079632679489661923);
  // The quotient y / x would be 1e600 and overflow; the result must be pi/2 all the same.
  EXACT(atan2(v(1e300), v(1e-300)), 1.57079632679489661923);
  EXACT(atan2(v(-1e300), v(-1e-300)), -1.57079632679489661923);
  EXACT(floor(v(3.5)), 3);
  EXACT(floor(v(-3.5)), -4);
  EXACT(floor(v(-3)), -3);
  EXACT(floor(v(-0.5)), -1);
  EXACT(floor(v(0.5)), 0);
  // This is 2 to the 52 plus 1. From 2 to the 52 up a double has no fraction bits, so floor must
  // return it unchanged.
  EXACT(floor(v(4503599627370497.0)), 4503599627370497.0);
  EXACT(floor(v(-1e300)), -1e300);

  // A value no case expects, so that a missing store by modf shows.
  double ip = 99;
  EXACT(modf(v(3.75), &ip), 0.75);
  EXACT(ip, 3);
  // Both parts carry the sign of the argument: -3.75 splits into -3 and -0.75.
  EXACT(modf(v(-3.75), &ip), -0.75);
  EXACT(ip, -3);
  EXACT(modf(v(0.5), &ip), 0.5);
  EXACT(ip, 0);
  EXACT(modf(v(1e300), &ip), 0);
  EXACT(ip, 1e300);
  EXACT(modf(v(0), &ip), 0);
  EXACT(ip, 0);

  int e = 99;
  // The fraction lies in 0.5 up to but not including 1, so 8 is 0.5 times 2 to the 4th, not 1
  // times 2 to the 3rd.
  EXACT(frexp(v(8), &e), 0.5);
  CHECK_EQ_INT(e, 4);
  EXACT(frexp(v(-3), &e), -0.75);
  CHECK_EQ_INT(e, 2);
  EXACT(frexp(v(0), &e), 0);
  CHECK_EQ_INT(e, 0);
  EXACT(frexp(v(0.1), &e), 0.8);
  CHECK_EQ_INT(e, -3);
  // A denormal has to be normalized first: 2 to the -1074 is 0.5 times 2 to the -1073.
  EXACT(frexp(v(4.9406564584124654e-324), &e), 0.5);
  CHECK_EQ_INT(e, -1073);

  EXACT(ldexp(v(1), 10), 1024);
  EXACT(ldexp(v(-0.75), 2), -3);
  EXACT(ldexp(v(1), 1023), 8.98846567431158e307);
  EXACT(ldexp(v(1), -1022), 2.2250738585072014e-308);
  EXACT(ldexp(v(0), 5000), 0);
  EXACT(ldexp(v(4.9406564584124654e-324), 1074), 1);
  // errno is cleared before each call so that the ERANGE seen afterwards comes from that call and
  // not from an earlier one.
  errno = 0;
  EXACT(ldexp(v(1), -1023), 0);
  CHECK_EQ_INT(errno, ERANGE);
  errno = 0;
  // An exponent this far down must not wrap around when it is added to the one in the number.
  EXACT(ldexp(v(1), -2000000000), 0);
  CHECK_EQ_INT(errno, ERANGE);
}

void errorsThroughMatherr() {
  mode = ACCEPT;
  // each row: the call made now, what the record held
  struct Row {
    const char *what;
    // A lambda without captures converts to a plain function pointer, so the table holds the call
    // and the loop makes it after resetting calls and errno.
    double (*call)();
    int type;
    const char *name;
    // For functions of one argument these rows expect arg2 to repeat arg1. retval is both the
    // value proposed in the record and the one the function returns.
    double arg1, arg2, retval;
    bool args;  // compare the arguments too
  };
  // exp reports overflow at 501 although a double could hold the result; the table above has 490
  // as a good argument. In the last row y log x is about 932, so the error arises in the exp that
  // pow calls: the record is named "exp" and holds an intermediate argument, which is why args is
  // false.
  static const Row rows[] = {
    {"pow(0,-1)", [] { return pow(v(0), v(-1)); }, DOMAIN, "pow", 0, -1, 0, true},
    {"pow(-8,1/3)", [] { return pow(v(-8), v(1.0 / 3)); }, OVERFLOW, "pow", -8, 1.0 / 3, -HUGE, true},
    {"exp(501)", [] { return exp(v(501)); }, OVERFLOW, "exp", 501, 501, HUGE, true},
    {"exp(-501)", [] { return exp(v(-501)); }, UNDERFLOW, "exp", -501, -501, 0, true},
    {"log(0)", [] { return log(v(0)); }, SING, "log", 0, 0, -HUGE, true},
    {"log(-1)", [] { return log(v(-1)); }, DOMAIN, "log", -1, -1, -HUGE, true},
    {"sqrt(-1)", [] { return sqrt(v(-1)); }, DOMAIN, "sqrt", -1, -1, 0, true},
    {"sin(1e9)", [] { return sin(v(1e9)); }, TLOSS, "sin", 1e9, 1e9, 0, true},
    {"cos(-1e9)", [] { return cos(v(-1e9)); }, TLOSS, "cos", -1e9, -1e9, 0, true},
    {"atan2(0,0)", [] { return atan2(v(0), v(0)); }, DOMAIN, "atan2", 0, 0, 0, true},
    {"pow(1e10,40.5)", [] { return pow(v(1e10), v(40.5)); }, OVERFLOW, "exp", 0, 0, HUGE, false},
  };
  for (const Row &r : rows) {
    calls = 0;
    errno = 0;
    double got = r.call();
    // Exactly one report per error, with the right type, name and values. errno must stay 0
    // because the handler accepted the error.
    if (calls != 1 || last.type != r.type || !last.name || strcmp(last.name, r.name) != 0 ||
        (r.args && (last.arg1 != r.arg1 || last.arg2 != r.arg2)) ||
        last.retval != r.retval || got != r.retval || errno != 0) {
      check::fail(__FILE__, __LINE__, r.what);
      check::out("    type ");
      check::num(last.type);
      check::out(" name ");
      check::out(last.name ? last.name : "(null)");
      check::out(" calls ");
      check::num(calls);
      check::out("\n");
    }
  }
  // a changed retval is what the function returns
  mode = CHANGE;
  EXACT(log(v(-1)), 42);
  EXACT(sqrt(v(-4)), 42);
  // The limit for loss of precision lies between the 3.14159e8 tried below, which passes, and this
  // 4e8.
  EXACT(sin(v(4e8)), 42);
  mode = ACCEPT;
  // not through matherr
  calls = 0;
  errno = 0;
  // A zero divisor gives 0 and sets EDOM directly, without a call of matherr.
  EXACT(fmod(v(1), v(0)), 0);
  CHECK_EQ_INT(errno, EDOM);
  CHECK_EQ_INT(calls, 0);
  volatile double below_limit = sin(v(3.14159e8));  // large, but not a loss of precision
  (void)below_limit;
  CHECK_EQ_INT(calls, 0);
}

struct StrCase {
  const char *text;
  double want;
  // Counts leading white space and the sign: "  -2.25xyz" uses 2 + 5 = 7.
  int used;   // characters consumed
};

// An exponent letter without digits is given back, so "2e+" uses 1 character. Without digits the
// value is 0: "abc" uses nothing, while "  +" is expected to end after its sign.
const StrCase strs[] = {
  {"1.5e3", 1500, 5},
  {"  -2.25xyz", -2.25, 7},
  {"\t+7", 7, 3},
  {"0.3", 0.3, 3},
  {"0.1", 0.1, 3},
  {".5", 0.5, 2},
  {"5.", 5, 2},
  {"1.50", 1.5, 4},
  {"1.5000000000000000000000000", 1.5, 27},
  {"0.000001", 1e-6, 8},
  {"100", 100, 3},
  {"1e-5", 1e-5, 4},
  {"1E+2", 100, 4},
  {"2e", 2, 1},
  {"2e+", 2, 1},
  {"2ex", 2, 1},
  {"abc", 0, 0},
  {"  +", 0, 3},
  {"  -x", 0, 3},
  {"", 0, 0},
  {"1.2.3", 1.2, 3},
  {"123456789", 123456789, 9},
  {"1234567890123", 1234567890123.0, 13},
  {"4503599627370497", 4503599627370497.0, 16},
  {"1e22", 1e22, 4},
  {"0e5", 0, 3},
};

void strtodTable() {
  for (const StrCase &c : strs) {
    // Starts as null so that a strtod that never stores the end fails the comparison below.
    char *end = nullptr;
    double got = strtod(c.text, &end);
    near(c.text, __LINE__, got, c.want, 0);
    if (end != c.text + c.used) {
      check::fail(__FILE__, __LINE__, c.text);
      check::out("    consumed ");
      check::num((long)(end - c.text));
      check::out(", want ");
      check::num(c.used);
      check::out("\n");
    }
  }
  // many digits and far exponents
  NEAR(strtod("3.14159265358979323846264338", nullptr), 3.141592653589793, 24);
  NEAR(strtod("1e-300", nullptr), 1e-300, 4);
  NEAR(strtod("12345e-27", nullptr), 1.2345e-23, 4);
  NEAR(strtod("1.7976931348623157e308", nullptr), 1.7976931348623157e308, 16);
  NEAR(strtod("2.2250738585072014e-308", nullptr), 2.2250738585072014e-308, 8);
  NEAR(strtod("123456789012345678901234567890", nullptr), 1.2345678901234568e29, 4);
  // plain decimals rounded once (twice, in 64 then 53 bits, they missed by
  // one unit); the wanted values are the correctly rounded doubles
  EXACT(strtod("-21.130884", nullptr), -21.130884);
  EXACT(strtod("7.7680091", nullptr), 7.7680091);
  EXACT(strtod("-.4169160009", nullptr), -.4169160009);
  EXACT(strtod("-2.4729352", nullptr), -2.4729352);
  EXACT(strtod("18794.50070839", nullptr), 18794.50070839);
  EXACT(atof("2.5"), 2.5);
  EXACT(atof("-.25e1"), -2.5);
  // long runs of digits: those past the significant ones only move the scale
  static char digits[1200];
  // Builds 1, a point, 1000 zeros and a final 1; that last digit is far below the precision of a
  // double, so the value is 1.
  memcpy(digits, "1.", 2);
  memset(digits + 2, '0', 1000);
  strcpy(digits + 1002, "1");
  EXACT(strtod(digits, nullptr), 1);
  memset(digits, '3', 1000);
  digits[1] = '.';
  digits[1000] = 0;
  NEAR(strtod(digits, nullptr), 3.3333333333333335, 24);
  // 400 digits alone would exceed the range of a double, so the exponent of -399 has to be
  // combined with the digit count before scaling: the value is 2.22...
  memset(digits, '2', 400);
  strcpy(digits + 400, "e-399");
  NEAR(strtod(digits, nullptr), 2.2222222222222223, 24);
  // The reverse case: 25 stands 402 places after the point and e402 brings it back to 25. Scaling
  // the fraction by itself first would underflow to 0.
  memcpy(digits, "0.", 2);
  memset(digits + 2, '0', 400);
  strcpy(digits + 402, "25e402");
  EXACT(strtod(digits, nullptr), 25);
  // correctly rounded: the nearest double, bit for bit (values from an
  // exact conversion), including the ends of the range and halfway-near cases
  struct Bits { const char *text; unsigned long long bits; };
  static const Bits exact[] = {
      {"1.7976931348623157e308", 0x7fefffffffffffffULL},
      {"2.2250738585072014e-308", 0x0010000000000000ULL},
      {"2.2250738585072011e-308", 0x000fffffffffffffULL},
      {"4.9406564584124654e-324", 0x1ULL},
      {"1e23", 0x44b52d02c7e14af6ULL},
      {"8.589973e9", 0x42000004b0400000ULL},
      {"0.1", 0x3fb999999999999aULL},
      {"3.14159265358979323846264338", 0x400921fb54442d18ULL},
      {"123456789012345678901234567890", 0x45f8ee90ff6c373eULL},
      {"1e-300", 0x01a56e1fc2f8f359ULL},
      {"12345e-27", 0x3b2dd92f551d3993ULL},
      {"0.000000000000000000000000000000000000001", 0x37d5c72fb1552d83ULL},
      {"1e308", 0x7fe1ccf385ebc8a0ULL},
  };
  // Compares bits with no tolerance, so it also catches what the wider limits of the earlier
  // checks let pass.
  for (const Bits &b : exact)
    if (bitsOf(strtod(b.text, nullptr)) != b.bits) check::fail(__FILE__, __LINE__, b.text);
  // huge exponents end without trouble
  CHECK(strtod("1e999999999999", nullptr) > 1e308);
  EXACT(strtod("1e-999999999999", nullptr), 0);

  // the locale's decimal point
  struct lconv *lc = localeconv();
  // The test writes into the structure that localeconv returns, which strtod is expected to
  // consult; the old pointer must be put back before anything else parses numbers.
  char *saved = lc->decimal_point;
  lc->decimal_point = (char *)",";
  char *end;
  EXACT(strtod("1,5", &end), 1.5);
  CHECK(*end == 0);
  // With a comma as the point, the full stop ends the number.
  EXACT(strtod("1.5", &end), 1);
  CHECK_EQ_STR(end, ".5");
  lc->decimal_point = (char *)"::";
  EXACT(strtod("2::25", &end), 2.25);
  CHECK(*end == 0);
  // A point of several characters counts only when all of it matches; the single colon stays
  // unread.
  EXACT(strtod("2:25", &end), 2);
  CHECK_EQ_STR(end, ":25");
  lc->decimal_point = saved;
  EXACT(strtod("1.5", &end), 1.5);
}
}  // namespace

int main() {
  exactResults();
  approximations();
  errorsThroughMatherr();
  strtodTable();
  return CHECK_DONE();
}
