// Static constructors: GCC calls __main at the top of main; it runs the
// constructor list that the linker gathers, once.
extern "C" {
typedef void (*m_ctor)(void);
extern m_ctor __CTOR_LIST__[];

void __main(void) {
  static int done;
  if (done) return;
  done = 1;
  // The list starts with -1 (or a count) and ends with 0; run it backwards.
  unsigned long n = (unsigned long)__CTOR_LIST__[0];
  if (n == (unsigned long)-1)
    for (n = 0; __CTOR_LIST__[n + 1]; ++n) {
    }
  for (unsigned long i = n; i >= 1; --i) __CTOR_LIST__[i]();
}
}
