// pakt's tape back ends (ASPI for Win32, the Win32 tape calls) and the seams
// through which the Win32 tape calls and the Windows 95 VWIN32 device are
// reached: bound to the system in pakt, to simulators in a test build.
#ifndef ARCHIVE_PAKT_TAPE_H
#define ARCHIVE_PAKT_TAPE_H

struct tape_handle {
  unsigned blocksize;        // fixed-mode block size (0: the first transfer sets it); 1 variable
  unsigned media_blocksize;  // NT: the media's block size as last set
  unsigned flags;            // kTapeWriteProtected, kTapeRaw, kTapeRewind, kTapeWritten
  bool nt;                   // the Win32 tape calls, else ASPI
  // ASPI
  int adapter, target, lun;
  bool fixed;
  int density;
  int speed;
  bool sense_fixup;
  unsigned char dev_type, version;
  char vendor[9], product[17], revision[5];
  // NT
  void *ntdev;
  int nt_bs_state;           // 0 not set, 1 set by pakt, 2 fixed by the drive
  int nt_mark_type;          // 0 none, 1 file marks, 2 short, 3 long
};
constexpr unsigned kTapeWriteProtected = 0x01, kTapeRaw = 0x04, kTapeRewind = 0x08, kTapeWritten = 0x80;

// Operation numbers of tape_request.
enum {
  kOpRetension = 1, kOpErase, kOpRewind, kOpUnload, kOpWriteMarks, kOpSpaceBlocks, kOpSpaceMarks,
  kOpSpaceEnd, kOpRead, kOpWrite, kOpClose, kOpModeSense, kOpBlockLimits, kOpTestReady, kOpModeSelect,
  kOpInquiry, kOpReadPosition, kOpLocate, kOpReserve, kOpRelease
};

// Set when an interrupt arrives (and is survived) while a tape is open.
extern volatile int tape_signalled;

// "/dev/" [n] [r] "mt"...: a tape; one letter and a colon: a whole drive.
bool is_tape_name(const char *name);
bool is_drive_name(const char *name);

tape_handle *tape_open(const char *name, int flags);
long tape_request(tape_handle *h, int op, long count, void *buf);
void aspi_report();

// ASPI (tape_aspi.cpp)
tape_handle *aspi_tape_open(const char *name, bool *use_nt);
long aspi_request(tape_handle *h, int op, long count, void *buf);
// NT (tape_nt.cpp)
tape_handle *nt_tape_open(const char *name);
long nt_request(tape_handle *h, int op, long count, void *buf);

// The Win32 tape calls and transfers, as the NT back end uses them.
// Results of the tape calls are Win32 error codes (0 success); open gives
// the device or NULL with errno set; read and write are as ReadFile (TRUE,
// with the count) and the run-time's write (count or -1 with errno).
struct nt_tape_ops {
  void *(*open)(const char *name);
  unsigned long (*get_parameters)(void *dev, unsigned long op, unsigned long *size, void *info);
  unsigned long (*set_parameters)(void *dev, unsigned long op, void *info);
  unsigned long (*prepare)(void *dev, unsigned long op, int immediate);
  unsigned long (*erase)(void *dev, unsigned long type, int immediate);
  unsigned long (*set_position)(void *dev, unsigned long method, unsigned long partition, unsigned long low,
                                unsigned long high, int immediate);
  unsigned long (*write_mark)(void *dev, unsigned long type, unsigned long count, int immediate);
  int (*read)(void *dev, void *buf, unsigned long n, unsigned long *got);
  int (*write)(void *dev, const void *buf, unsigned n);
  int (*close)(void *dev);
  bool (*valid)(void *dev);
};
extern const nt_tape_ops *nt_ops;

// The Win32 tape structures the NT back end reads and sets.
struct nt_drive_params {
  unsigned char ecc, compression, data_padding, report_setmarks;
  unsigned long default_block, max_block, min_block, max_partitions, features_low, features_high, eot_warning;
};
struct nt_media_params {
  long long capacity, remaining;
  unsigned long block_size, partitions;
  unsigned char write_protected;
};

// The Windows 95 VWIN32 device: DeviceIoControl with a register block.
struct vwin32_regs {
  unsigned long ebx, edx, ecx, eax, edi, esi, flags;
};
struct vwin32_ops {
  bool (*open)();
  void (*close)();
  bool (*ioctl)(unsigned long code, vwin32_regs *regs);
};
extern const vwin32_ops *vwin32;
#endif
