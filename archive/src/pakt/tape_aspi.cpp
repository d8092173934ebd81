// The ASPI for Win32 tape back end: SCSI sequential-access commands sent
// through WNASPI32.DLL, which completes them on a thread of its own and
// calls the posting routine.
#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wnaspi32/srb.h>
#include <zeb/msg.h>
#include <zeb/win32.h>
#include "pakt.h"
#include "tape.h"

namespace {
// Loaded by aspi_init and kept while users is above 0. The two function pointers below are valid
// exactly as long as this handle is, and unload clears all three together.
HMODULE library;
int users;                      // open tapes that use the library
aspi_support_fn support_info;
aspi_send_fn send_command;
HANDLE done_event;
// Static, so the outcome of the last command outlives both the tape handle and the library, and
// aspi_report can still print it. All open tapes share it: sense data must be read before the next
// aspi_exec clears it.
aspi_srb_exec srb;              // the one request in flight, with its CDB and sense
aspi_srb_getdevtype devsrb;
// Tells aspi_report which of the two request blocks above holds the latest request.
bool last_was_exec;
bool sent_any;                  // a request went out since ASPI was loaded
constexpr DWORD kNotReadyWait = 5000;
constexpr int kNotReadyTries = 24;
constexpr int kDevSequential = 1;

// Called by ASPI on its own thread when a request completes. It only wakes wait_request; the
// result is read from the request block.
extern "C" void aspi_post(void *) { SetEvent(done_event); }

// WNASPI32.DLL from the program's own directory, else the system directory;
// never the current directory or PATH, where a DLL just extracted from an
// archive could lie.
HMODULE load_aspi() {
  // The 16 spare bytes take the file name: at most 259 characters of path, then a backslash, 12
  // characters and the terminator.
  char path[MAX_PATH + 16];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  // A result of MAX_PATH or more means the path did not fit, and a cut path must not be used to
  // find the directory.
  if (n > 0 && n < MAX_PATH) {
    char *slash = nullptr;
    for (char *p = path; *p; ++p)
      if (*p == '\\' || *p == '/') slash = p;
    if (slash) {
      strcpy(slash + 1, "WNASPI32.DLL");
      HMODULE m = LoadLibraryA(path);
      if (m) return m;
    }
  }
  n = GetSystemDirectoryA(path, MAX_PATH);
  if (n > 0 && n < MAX_PATH) {
    strcpy(path + n, "\\WNASPI32.DLL");
    return LoadLibraryA(path);
  }
  return nullptr;
}

// Frees the library when no open tape uses it.
void unload() {
  // Failed opens call this too. They have not been counted in users, so the library stays if
  // another tape is open and goes otherwise.
  if (users > 0) return;
  if (library) FreeLibrary(library);
  library = nullptr;
  support_info = nullptr;
  send_command = nullptr;
}

bool aspi_init() {
  if (library) return true;
  library = load_aspi();
  if (library) {
    support_info = (aspi_support_fn)(void *)GetProcAddress(library, "GetASPI32SupportInfo");
    send_command = (aspi_send_fn)(void *)GetProcAddress(library, "SendASPI32Command");
    // The second byte of the result is the manager's status and the low byte its number of
    // adapters: 0x0102 is status 1, complete, with two adapters. The adapter count is not looked
    // at here.
    if (support_info && send_command && ((support_info() >> 8) & 0xFF) == ASPI_SS_COMP) {
      // The event is manual-reset, so each sender must reset it before sending. It is kept when
      // the library is unloaded and used again after the next load.
      if (!done_event) done_event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
      // Cleared on a fresh load only. unload leaves it alone, so that a failed open can still be
      // reported after the library has gone.
      sent_any = false;
      if (done_event) return true;
    }
    unload();
  }
  return false;
}

// Waits for the request unless it is complete already.
void wait_request(unsigned long sent, volatile unsigned char *status) {
  // The status byte decides, not the event: a wake-up while the request is still pending leads to
  // another wait. Any other return value from the send means there is nothing to wait for.
  if (sent == ASPI_SS_PENDING)
    while (*status == ASPI_SS_PENDING) WaitForSingleObject(done_event, INFINITE);
}

// The device type at an address, or -1.
int device_type(int ha, int target, int lun) {
  memset(&devsrb, 0, sizeof devsrb);
  devsrb.SRB_Cmd = ASPI_SC_GET_DEV_TYPE;
  devsrb.SRB_HaId = (unsigned char)ha;
  devsrb.SRB_Target = (unsigned char)target;
  devsrb.SRB_Lun = (unsigned char)lun;
  // From here until the next aspi_exec, srb describes an older request, and aspi_report must not
  // print it.
  last_was_exec = false;
  sent_any = true;
  ResetEvent(done_event);
  unsigned long r = send_command(&devsrb);
  wait_request(r, &devsrb.SRB_Status);
  // An address without a device ends with some other status and gives -1, which matches no device
  // type, so scan_buses passes over it.
  return devsrb.SRB_Status == ASPI_SS_COMP ? devsrb.SRB_DeviceType : -1;
}

bool data_in(unsigned char op) { return op == 0x05 || op == 0x08 || op == 0x12 || op == 0x1A; }
bool data_out(unsigned char op) { return op == 0x0A || op == 0x15; }

// Sends one command: 0 when it completed, -1 when it failed, -2 without ASPI.
int aspi_exec(tape_handle *h, const unsigned char *cdb, void *buf, unsigned long len) {
  // With no library send_command is null, so this test has to come before anything is sent.
  if (!library) return -2;
  memset(&srb, 0, sizeof srb);
  srb.SRB_Cmd = ASPI_SC_EXEC_SCSI_CMD;
  srb.SRB_HaId = (unsigned char)h->adapter;
  srb.SRB_Flags = ASPI_SRB_POSTING | (data_in(cdb[0]) ? ASPI_SRB_DIR_IN : data_out(cdb[0]) ? ASPI_SRB_DIR_OUT : 0);
  srb.SRB_Target = (unsigned char)h->target;
  srb.SRB_Lun = (unsigned char)h->lun;
  srb.SRB_BufLen = len;
  srb.SRB_BufPointer = (unsigned char *)buf;
  srb.SRB_SenseLen = ASPI_SENSE_LEN;
  // The length follows from the operation code: ten bytes for locate (0x2B) and read position
  // (0x34), six for the rest. The memcpy below reads that many bytes, so a caller's array must be
  // at least as long.
  srb.SRB_CDBLen = cdb[0] == 0x2B || cdb[0] == 0x34 ? 10 : 6;
  srb.SRB_PostProc = (void *)aspi_post;
  memcpy(srb.CDBByte, cdb, srb.SRB_CDBLen);
  // The unit number also goes into the top three bits of byte 1, as SCSI-2 has it: unit 2 adds
  // 0x40. The low bits keep what the caller put there, such as the fixed-block bit or a space
  // code.
  srb.CDBByte[1] |= (unsigned char)(h->lun << 5);
  srb.SenseArea[7] = 6;
  last_was_exec = true;
  sent_any = true;
  // The reset must come before the send. Done afterwards, it could wipe out a completion already
  // posted, and wait_request would then sleep for good.
  ResetEvent(done_event);
  unsigned long r = send_command(&srb);
  wait_request(r, &srb.SRB_Status);
  if (h->sense_fixup) {
    srb.SenseArea[10] = srb.SenseArea[12];
    srb.SenseArea[11] = srb.SenseArea[13];
  }
  return srb.SRB_Status == ASPI_SS_COMP ? 0 : -1;
}

// The mask drops the "valid" bit, so 0xF0 counts as 0x70. These two codes mark the fixed sense
// layout, in which the key, the flags and the information bytes have the places used below.
bool sense_extended() { return (srb.SenseArea[0] & 0x7F) == 0x70 || (srb.SenseArea[0] & 0x7F) == 0x71; }
bool sense_valid() { return (srb.SenseArea[0] & 0x80) != 0; }
// The information bytes, high byte first, as a signed number: what was asked for less what was
// transferred. It is negative when the block on tape is longer than the request: FF FF FE 00 is
// -512.
long sense_info() {
  return (long)((unsigned long)srb.SenseArea[3] << 24 | (unsigned long)srb.SenseArea[4] << 16 |
                (unsigned long)srb.SenseArea[5] << 8 | srb.SenseArea[6]);
}

// Builds a six-byte command with count in bytes 2 to 4: 300 becomes 00 01 2C. Only the low 24 bits
// are sent, so -1 becomes FF FF FF, which a space command takes as one back. A b4 other than zero
// replaces byte 4, for commands that keep a length or option bits there. The array has ten bytes,
// but aspi_exec copies only as many as the operation needs.
int simple(tape_handle *h, unsigned char op, unsigned char b1 = 0, unsigned long count = 0, unsigned char b4 = 0,
           void *buf = nullptr, unsigned long len = 0) {
  unsigned char cdb[10] = {op, b1, (unsigned char)(count >> 16), (unsigned char)(count >> 8), (unsigned char)count};
  if (b4) cdb[4] = b4;
  return aspi_exec(h, cdb, buf, len);
}

// Sends a four-byte header and one eight-byte block descriptor. Byte 2 holds the buffered mode
// (0x10, left out for a raw tape) and the speed, byte 3 the descriptor's length, byte 4 the
// density. A block length of 0 asks for variable blocks; 1024 goes out as 00 04 00. Density and
// speed from the name reach the drive only through this command.
int mode_select(tape_handle *h, unsigned long blocklen) {
  unsigned char p[12] = {0};
  p[2] = (unsigned char)(((h->flags & kTapeRaw) ? 0 : 0x10) | h->speed);
  p[3] = 8;
  p[4] = (unsigned char)h->density;
  p[9] = (unsigned char)(blocklen >> 16);
  p[10] = (unsigned char)(blocklen >> 8);
  p[11] = (unsigned char)blocklen;
  unsigned char cdb[6] = {0x15, 0, 0, 0, sizeof p, 0};
  return aspi_exec(h, cdb, p, sizeof p);
}

// "/dev/" [n] [r] "mt" [h d] [t d] [l d] [unit] [s...] [b [size]] [d density]
bool parse_name(const char *name, tape_handle *h, int *unit) {
  const char *p = name;
  if (strncmp(p, "/dev/", 5) != 0) return false;
  p += 5;
  h->flags = kTapeRewind;
  if (*p == 'n') {
    h->flags &= ~kTapeRewind;
    ++p;
  }
  if (*p == 'r') {
    h->flags |= kTapeRaw;
    ++p;
  }
  if (strncmp(p, "mt", 2) != 0) return false;
  p += 2;
  // The address parts are optional, but their order is fixed: after "l0", a "t4" is left over and
  // the whole name is refused.
  int *addr[3] = {&h->adapter, &h->target, &h->lun};
  const char letters[] = "htl";
  for (int i = 0; i < 3; ++i) {
    if (*p != letters[i]) continue;
    ++p;
    if (*p < '0' || *p > '7') return false;
    *addr[i] = *p++ - '0';
  }
  // The unit is one digit: "mt12" leaves the 2 unread and fails at the final test.
  if (isdigit((unsigned char)*p)) *unit = *p++ - '0';
  while (*p == 's') {
    ++h->speed;
    ++p;
  }
  if (*p == 'b') {
    ++p;
    unsigned long b = 0;
    // A bare "b" means 1024 bytes, while an explicit "b0" is refused below.
    if (!isdigit((unsigned char)*p)) b = 1024;
    while (isdigit((unsigned char)*p)) {
      b = b * 10 + (unsigned)(*p++ - '0');
      // The block length has 24 bits in the mode select data. Testing after each digit also keeps
      // b from overflowing, however many digits follow.
      if (b > 0xFFFFFF) return false;
    }
    if (b == 0) return false;
    h->blocksize = (unsigned)b;
    h->fixed = true;
  }
  if (*p == 'd') {
    ++p;
    if (strncmp(p, "qic", 3) == 0 || strncmp(p, "QIC", 3) == 0) p += 3;
    if (*p == '-') ++p;
    if (*p == '#') {
      ++p;
      // strtoul would also take leading blanks or a sign; this test lets neither through.
      if (!isxdigit((unsigned char)*p)) return false;
      char *end;
      unsigned long v = strtoul(p, &end, 16);
      if (v > 0xFF) return false;
      h->density = (int)v;
      p = end;
    } else {
      static const struct {
        const char *name;
        int code;
      } qic[] = {{"11", 0x84}, {"24", 0x05}, {"120", 0x0F}, {"150", 0x10}, {"525", 0x11}, {"1350", 0x12}, {"1000", 0x15}};
      bool found = false;
      for (auto &q : qic) {
        size_t n = strlen(q.name);
        // The digit test makes the number match as a whole, so "1100" is not taken for "11".
        if (strncmp(p, q.name, n) == 0 && !isdigit((unsigned char)p[n])) {
          h->density = q.code;
          p += n;
          found = true;
          break;
        }
      }
      if (!found) return false;
    }
  }
  // Anything left over makes the name invalid, so a misspelt option is not ignored.
  return *p == 0;
}

// The missing parts of the address from the unit-th sequential-access
// device on the buses.
bool scan_buses(tape_handle *h, int unit) {
  if (h->adapter >= 0 && h->target >= 0 && h->lun >= 0) return true;
  int seen = 0;
  for (int a = 0; a < 8; ++a) {
    if (h->adapter >= 0 && a != h->adapter) continue;
    for (int t = 0; t < 8; ++t) {
      if (h->target >= 0 && t != h->target) continue;
      for (int l = 0; l < 8; ++l) {
        if (h->lun >= 0 && l != h->lun) continue;
        if (device_type(a, t, l) != kDevSequential) continue;
        if (seen++ == unit) {
          h->adapter = a;
          h->target = t;
          h->lun = l;
          return true;
        }
      }
    }
  }
  return false;
}

void copy_text(char *dst, const unsigned char *src, int n) {
  memcpy(dst, src, n);
  dst[n] = 0;
  // Inquiry text is padded with blanks at its end. Working backwards up to the first other byte
  // keeps blanks inside a name.
  for (int i = n - 1; i >= 0 && (dst[i] == ' ' || dst[i] == 0); --i) dst[i] = 0;
  // The cast keeps bytes from 0x80 up from counting as negative where char is signed, which would
  // turn them into question marks as well.
  for (int i = 0; dst[i]; ++i)
    if ((unsigned char)dst[i] < 0x20) dst[i] = '?';
  if (!dst[0]) strcpy(dst, "Unknown");
}

// Identifies the drive and settles its block mode. A failed inquiry only leaves the texts empty;
// the open fails just when a block size given in the name is refused.
bool configure(tape_handle *h) {
  unsigned char inq[255];
  memset(inq, 0, sizeof inq);
  unsigned char cdb[6] = {0x12, 0, 0, 0, 36, 0};
  if (aspi_exec(h, cdb, inq, 36) == 0) {
    h->dev_type = inq[0] & 0x1F;
    h->version = inq[2] & 3;
    copy_text(h->vendor, inq + 8, 8);
    copy_text(h->product, inq + 16, 16);
    copy_text(h->revision, inq + 32, 4);
    if (strncmp((const char *)inq + 8, "WANGTEK", 7) == 0) h->sense_fixup = true;
  } else {
    h->dev_type = h->version = 0;
    h->vendor[0] = h->product[0] = h->revision[0] = 0;
  }
  // The size from the name is put aside because the choice below overwrites both fields.
  bool named = h->fixed;
  unsigned named_size = h->blocksize;
  unsigned char lim[6] = {0};
  unsigned char bl[6] = {0x05, 0, 0, 0, 0, 0};
  bool limits = aspi_exec(h, bl, lim, sizeof lim) == 0;
  // Both limits come high byte first, the longest block in bytes 1 to 3 and the shortest in bytes
  // 4 and 5. 00 02 00 and 02 00 both give 512: the drive knows one size only, and that size is
  // used.
  unsigned long maxlen = (unsigned long)lim[1] << 16 | (unsigned long)lim[2] << 8 | lim[3];
  unsigned long minlen = (unsigned long)lim[4] << 8 | lim[5];
  if (limits && maxlen == minlen && maxlen) {
    h->fixed = true;
    // The choices run from a drive with a single size, through variable blocks, to fixed blocks of
    // a size not yet known. There blocksize 0 leaves the size to the first transfer in
    // aspi_request. If nothing is accepted, variable blocks are assumed.
    h->blocksize = (unsigned)maxlen;
  } else if (mode_select(h, 0) == 0) {
    h->fixed = false;
    h->blocksize = 1;
  } else if (limits && mode_select(h, minlen) == 0) {
    h->fixed = true;
    h->blocksize = 0;
  } else {
    h->fixed = false;
    h->blocksize = 1;
  }
  if (named) {
    h->fixed = true;
    h->blocksize = named_size;
    if (mode_select(h, named_size) != 0) {
      errno = 23;
      return false;
    }
  }
  return true;
}
}  // namespace

