/*
 * Passes the choice of buffering to setvbuf and drops its result, so a refusal goes unnoticed.
 */
#include <stdio.h>

extern "C" void setbuf(FILE *fp, char *buf) {
  if (buf) setvbuf(fp, buf, _IOFBF, BUFSIZ);
  else setvbuf(fp, 0, _IONBF, 0);
}
