// The Windows NT tape back end: the Win32 tape calls on "//./tapeN",
// reached through nt_ops.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zeb/fd.h>
#include <zeb/win32.h>
#include "pakt.h"
#include "tape.h"

namespace {
// Drives a tape unit through the nt_ops call table. nt_tape_open turns a device name into a
// handle, reads the drive and media parameters into it, and nt_request then carries out each
// operation on that handle, up to the close that frees it. Reads and writes first match the
// drive's block size to the transfer length, then go through a shared aligned buffer when the
// caller's memory straddles a 64 KB boundary.
constexpr unsigned long kGetMedia = 0, kGetDrive = 1, kSetMedia = 0;
constexpr unsigned long kNotReady = 21, kFileMark = 1101, kSetMark = 1103, kNoData = 1104;
constexpr DWORD kNotReadyWait = 5000;
constexpr int kNotReadyTries = 24;
constexpr unsigned kBounceSize = 65536;

// Shared by all handles, allocated on first need and kept; after one failed allocation no other is
// tried.
unsigned char *bounce;
bool bounce_failed;

// Records a Win32 error as errno; 1.
int fail_with(unsigned long err) {
  SetLastError(err);
  m_maperr();
  return 1;
}

// The 64 KB buffer aligned on 64 KB for transfers whose buffer crosses a
// 64 KB boundary; NULL when such a transfer can use the caller's buffer.
unsigned char *bounce_for(const void *buf, unsigned long n) {
  unsigned long a = (unsigned long)buf;
  // With n = 0x200, a buffer at 0x1FF00 ends at 0x200FF, so the high parts 1 and 2 differ and it
  // needs the bounce buffer; with n = 0x100 it ends at 0x1FFFF and does not.
  if (n == 0 || (a >> 16) == ((a + n - 1) >> 16) || n > kBounceSize) return nullptr;
  if (!bounce && !bounce_failed) {
    bounce = (unsigned char *)VirtualAlloc(nullptr, kBounceSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!bounce) bounce_failed = true;
  }
  return bounce;
}

// nt_bs_state is 0 before any size was set, 1 when media_blocksize holds the last one requested,
// and 2 when the drive has a single size, which is left alone. A failed call only warns, and the
// transfer still goes ahead.
void set_blocksize(tape_handle *h, unsigned long count) {
  if (h->nt_bs_state == 2) return;
  if (h->nt_bs_state == 0 || h->media_blocksize != count) {
    unsigned long size = count;
    if (nt_ops->set_parameters(h->ntdev, kSetMedia, &size) != 0) perror("warning: failed to set blocksize");
    h->media_blocksize = count;
    h->nt_bs_state = 1;
  }
}

// "/dev/" [n] [r] "mt" [unit]; an empty name is unit 0.
bool parse_name(const char *name, tape_handle *h, int *unit) {
  *unit = 0;
  h->flags = kTapeRewind;
  if (!*name) return true;
  if (strncmp(name, "/dev/", 5) != 0) return false;
  const char *p = name + 5;
  if (*p == 'n') {
    h->flags &= ~kTapeRewind;
    ++p;
  }
  if (*p == 'r') ++p;
  if (strncmp(p, "mt", 2) != 0) return false;
  p += 2;
  if (*p >= '0' && *p <= '9') *unit = *p++ - '0';
  return *p == 0;
}

long nt_read(tape_handle *h, void *buf, unsigned long n) {
  if (!nt_ops->valid(h->ntdev)) {
    errno = EBADF;
    return -1;
  }
  set_blocksize(h, n);
  unsigned char *b = bounce_for(buf, n);
  unsigned long got = 0;
  tape_signalled = 0;
  int ok = nt_ops->read(h->ntdev, b ? b : buf, n, &got);
  if (!ok) {
    DWORD err = GetLastError();
    if (tape_signalled) {
      tape_signalled = 0;
      errno = EINTR;
      return -1;
    }
    // A mark or the end of data before any byte reads as end of file. When bytes did arrive, the
    // error is passed over and the short count returned.
    if (got == 0 && (err == kFileMark || err == kSetMark || err == kNoData)) return 0;
    if (got == 0) {
      m_maperr();
      return -1;
    }
  }
  if (b && got) memcpy(buf, b, got);
  return (long)got;
}

long nt_write(tape_handle *h, const void *buf, unsigned long n) {
  set_blocksize(h, n);
  unsigned char *b = bounce_for(buf, n);
  if (b) memcpy(b, buf, n);
  int r = nt_ops->write(h->ntdev, b ? b : buf, n);
  // Makes the close write a file mark after the data.
  if (r >= 0) h->flags |= kTapeWritten;
  return r;
}
}  // namespace