tape_handle *aspi_tape_open(const char *name, bool *use_nt) {
  *use_nt = false;
  if (!aspi_init()) {
    // The high bit of GetVersion is set on Windows 95 and its successors, which have no Win32 tape
    // calls to fall back on. Only on NT is the caller told to try them.
    bool win95 = (GetVersion() & 0x80000000UL) != 0;
    fprintf(stderr, "%s: unable to initialize ASPI manager", m_progname);
    fputs(win95 ? "\n" : ", using NT tape support\n", stderr);
    if (!win95) *use_nt = true;
    errno = 2;
    return nullptr;
  }
  tape_handle *h = (tape_handle *)calloc(1, sizeof *h);
  if (!h) {
    unload();
    errno = ENOMEM;
    return nullptr;
  }
  // -1 marks a part as not given. Zero, which calloc left, would be a real address and would stop
  // scan_buses from searching.
  h->adapter = h->target = h->lun = -1;
  int unit = 0;
  if (!parse_name(name, h, &unit) || !scan_buses(h, unit)) {
    free(h);
    unload();
    errno = 2;
    return nullptr;
  }
  // Up to 24 attempts with five seconds between them, so 23 pauses or 115 seconds for a drive that
  // never gets ready, besides the time the commands take.
  for (int tries = 0;; ++tries) {
    unsigned char cdb[6] = {0x00, 0, 0, 0, 0, 0};
    if (aspi_exec(h, cdb, nullptr, 0) == 0) break;
    // A drive that refuses the command itself is there and ready.
    if (sense_extended() && (srb.SenseArea[2] & 0x0F) == 5) break;
    if (tries + 1 >= kNotReadyTries) {
      free(h);
      unload();
      errno = 23;
      return nullptr;
    }
    fprintf(stderr, "%s: drive not ready, waiting...\n", m_progname);
    Sleep(kNotReadyWait);
  }
  if (!configure(h)) {
    free(h);
    unload();
    return nullptr;
  }
  // Counted only once the open has succeeded; kOpClose takes it back. Every failure above must
  // therefore free the handle and call unload itself.
  ++users;
  return h;
}

