// The stream codecs shared by pakt and unsqz: the LZW expander (which also
// recognises gzip members and hands them to the inflater) and the LZW
// compressor. Each direction holds one stream at a time in process-wide
// state; open, read or write, then close before the next open.
#ifndef ARCHIVE_CODEC_H
#define ARCHIVE_CODEC_H

// Read callback: fills buf with up to n bytes; returns the count, 0 at the
// real end of the input, or a negative value on error. A count below n is
// not an end: the codec asks again when it needs more.
typedef int (*codec_read_fn)(void *buf, int n);
// Write callback: takes n bytes; its result is not examined.
typedef int (*codec_write_fn)(const void *buf, int n);

// 1: an LZW or gzip stream is open; 0: not compressed data; -1: error.
int expand_open(codec_read_fn rd);
// Bytes delivered, 0 at the end of the stream, -1 on error.
int expand_read(void *buf, int n);
// 0, or -1 when nothing is open. keep 0 frees the tables and buffers.
int expand_close(int keep);
// NULL without an error, else a catalog message (or an already formatted text).
const char *expand_error_text(void);
// 1 when a gzip member has ended and the next read looks for another: a
// reader whose input has no more just then may end the stream.
int expand_between_members(void);

// 0 or -1. width: the largest code width, 9-16.
int compress_open(codec_write_fn wr, int width);
int compress_write(const void *buf, int n);
// The compression ratio in hundredths of a percent; 0 when nothing is open.
int compress_close(int keep);
const char *compress_error_text(void);

#endif
