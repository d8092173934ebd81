// The medium layer's calls for every kind of medium: the library's own for
// ordinary names and descriptors; device slots (descriptors 20 and 21) for
// tapes and, on Windows 95, raw drives "X:"; on Windows NT a raw drive is
// the device "//./X:" opened through the library. Tapes are closed (their
// file marks written) at exit and on an interrupt.
#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <zeb/win32.h>
#include "pakt.h"
#include "tape.h"

extern "C" {
struct critical_section {
  void *debug;
  long lock_count, recursion;
  void *owner, *semaphore;
  unsigned long spin;
};
WINBASEAPI void WINAPI InitializeCriticalSection(critical_section *);
WINBASEAPI void WINAPI EnterCriticalSection(critical_section *);
WINBASEAPI void WINAPI LeaveCriticalSection(critical_section *);
}

volatile int tape_signalled;

namespace {
constexpr int kFirstSlot = 20, kSlots = 2, kTapeKind = 123;
constexpr unsigned kSector = 512;
constexpr int kBadBlockSize = 1106;

struct device_slot {
  int kind;             // 0 free, kTapeKind, or the drive letter's number (a = 1)
  unsigned long pos;    // raw drives: the byte position
  unsigned sector;
  tape_handle *tape;
};
device_slot slots[kSlots];
critical_section lock;      // one tape request at a time, closes included
bool tapes_seen;            // the handlers are installed
m_sighandler old_interrupt;
bool closing;
bool nt_raw[kFirstSlot];    // descriptors that are NT raw drives


bool win95() { return (GetVersion() & 0x80000000UL) != 0; }

device_slot *slot_of(int fd) {
  int i = fd - kFirstSlot;
  return i >= 0 && i < kSlots && slots[i].kind ? &slots[i] : nullptr;
}

int free_slot() {
  for (int i = 0; i < kSlots; ++i)
    if (!slots[i].kind) return i;
  errno = 4;
  return -1;
}

// The VWIN32 device: the logical volume locked and unlocked, sectors read
// and written through the DOS interrupts 25h and 26h.
bool vwin32_lock(int drive, bool on) {
  if (on && !vwin32->open()) {
    errno = EACCES;
    return false;
  }
  vwin32_regs r = {(unsigned long)drive, 0, on ? 0x084BUL : 0x086BUL, 0x440DUL, 0, 0, 0};
  bool ok = vwin32->ioctl(1, &r) && !(r.flags & 1);
  if (!on || !ok) vwin32->close();
  if (!ok) errno = EACCES;
  return ok;
}

bool vwin32_sectors(bool writing, int drive, void *buf, unsigned count, unsigned long first) {
  vwin32_regs r = {(unsigned long)buf, first, count, (unsigned long)(drive - 1), 0, 0, 0};
  if (!vwin32->ioctl(writing ? 3 : 2, &r)) {
    errno = 20;
    return false;
  }
  if (r.flags & 1) {
    errno = (int)(r.eax & 0xFF) + 19;
    return false;
  }
  return true;
}

void tape_interrupt(int sig);

// The ASPI report of a failed transfer; the transfer's errno stays.
void report_keeping_errno() {
  int e = errno;
  aspi_report();
  errno = e;
}

void close_tapes() {
  for (int i = 0; i < kSlots; ++i)
    if (slots[i].kind == kTapeKind) dev_close(kFirstSlot + i);
}

// Runs on the console-control thread. It waits for a request in flight,
// then finishes the tapes (their file marks) and ends the program.
void tape_interrupt(int sig) {
  if (old_interrupt == SIG_DFL) {
    EnterCriticalSection(&lock);
    if (closing) {
      LeaveCriticalSection(&lock);
      signal(SIGINT, tape_interrupt);
      return;
    }
    close_tapes();
    exit(1);
  }
  tape_signalled = 1;
  if (old_interrupt != SIG_IGN) old_interrupt(sig);
  signal(SIGINT, tape_interrupt);
}

}  // namespace

bool is_tape_name(const char *name) {
  if (strncmp(name, "/dev/", 5) != 0) return false;
  const char *p = name + 5;
  if (*p == 'n') ++p;
  if (*p == 'r') ++p;
  return strncmp(p, "mt", 2) == 0;
}

bool is_drive_name(const char *name) { return isalpha((unsigned char)name[0]) && name[1] == ':' && !name[2]; }

