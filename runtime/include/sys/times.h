#ifndef _ZEB_SYS_TIMES_H
#define _ZEB_SYS_TIMES_H
#include <sys/types.h>
#ifdef __cplusplus
extern "C" {
#endif
/* Times in hundredths of a second. */
struct tms {
  clock_t tms_utime, tms_stime, tms_cutime, tms_cstime;
};
clock_t times(struct tms *t);
#ifdef __cplusplus
}
#endif
#endif
