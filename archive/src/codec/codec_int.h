// Shared between the LZW expander and the inflater: the expander reads the
// first three bytes of a stream and hands gzip members on.
#ifndef ARCHIVE_CODEC_INT_H
#define ARCHIVE_CODEC_INT_H
#include "codec.h"

// The expander's error code, shared with the inflater:
// 1 not open, 2 not compressed, 3 bad width, 4 no memory, 5 corrupt,
// 6 not closed, 9-14 the inflater's own.
extern int codec_experr;
// The width a refused LZW header named (for the text of error 3).
extern int codec_badwidth;

int inflate_open(codec_read_fn rd, const unsigned char *head3);
int inflate_read(void *buf, int n);
int inflate_close(int keep);
const char *inflate_error_text(void);
int inflate_between_members(void);

#endif