tape_handle *tape_open(const char *name, int) {
  bool use_nt;
  tape_handle *h = aspi_tape_open(name, &use_nt);
  if (h || !use_nt) return h;
  return nt_tape_open(name);
}

long tape_request(tape_handle *h, int op, long count, void *buf) {
  EnterCriticalSection(&lock);
  long r = h->nt ? nt_request(h, op, count, buf) : aspi_request(h, op, count, buf);
  LeaveCriticalSection(&lock);
  return r;
}

int dev_open(const char *name, int flags, int mode) {
  if (is_tape_name(name)) {
    if (!tapes_seen) {
      InitializeCriticalSection(&lock);
      tapes_seen = true;
      old_interrupt = signal(SIGINT, tape_interrupt);
      atexit(close_tapes);
    }
    int i = free_slot();
    if (i < 0) return -1;
    slots[i] = {kTapeKind, 0, 1, nullptr};
    tape_handle *h = tape_open(name, flags);
    if (!h) {
      int e = errno;
      aspi_report();
      slots[i].kind = 0;
      errno = e;
      return -1;
    }
    slots[i].tape = h;
    slots[i].sector = h->blocksize ? h->blocksize : 1;
    return kFirstSlot + i;
  }
  if (is_drive_name(name) && win95()) {
    int i = free_slot();
    if (i < 0) return -1;
    int drive = toupper((unsigned char)name[0]) - 'A' + 1;
    if (!vwin32_lock(drive, true)) return -1;
    slots[i] = {drive, 0, kSector, nullptr};
    return kFirstSlot + i;
  }
  if (is_drive_name(name)) {
    char dev[] = "//./X:";
    dev[4] = name[0];
    int fd = open(dev, flags);
    if (fd >= 0 && fd < kFirstSlot) nt_raw[fd] = true;
    return fd;
  }
  return open(name, flags, mode);
}

int dev_creat(const char *name, int mode) {
  if (is_tape_name(name) || is_drive_name(name)) return dev_open(name, O_WRONLY, mode);
  return open(name, O_WRONLY | O_CREAT | O_TRUNC, mode);
}

namespace {
// A transfer on a descriptor: the library's for ordinary ones (raw NT
// drives only in whole sectors), the tape's, or sectors of a Windows 95
// drive, where a read or write fault is the end of the medium.
int transfer(bool writing, int fd, void *buf, unsigned n) {
  device_slot *s = slot_of(fd);
  if (!s) {
    if (fd >= 0 && fd < kFirstSlot && nt_raw[fd] && n % kSector) {
      errno = kBadBlockSize;
      return -1;
    }
    return writing ? write(fd, buf, n) : read(fd, buf, n);
  }
  if (s->kind == kTapeKind) {
    long r = tape_request(s->tape, writing ? kOpWrite : kOpRead, (long)n, buf);
    if (r < 0) report_keeping_errno();
    return (int)r;
  }
  if (n % kSector || n / kSector > 0xFFFF) {
    errno = kBadBlockSize;
    return -1;
  }
  if (!vwin32_sectors(writing, s->kind, buf, n / kSector, s->pos / kSector))
    return errno == (writing ? 29 : 30) ? 0 : -1;
  s->pos += n;
  return (int)n;
}
}  // namespace

int dev_read(int fd, void *buf, unsigned n) { return transfer(false, fd, buf, n); }

int dev_write(int fd, const void *buf, unsigned n) { return transfer(true, fd, (void *)buf, n); }

int dev_close(int fd) {
  device_slot *s = slot_of(fd);
  if (!s) {
    if (fd >= 0 && fd < kFirstSlot) nt_raw[fd] = false;
    return close(fd);
  }
  int r = 0;
  if (s->kind == kTapeKind) {
    // The back end frees the handle; the slot is freed here.
    EnterCriticalSection(&lock);
    closing = true;
    r = (int)tape_request(s->tape, kOpClose, 1, nullptr);
    closing = false;
    if (r) aspi_report();
    s->tape = nullptr;
    s->kind = 0;
    LeaveCriticalSection(&lock);
    return r;
  }
  if (win95()) vwin32_lock(s->kind, false);
  s->kind = 0;
  return 0;
}

long dev_seek(int fd, long offset, int whence) {
  device_slot *s = slot_of(fd);
  if (!s) return lseek(fd, offset, whence);
  if (s->kind == kTapeKind) return -1;
  if (offset == 0 && whence == SEEK_CUR) return (long)s->pos;
  s->pos = (unsigned long)offset;
  return offset;
}
