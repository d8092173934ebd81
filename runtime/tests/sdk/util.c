/* The C half of the flag test's program. */
int twice(int v) { return 2 * v; }
