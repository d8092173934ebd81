/* A child that dies of an access violation, quietly (no debugger): its exit
   code is the exception code, as for any program killed by one. */
#include <windows.h>

static LONG WINAPI end_quietly(EXCEPTION_POINTERS *e) {
  (void)e;
  return EXCEPTION_EXECUTE_HANDLER;
}

int main(void) {
  SetUnhandledExceptionFilter(end_quietly);
  *(volatile int *)0 = 1;
  return 0;
}