// Two kinds of result: reads and writes return the bytes transferred, or -1 with errno set, and
// the other operations return 0 for success and 1 for failure. An operation number not handled
// here also returns 0.
long aspi_request(tape_handle *h, int op, long count, void *buf) {
  unsigned long n = (unsigned long)count;
  switch (op) {
  // Retension and unload are the same command; the 3 in byte 4 sets the load and retension bits,
  // and 0 unloads.
  case kOpRetension: return simple(h, 0x1B, 0, 0, 3) ? 1 : 0;
  case kOpErase: return simple(h, 0x19, 1) ? 1 : 0;
  case kOpRewind: return simple(h, 0x01) ? 1 : 0;
  case kOpUnload: return simple(h, 0x1B) ? 1 : 0;
  case kOpWriteMarks: return simple(h, 0x10, 0, n) ? 1 : 0;
  // Byte 1 says what to space over: 0 blocks, 1 file marks, 3 to the end of the recorded data. A
  // negative count moves back.
  case kOpSpaceBlocks: return simple(h, 0x11, 0, n) ? 1 : 0;
  case kOpSpaceMarks: return simple(h, 0x11, 1, n) ? 1 : 0;
  case kOpSpaceEnd: return simple(h, 0x11, 3) ? 1 : 0;
  // The length has a single byte in the command, so count must not exceed 255.
  case kOpModeSense: return simple(h, 0x1A, 0, 0, (unsigned char)n, buf, n) ? 1 : 0;
  case kOpBlockLimits: return simple(h, 0x05, 0, 0, 0, buf, 6) ? 1 : 0;
  case kOpTestReady: return simple(h, 0x00) ? 1 : 0;
  case kOpModeSelect: return simple(h, 0x15, 0, 0, (unsigned char)n, buf, n) ? 1 : 0;
  case kOpInquiry: return simple(h, 0x12, 0, 0, 36, buf, 36) ? 1 : 0;
  case kOpReadPosition: {
    unsigned char cdb[10] = {0x34};
    // The drive returns 20 bytes whatever count says, so buf must have room for them.
    return aspi_exec(h, cdb, buf, 20) ? 1 : 0;
  }
  case kOpLocate: {
    // The block address fills bytes 3 to 6, high byte first: 70000 is 00 01 11 70.
    unsigned char cdb[10] = {0x2B, 0, 0, (unsigned char)(n >> 24), (unsigned char)(n >> 16), (unsigned char)(n >> 8),
                             (unsigned char)n};
    return aspi_exec(h, cdb, nullptr, 0) ? 1 : 0;
  }
  case kOpReserve: return simple(h, 0x16) ? 1 : 0;
  case kOpRelease: return simple(h, 0x17) ? 1 : 0;
  case kOpClose: {
    int r = 0;
    // A written tape is closed with two file marks. They must go out before the rewind, or they
    // would land at the start of the tape.
    if ((h->flags & kTapeWritten) && simple(h, 0x10, 0, 2)) r = 1;
    if ((h->flags & kTapeRewind) && simple(h, 0x01)) r = 1;
    // The handle is freed even if the marks or the rewind failed, so it must not be used after a
    // close whatever the result.
    free(h);
    --users;
    unload();
    return r;
  }
  case kOpRead:
  case kOpWrite: break;
  default: return 0;
  }

  bool writing = op == kOpWrite;
  if (h->fixed && h->blocksize == 0) {
    // The first transfer of a fixed-block drive sets its block size.
    h->blocksize = (unsigned)n;
    // A zero length is refused because unit below would be 0 and the remainder would divide by it.
    if (n == 0 || mode_select(h, n) != 0) {
      errno = 23;
      return -1;
    }
  }
  // The drive counts blocks in fixed mode and bytes in variable mode. 10240 bytes are 20 blocks of
  // 512, or one block of 10240 bytes. In fixed mode a length such as 1000 is refused, since it is
  // no whole number of blocks.
  unsigned long unit = h->fixed ? h->blocksize : 1;
  if (h->fixed && n % unit != 0) {
    errno = 1106;
    return -1;
  }
  unsigned long blocks = n / unit;
  if (blocks > 0xFFFFFF) {
    errno = 1106;
    return -1;
  }
  // Set before the command, so that a write that fails partway still gets its file marks at close.
  if (writing) h->flags |= kTapeWritten;
  unsigned char cdb[6] = {(unsigned char)(writing ? 0x0A : 0x08), (unsigned char)(h->fixed ? 1 : 0),
                          (unsigned char)(blocks >> 16), (unsigned char)(blocks >> 8), (unsigned char)blocks, 0};
  if (aspi_exec(h, cdb, buf, n) == 0) return (long)n;
  // Only a command that ended in error with sense data can be a file mark, an odd block length or
  // the end of the tape. Any other failure is final.
  if (!sense_extended() || srb.SRB_Status != ASPI_SS_ERR) {
    errno = 23;
    return -1;
  }
  // Despite its name this is the whole byte: 0x80 is a file mark, 0x40 the end of the medium, 0x20
  // a block of another length, and the low four bits are the sense key.
  unsigned char key = srb.SenseArea[2];
  long residue = sense_info();
  // Turns the residue, counted in units, into bytes done: 20 blocks of 512 with 5 left over give
  // 15 * 512 = 7680. The result is held between 0 and n, as the residue comes from the drive.
  auto transferred = [&](long res) -> long {
    long done = ((long)blocks - res) * (long)unit;
    if (done < 0) done = 0;
    if (done > (long)n) done = (long)n;
    return done;
  };
  // Neither case is an error for a read. A file mark met at once leaves the full count as residue
  // and so gives 0, the end of the file.
  if (!writing && (key & 0xA0)) {
    if (!sense_valid()) {
      // A file mark without "valid" says nothing of a count: the end.
      return (key & 0x80) ? 0 : (long)n;
    }
    if (key & 0x20) {
      // With variable blocks, a request for 10240 and a residue of 6144 mean a block of 4096, and
      // 4096 is returned. A request for 512 with residue -512 means a block of 1024: the buffer is
      // full and the rest of the block is lost.
      long held = (long)n - residue;
      fprintf(stderr, "%s: warning: attempted to read block of %ld bytes, but got block of %ld\n", m_progname,
              (long)n, held);
      if (residue < 0) {
        fprintf(stderr, "%s: warning: the rest of the block will be discarded\n", m_progname);
        return (long)n;
      }
    }
    return transferred(residue);
  }
  // The end of the tape gives the count written, which may be short, and not an error. Without a
  // valid residue the whole request counts as written.
  if (writing && (key & 0x40)) return sense_valid() ? transferred(residue) : (long)n;
  errno = 23;
  return -1;
}

