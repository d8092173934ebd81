/* A tape image for the tests' stand-ins: records and file marks kept in a
   file, a capacity with an early-warning zone, block limits, a count of
   readiness checks that fail, write protection and inquiry strings.

   The image file is a sequence of entries, each a 32-bit little-endian
   length followed by that many bytes (a record), or the length 0xFFFFFFFF
   (a file mark). Writing at a place drops everything after it, as a tape
   does. The file is rewritten after every change. Plain C: the stand-in DLL
   builds it on mingw's runtime, the test builds of pakt on the suite's. */
#ifndef TAPESIM_H
#define TAPESIM_H
#include <stdarg.h>
#ifdef __cplusplus
extern "C" {
#endif

typedef struct tapesim tapesim;

typedef struct {
  char image[260];
  unsigned long capacity;    /* bytes of records the tape holds; 0 unlimited */
  unsigned long warn;        /* the early-warning zone before the capacity */
  unsigned long min_block, max_block;  /* block limits; equal: fixed blocks */
  int not_ready;             /* readiness checks that fail first */
  int protect;               /* write protected */
  int eom_valid;             /* end-of-medium sense carries "valid" */
  char vendor[9], product[17], revision[5];
} tapesim_config;

enum {
  TS_OK,          /* done */
  TS_FILEMARK,    /* read: a file mark was passed */
  TS_EOD,         /* read: no more data */
  TS_EOM_WARN,    /* write: written, inside the early-warning zone */
  TS_EOM,         /* write: beyond the capacity, not written */
  TS_PROTECT,     /* write: the tape is write protected */
  TS_IOERR        /* the image could not be kept */
};

/* Reads "key=value" settings separated by ';' or blanks into c (defaults
   first): image, capacity, warn, min, max, notready, protect, eomvalid,
   vendor, product, rev. Returns 0, or -1 for an unknown key. */
int tapesim_parse(tapesim_config *c, const char *settings);
tapesim *tapesim_open(const tapesim_config *c);
void tapesim_close(tapesim *t);
const tapesim_config *tapesim_settings(tapesim *t);
/* 1 when ready; each failing check counts one of the not-ready answers. */
int tapesim_ready(tapesim *t);
/* Reads the next record: up to n bytes into buf, its length in *len. */
int tapesim_read(tapesim *t, void *buf, unsigned long n, unsigned long *len);
int tapesim_write(tapesim *t, const void *buf, unsigned long n);
int tapesim_write_marks(tapesim *t, unsigned long n);
void tapesim_rewind(tapesim *t);
/* Moves over n file marks (backwards when negative); TS_OK or TS_EOD. */
int tapesim_space_marks(tapesim *t, long n);
void tapesim_space_end(tapesim *t);
/* Appends one line, fmt formatted, to the log file path (nothing when path
   is NULL or empty). */
void tapesim_vlog(const char *path, const char *fmt, va_list ap);

#ifdef __cplusplus
}
#endif
#endif
