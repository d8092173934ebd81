// eval: 32-bit integer expressions by operator precedence over one stack.
// Operands are reduced as soon as their operator is decided, so a long
// expression needs no tree and no recursion; the arithmetic is unsigned
// 32-bit with the signed operations spelled out.
#include <stdio.h>
#include <string.h>
#include "rp6.h"

namespace rp6 {
namespace {

enum kind {
  K_START, K_LPAREN, K_RPAREN, K_END,
  K_NEG, K_NOT, K_COMPL,
  K_POW, K_MUL, K_DIV, K_MOD, K_ADD, K_SUB, K_SHL, K_SHR,
  K_LT, K_LE, K_GT, K_GE, K_EQ, K_NE, K_BAND, K_XOR, K_BOR, K_LAND, K_LOR,
  K_NUMBER
};

// A higher number binds tighter. K_START and K_LPAREN fall to 0, below the 1 that run passes for
// ")" and the end, so no reduction ever crosses them. Prefix operators outrank "**", so -2**2 is
// (-2)**2 = 4.
int prec(int k) {
  switch (k) {
    case K_NEG: case K_NOT: case K_COMPL: return 20;
    case K_POW: return 17;
    case K_MUL: case K_DIV: case K_MOD: return 16;
    case K_ADD: case K_SUB: return 14;
    case K_SHL: case K_SHR: return 13;
    case K_LT: case K_LE: case K_GT: case K_GE: return 12;
    case K_EQ: case K_NE: return 10;
    case K_BAND: return 9;
    case K_XOR: return 8;
    case K_BOR: return 7;
    case K_LAND: return 6;
    case K_LOR: return 5;
    case K_END: case K_RPAREN: return 1;
    default: return 0;
  }
}

bool prefix(int k) { return k == K_NEG || k == K_NOT || k == K_COMPL; }

// A stack slot: for an operand only v counts, for an operator only kind.
struct item {
  bool operand;
  int kind;
  uint32_t v;
};

// Reading the expression's elements across its chunks: a byte, 256 for a
// built-in element, -1 at the end.
struct source {
  cursor cur;
  int peek() const { return cur.done() ? -1 : cur.get() >= 256 ? 256 : cur.get(); }
  void adv() { cur.next(); }
};

// Good for one run: the stack, open and divzero are not reset afterwards.
class evaluator {
 public:
  explicit evaluator(const chunk *expr) : src{cursor(expr)} {}

  // The value, or false after a warning.
  bool run(uint32_t *out) {
    push(item{false, K_START, 0});
    // True when the last token completed an operand. It tells a binary "-" from a negation and
    // catches two numbers in a row or an operator with no left side.
    bool operand_before = false;
    for (;;) {
      uint32_t num;
      int base;
      int t = token(&num, &base);
      if (t < 0) return false;
      if (t == K_NUMBER) {
        if (operand_before) return misplaced(num, base);
        if (!push(item{true, K_NUMBER, num})) return false;
        operand_before = true;
        continue;
      }
      if (t == K_SUB && !operand_before) t = K_NEG;
      if (t == K_LPAREN) {
        ++open;
        if (!push(item{false, K_LPAREN, 0})) return false;
        operand_before = false;
        continue;
      }
      if (prefix(t)) {
        if (!push(item{false, t, 0})) return false;
        operand_before = false;
        continue;
      }
      if (t == K_RPAREN) {
        if (open == 0) return fail("808##unbalanced ()");
        // Precedence 1 reduces everything back to the nearest "(", whose 0 stops the loop.
        if (!reduce(1, false)) return false;
        if (sp < 2 || !stack[sp - 1].operand) return fail("807##expression syntax error");
        if (stack[sp - 2].operand || stack[sp - 2].kind != K_LPAREN) return fail("808##unbalanced ()");
        // The value takes the slot of its "(", so the group becomes one plain operand for whatever
        // surrounds it.
        stack[sp - 2] = stack[sp - 1];
        --sp;
        --open;
        operand_before = true;
        continue;
      }
      if (t == K_END) {
        if (!reduce(1, false)) return false;
        if (open) return fail("808##unbalanced ()");
        // Only K_START and the result may remain. An empty expression leaves sp at 1, "1+" leaves
        // 3, and so does "3 (4)", since a "(" after an operand is not refused when it arrives.
        if (sp != 2 || !stack[1].operand) return fail("807##expression syntax error");
        // Held back until the whole expression has parsed, so a syntax error is the one reported
        // when both occur.
        if (divzero) return fail("6401##divide by zero in `eval'");
        *out = stack[1].v;
        return true;
      }
      // A binary operator.
      if (!operand_before) return fail("813##misplaced binary operator");
      // In 10-4-3 the second "-" meets an equal 14 and reduces 10-4 first, giving 3. In 2+3*4 the
      // "+" (14) is below the arriving 16 and waits.
      if (!reduce(prec(t), t == K_POW)) return false;
      if (!push(item{false, t, 0})) return false;
      operand_before = false;
    }
  }