// The last failure, also when a failed open has let the library go.
void aspi_report() {
  if (!sent_any) return;
  const char *p = m_progname;
  // Returns here because srb does not belong to the request that was sent last.
  if (!last_was_exec) {
    fprintf(stderr, "%s: ASPI \"%s\" operation failed\n", p, "Get Device Type");
    return;
  }
  unsigned st = srb.SRB_Status;
  if (st == ASPI_SS_PENDING || st == ASPI_SS_COMP) return;
  switch (st) {
  case 4: break;
  case 2: fprintf(stderr, "%s: SCSI command aborted by request\n", p); break;
  case 3: fprintf(stderr, "%s: SCSI command abort request failed\n", p); break;
  case 0x80: fprintf(stderr, "%s: invalid SCSI command\n", p); break;
  case 0x81: fprintf(stderr, "%s: invalid host adapter specifed\n", p); break;
  case 0x82: fprintf(stderr, "%s: requested SCSI device not installed\n", p); break;
  case 0xE0: fprintf(stderr, "%s: invalid parameter set in SRB\n", p); break;
  case 0xE4: fprintf(stderr, "%s: ASPI initialization failed\n", p); break;
  case 0xE5: fprintf(stderr, "%s: no ASPI resources currently available\n", p); break;
  case 0xE6: fprintf(stderr, "%s: buffer too big for ASPI to handle\n", p); break;
  default: fprintf(stderr, "%s: unknown ASPI error: 0x%x\n", p, st); break;
  }
  // These statuses come from ASPI itself, so there is no sense data to explain, and the fields of
  // the request are printed instead. An abort, an invalid command or a device error goes on to
  // name the SCSI command.
  if (st != 2 && st != 3 && st != 4 && st != 0x80) {
    fprintf(stderr, "%s: CMD: %x, STATUS: %x, HOST: %d, FLAGS: %d\n", p, srb.SRB_Cmd, st, srb.SRB_HaId, srb.SRB_Flags);
    return;
  }
  static const struct {
    unsigned char op;
    const char *name;
  } ops[] = {{0x40, "change definition"}, {0x39, "compare"}, {0x18, "copy"}, {0x3A, "copy and verify"},
             {0x19, "erase"}, {0x12, "inquiry"}, {0x1B, "load/unload"}, {0x2B, "locate"}, {0x4C, "log select"},
             {0x15, "mode select (6)"}, {0x55, "mode select (10)"}, {0x1A, "mode sense (6)"},
             {0x5A, "mode sense (10)"}, {0x1E, "prevent/allow media removal"}, {0x08, "read"},
             {0x05, "read block limits"}, {0x3C, "read buffer"}, {0x34, "read position"},
             {0x1C, "receive diagnostic results"}, {0x14, "recover buffered data"}, {0x17, "release unit"},
             {0x03, "request sense"}, {0x16, "reserve unit"}, {0x01, "rewind"}, {0x1D, "send diagnostic"},
             {0x11, "space"}, {0x00, "test unit ready"}, {0x13, "verify"}, {0x0A, "write"}, {0x3B, "write buffer"},
             {0x10, "write filemarks"}};
  static const char *const keys[16] = {"error", "a recoverable error occurred", "unit not ready",
                                       "a non_recoverable media error occurred - check media",
                                       "a non_recoverable hardware error occurred - check unit", "illegal request",
                                       "unit needs attention", "protection violation",
                                       "blank block (or wrong format) error occurred", "vendor unique",
                                       "copy aborted", "aborted command", "search data found", "volume overflow",
                                       "search data failed", "0x0f"};
  static const struct {
    unsigned char asc, ascq;
    const char *text;
  } ascs[] = {{0x00, 0x01, "filemark detected"}, {0x00, 0x03, "setmark detected"}, {0x00, 0x05, "end-of-data detected"},
              {0x00, 0x04, "beginning of media"}, {0x00, 0x02, "end of media"}, {0x3A, 0x00, "media not present"},
              {0x29, 0x00, "bus reset"}, {0x30, 0x03, "cleaning cartridge installed"},
              {0x53, 0x01, "unload media failure"}, {0x27, 0x00, "media is write protected"},
              {0x5A, 0x01, "media removed by operator"}, {0x5A, 0x03, "operator selected write permit"},
              {0x5A, 0x02, "operator selected write protect"}, {0x28, 0x00, "media may have changed"}};
  unsigned char op = srb.CDBByte[0];
  fprintf(stderr, "%s: SCSI cmd %x", p, op);
  for (auto &o : ops)
    if (o.op == op) {
      fprintf(stderr, " (%s)", o.name);
      break;
    }
  const unsigned char *s = srb.SenseArea;
  switch (srb.SRB_TargStat) {
  case 2:
    // Shows the sense code, the flag and key byte, and the two additional codes, then the key in
    // words. The mask keeps the index within the 16 entries. Bytes f0 80 0 1 print as "error"
    // followed by "filemark detected".
    fprintf(stderr, ", error (%x %x %x %x): %s", s[0], s[2], s[12], s[13], keys[s[2] & 0x0F]);
    for (auto &a : ascs)
      if (a.asc == s[12] && a.ascq == s[13]) {
        fprintf(stderr, ", %s", a.text);
        break;
      }
    break;
  case 8: fputs("unit busy", stderr); break;
  case 12: fputs("unit already reserved", stderr); break;
  }
  fputc('\n', stderr);
}
