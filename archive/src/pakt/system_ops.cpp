// pakt's bindings of the tape and VWIN32 seams to the system: the Win32 tape
// calls on a descriptor the library opened, and DeviceIoControl on the
// Windows 95 device "\\.\vwin32".
#include <fcntl.h>
#include <unistd.h>
#include <zeb/fd.h>
#include <zeb/win32.h>
#include "tape.h"

extern "C" {
WINBASEAPI DWORD WINAPI GetTapeParameters(HANDLE, DWORD, LPDWORD, LPVOID);
WINBASEAPI DWORD WINAPI SetTapeParameters(HANDLE, DWORD, LPVOID);
WINBASEAPI DWORD WINAPI PrepareTape(HANDLE, DWORD, BOOL);
WINBASEAPI DWORD WINAPI EraseTape(HANDLE, DWORD, BOOL);
WINBASEAPI DWORD WINAPI SetTapePosition(HANDLE, DWORD, DWORD, DWORD, DWORD, BOOL);
WINBASEAPI DWORD WINAPI WriteTapemark(HANDLE, DWORD, DWORD, BOOL);
WINBASEAPI BOOL WINAPI DeviceIoControl(HANDLE, DWORD, LPVOID, DWORD, LPVOID, DWORD, LPDWORD, LPOVERLAPPED);
}

namespace {
// A device is the descriptor plus one, so that descriptor 0 is no NULL.
int fd_of(void *dev) { return (int)(long)dev - 1; }
// Turns a device back into the Win32 handle behind its descriptor. NULL becomes descriptor -1 and
// fails the range test, so the tape calls below get a null handle rather than an entry from
// outside m_fdtab.
HANDLE handle_of(void *dev) {
  int fd = fd_of(dev);
  return fd >= 0 && fd < m_fdcount ? m_fdtab[fd] : nullptr;
}

// Descriptor 3, say, travels as 4, and fd_of takes the one off again. On failure errno is left as
// open set it.
void *t_open(const char *name) {
  int fd = open(name, O_RDWR);
  return fd < 0 ? nullptr : (void *)(long)(fd + 1);
}
unsigned long t_get(void *d, unsigned long op, unsigned long *size, void *info) {
  return GetTapeParameters(handle_of(d), op, size, info);
}
unsigned long t_set(void *d, unsigned long op, void *info) { return SetTapeParameters(handle_of(d), op, info); }
unsigned long t_prepare(void *d, unsigned long op, int imm) { return PrepareTape(handle_of(d), op, imm); }
unsigned long t_erase(void *d, unsigned long type, int imm) { return EraseTape(handle_of(d), type, imm); }
unsigned long t_position(void *d, unsigned long m, unsigned long part, unsigned long lo, unsigned long hi, int imm) {
  return SetTapePosition(handle_of(d), m, part, lo, hi, imm);
}
unsigned long t_mark(void *d, unsigned long type, unsigned long count, int imm) {
  return WriteTapemark(handle_of(d), type, count, imm);
}
// The count is stored on failure too, and g starts at 0, so the caller never sees an unset value.
int t_read(void *d, void *buf, unsigned long n, unsigned long *got) {
  DWORD g = 0;
  BOOL ok = ReadFile(handle_of(d), buf, n, &g, nullptr);
  *got = g;
  return ok;
}
// Goes through the descriptor, not the handle, so a failure shows in errno, while t_read leaves a
// Win32 error code.
int t_write(void *d, const void *buf, unsigned n) { return write(fd_of(d), buf, n); }
int t_close(void *d) { return close(fd_of(d)); }
bool t_valid(void *d) {
  HANDLE h = handle_of(d);
  return h && h != INVALID_HANDLE_VALUE;
}

// Filled by position, so the order must follow nt_tape_ops. t_prepare and t_erase have the same
// signature, and swapping them would still compile.
const nt_tape_ops system_tape = {t_open, t_get, t_set, t_prepare, t_erase, t_position, t_mark,
                                 t_read, t_write, t_close, t_valid};

HANDLE vdev = INVALID_HANDLE_VALUE;
bool v_open() {
  vdev = CreateFileA("\\\\.\\vwin32", 0, 0, nullptr, 0, 0x04000000UL /* delete on close */, nullptr);
  return vdev != INVALID_HANDLE_VALUE;
}
// Resetting vdev makes a second close harmless.
void v_close() {
  if (vdev != INVALID_HANDLE_VALUE) CloseHandle(vdev);
  vdev = INVALID_HANDLE_VALUE;
}
// One block serves as input and output: the registers that come back overwrite those passed in.
bool v_ioctl(unsigned long code, vwin32_regs *r) {
  DWORD got = 0;
  return DeviceIoControl(vdev, code, r, sizeof *r, r, sizeof *r, &got, nullptr) != 0;
}
const vwin32_ops system_vwin32 = {v_open, v_close, v_ioctl};
}  // namespace

// The tables are const but the pointers are not, so another table can be put in at run time.
const nt_tape_ops *nt_ops = &system_tape;
const vwin32_ops *vwin32 = &system_vwin32;