 private:
  source src;
  item stack[256];
  int sp = 0;
  int open = 0;
  bool divzero = false;

  bool fail(const char *msg) {
    warn(msg);
    return false;
  }

  bool misplaced(uint32_t v, int base) {
    char text[24];
    sprintf(text, base == 8 ? "%#lo" : base == 16 ? "%#lx" : "%lu", (unsigned long)v);
    warn("4065##misplaced number `%S'", text);
    return false;
  }

  // The limit is on operators and operands still waiting, not on length: reduced parts give their
  // slots back, while nested parentheses and prefix runs use them up.
  bool push(item it) {
    if (sp >= 256) return fail("807##expression syntax error");
    stack[sp++] = it;
    return true;
  }

  // Reduces while the operator beneath the top operand binds at least as
  // tightly as the arriving one ("**" is right to left).
  bool reduce(int p, bool pow) {
    while (sp >= 2 && stack[sp - 1].operand && !stack[sp - 2].operand) {
      int k = stack[sp - 2].kind;
      // Stopping at an equal "**" leaves the left one waiting: 2**3**2 computes 3**2 = 9 first,
      // then 2**9 = 512.
      if (prec(k) < p || (pow && k == K_POW)) break;
      uint32_t r = stack[sp - 1].v;
      if (prefix(k)) {
        stack[sp - 2] = item{true, K_NUMBER, unary(k, r)};
        --sp;
        continue;
      }
      if (sp < 3 || !stack[sp - 3].operand) return fail("807##expression syntax error");
      stack[sp - 3] = item{true, K_NUMBER, binary(k, stack[sp - 3].v, r)};
      sp -= 2;
    }
    return true;
  }

  static uint32_t unary(int k, uint32_t v) {
    switch (k) {
      case K_NEG: return 0u - v;
      case K_NOT: return v == 0;
      default: return ~v;
    }
  }

  // Both operands are already values here, including the right side of && and ||. Add, subtract
  // and multiply wrap modulo 2^32; sa and sb serve where the sign matters.
  uint32_t binary(int k, uint32_t a, uint32_t b) {
    int32_t sa = (int32_t)a, sb = (int32_t)b;
    switch (k) {
      // Squares a once for each bit of b: 3**5 (binary 101) takes 3, skips 9, takes 81, giving
      // 243. The exponent is read as unsigned, so at most 32 rounds run, and an exponent of 0
      // gives 1.
      case K_POW: {
        uint32_t r = 1;
        while (b) {
          if (b & 1) r *= a;
          a *= a;
          b >>= 1;
        }
        return r;
      }
      case K_MUL: return a * b;
      case K_DIV:
      case K_MOD:
        if (b == 0) {
          // The 0 returned is a placeholder that lets parsing go on; run turns the flag into the
          // failure.
          divzero = true;
          return 0;
        }
        // This quotient does not fit in a signed 32-bit integer and the division would be
        // undefined, so the wrapped result is given directly.
        if (sa == INT32_MIN && sb == -1) return k == K_DIV ? a : 0;
        return k == K_DIV ? (uint32_t)(sa / sb) : (uint32_t)(sa % sb);
      case K_ADD: return a + b;
      case K_SUB: return a - b;
      // Masking keeps the count within 0-31, as C++ requires: 1 << 33 shifts by 1 and gives 2.
      case K_SHL: return a << (b & 31);
      case K_SHR: return (uint32_t)(sa >> (b & 31));
      case K_LT: return sa < sb;
      case K_LE: return sa <= sb;
      case K_GT: return sa > sb;
      case K_GE: return sa >= sb;
      case K_EQ: return a == b;
      case K_NE: return a != b;
      case K_BAND: return a & b;
      case K_XOR: return a ^ b;
      case K_BOR: return a | b;
      case K_LAND: return a && b;
      case K_LOR: return a || b;
      default:
        fail("809##internal expression tree botch");
        return 0;
    }
  }