tape_handle *nt_tape_open(const char *name) {
  tape_handle *h = (tape_handle *)calloc(1, sizeof *h);
  if (!h) {
    errno = ENOMEM;
    return nullptr;
  }
  h->nt = true;
  int unit;
  if (!parse_name(name, h, &unit)) {
    free(h);
    errno = 2;
    return nullptr;
  }
  char dev[] = "//./tape0";
  // Index 8 is the digit; parse_name yields one digit at most, so "/dev/nrmt3" opens "//./tape3"
  // without rewind on close.
  dev[8] = (char)('0' + unit);
  h->ntdev = nt_ops->open(dev);
  if (!h->ntdev) {
    free(h);
    return nullptr;
  }
  nt_drive_params drive;
  unsigned long size = sizeof drive;
  memset(&drive, 0, sizeof drive);
  unsigned long err = nt_ops->get_parameters(h->ntdev, kGetDrive, &size, &drive);
  if (err) {
    nt_ops->close(h->ntdev);
    free(h);
    fail_with(err);
    return nullptr;
  }
  if (drive.max_block == drive.min_block) h->nt_bs_state = 2;
  nt_media_params media;
  // At most 24 tries with 23 waits of 5 seconds between them, nearly two minutes.
  for (int tries = 0;; ++tries) {
    size = sizeof media;
    memset(&media, 0, sizeof media);
    err = nt_ops->get_parameters(h->ntdev, kGetMedia, &size, &media);
    if (err != kNotReady) break;
    if (tries + 1 >= kNotReadyTries) break;
    fputs("Drive not ready, waiting...\n", stderr);
    Sleep(kNotReadyWait);
  }
  if (err) {
    // Still not ready after the last try, or another error: no open.
    nt_ops->close(h->ntdev);
    free(h);
    fail_with(err);
    return nullptr;
  }
  h->media_blocksize = media.block_size;
  h->blocksize = 1;
  if (media.write_protected) h->flags |= kTapeWriteProtected;
  // The kind of file mark from the top byte of the high feature flags (its
  // 0x80 marks them as the high set).
  unsigned top = (unsigned)(drive.features_high >> 24);
  // The lowest bit wins: a top byte of 0x86 gives 1, 0x84 gives 2. With 0, mark requests succeed
  // without writing.
  h->nt_mark_type = top & 0x02 ? 1 : top & 0x04 ? 2 : top & 0x08 ? 3 : 0;
  return h;
}

long nt_request(tape_handle *h, int op, long count, void *buf) {
  unsigned long err = 0;
  switch (op) {
  case kOpRetension: err = nt_ops->prepare(h->ntdev, 2, 0); break;
  case kOpErase: err = nt_ops->erase(h->ntdev, 1, 0); break;
  case kOpRewind: err = nt_ops->set_position(h->ntdev, 0, 0, 0, 0, 0); break;
  case kOpUnload: err = nt_ops->prepare(h->ntdev, 1, 0); break;
  case kOpWriteMarks:
    if (h->nt_mark_type) err = nt_ops->write_mark(h->ntdev, (unsigned long)h->nt_mark_type, (unsigned long)count, 0);
    break;
  case kOpSpaceMarks:
    // The count is sign-extended over two 32-bit halves, so -1 becomes 0xFFFFFFFF in both and
    // spaces backwards.
    err = nt_ops->set_position(h->ntdev, 6, 0, (unsigned long)count, count < 0 ? 0xFFFFFFFFUL : 0, 0);
    break;
  case kOpSpaceEnd: err = nt_ops->set_position(h->ntdev, 4, 0, 0, 0, 0); break;
  case kOpRead: return nt_read(h, buf, (unsigned long)count);
  case kOpWrite: return nt_write(h, buf, (unsigned long)count);
  case kOpClose: {
    int r = 0;
    // The mark must go out before the rewind, while the tape still stands after the data. A
    // failure here doesn't stop the later steps, and the handle is freed regardless.
    if ((h->flags & kTapeWritten) && nt_request(h, kOpWriteMarks, 1, nullptr)) r = 1;
    if ((h->flags & kTapeRewind) && nt_request(h, kOpRewind, 0, nullptr)) r = 1;
    if (nt_ops->close(h->ntdev) != 0) r = 1;
    free(h);
    return r;
  }
  default: return 0;
  }
  return err ? fail_with(err) : 0;
}
