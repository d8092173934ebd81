// setjmp and longjmp: the values returned, and callee-saved registers and
// the stack restored across a jump out of nested frames.
#include <setjmp.h>
#include "check.h"

static jmp_buf env;
static volatile int depth;

__attribute__((noinline)) static void dive(int n, int val) {
  volatile char pad[100];
  pad[0] = (char)n;
  depth = depth + pad[0];
  if (n == 0) longjmp(env, val);
  dive(n - 1, val);
}

__attribute__((noinline)) static int run(int val) {
  // Live values in callee-saved registers across the call.
  volatile int a = 11, b = 22;
  int r = setjmp(env);
  if (r == 0) {
    dive(20, val);
    return -100;
  }
  CHECK_EQ_INT(a + b, 33);
  return r;
}

int main() {
  CHECK_EQ_INT(sizeof(jmp_buf), 44);
  CHECK_EQ_INT(run(5), 5);
  CHECK_EQ_INT(run(0), 1);
  CHECK_EQ_INT(run(-1), -1);
  // Repeated jumps to the same context do not disturb the stack.
  int sp_ok = 1;
  for (int i = 0; i < 1000; ++i) sp_ok &= run(i + 1) == i + 1;
  CHECK(sp_ok);
  return CHECK_DONE();
}