  static int digit(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Above every base, so any other byte, a built-in's 256 or the end's -1 stops the number.
    return 99;
  }

  // The next token's kind, or -1 after a warning.
  int token(uint32_t *num, int *base) {
    int c = src.peek();
    while (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\r') {
      src.adv();
      c = src.peek();
    }
    if (c < 0) return K_END;
    // fail returns false, which as an int is 0, or K_START; the comma makes the result the
    // negative value run tests for.
    if (c == 256) return fail("810##defn(builtin) in expression"), -1;
    if (c >= '0' && c <= '9') {
      int b = 10;
      // The leading 0 is consumed here, so a lone "0" is octal with value 0. "010" is 8, while
      // "08" ends after the 0 and the 8 becomes a second, misplaced number.
      if (c == '0') {
        src.adv();
        int x = src.peek();
        if (x == 'x' || x == 'X') {
          src.adv();
          b = 16;
        } else {
          b = 8;
        }
      }
      uint32_t v = 0;
      for (;;) {
        int d = digit(src.peek());
        if (d >= b) break;
        // Wraps modulo 2^32: 4294967297 reads as 1.
        v = v * (uint32_t)b + (uint32_t)d;
        src.adv();
      }
      *num = v;
      *base = b;
      return K_NUMBER;
    }
    src.adv();
    int n = src.peek();
    auto two = [&](int k) {
      src.adv();
      return k;
    };
    switch (c) {
      case '-': return K_SUB;
      case '!': return n == '=' ? two(K_NE) : K_NOT;
      case '~': return K_COMPL;
      case '+': return K_ADD;
      case '*': return n == '*' ? two(K_POW) : K_MUL;
      case '/': return K_DIV;
      case '%': return K_MOD;
      case '<': return n == '=' ? two(K_LE) : n == '<' ? two(K_SHL) : K_LT;
      case '>': return n == '=' ? two(K_GE) : n == '>' ? two(K_SHR) : K_GT;
      case '=':
        if (n == '=') return two(K_EQ);
        return fail("811##no assignments in `eval'"), -1;
      case '&': return n == '&' ? two(K_LAND) : K_BAND;
      case '|': return n == '|' ? two(K_LOR) : K_BOR;
      case '^': return K_XOR;
      case '(': return K_LPAREN;
      case ')': return K_RPAREN;
      default:
        warn("4064##\"%C\" is an unknown operator", c);
        return -1;
    }
  }
};
}  // namespace

void eval_builtin(call *c) {
  long radix = numeric_arg(c, 2, 10);
  if (radix < 2 || radix > 36) {
    int n;
    const char *t = arg_text(c, 2, &n, nullptr);
    warn("4061##eval(): base `%S' is bad, 10 used", t);
    radix = 10;
  }
  long width = numeric_arg(c, 3, 1);
  uint32_t v = 0;
  evaluator e(arg(c, 1));
  // After a failed evaluation the output is still written, as 0 in the chosen radix and width.
  if (!e.run(&v)) v = 0;
  static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // Radix 2 needs the most room, 32 digits.
  char d[40];
  int n = 0;
  // Unsigned negation also covers the lowest value, whose magnitude 2147483648 has no signed
  // 32-bit form.
  uint32_t mag = (int32_t)v < 0 ? 0u - v : v;
  // Digits come out lowest first and are queued in reverse below; testing at the end gives zero
  // its one digit.
  do {
    d[n++] = digits[mag % (uint32_t)radix];
    mag /= (uint32_t)radix;
  } while (mag);
  // The sign goes before the padding and is not counted in width: -5 with width 3 gives -005.
  if ((int32_t)v < 0) q_char('-');
  for (long i = n; i < width; ++i) q_char('0');
  while (n) q_char(d[--n]);
}
}  // namespace rp6
