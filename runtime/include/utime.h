/*
 * Sets a file's access and modification times from a pair of time_t values.
 */
#ifndef _ZEB_UTIME_H
#define _ZEB_UTIME_H
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

struct utimbuf {
  time_t actime;    /* last access */
  time_t modtime;   /* last write */
};

int utime(const char *path, const struct utimbuf *times);

#ifdef __cplusplus
}
#endif
#endif
