// A stand-in for ASPI for Win32 (WNASPI32.DLL) for the tests: host adapters
// with SCSI devices at chosen addresses, sequential-access devices backed by
// tape images, the commands a tape archiver sends, sense data as a drive
// gives it, completion on a thread of its own (or at once), and a log of
// every request.
//
// The configuration file named by WNASPI32_CONFIG has one setting a line:
//   adapters N                  host adapters (default 1)
//   support 0xNNNN              the answer of GetASPI32SupportInfo
//   post thread | now           completion on a worker thread (default) or
//                               before SendASPI32Command returns
//   log PATH                    the request log
//   device HA T L TYPE [settings]   a device; TYPE 1 is a tape, whose
//                               settings are those of tapesim_parse, plus:
//       gdevfail=1              get-device-type fails at this address
//       residue=N               the first read error reports residue N
//       shortsense=1            sense data of 3 bytes only
//   fail OP status=S [targ=T] [key=K] [asc=A] [ascq=Q] [count=N]
//                               the next N (default 1) commands OP (hex)
//                               end with that status and sense
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tapesim/tapesim.h>
#include <wnaspi32/srb.h>

namespace {
// Answers the two ASPI entry points from a table of devices that the first call fills from the
// configuration. Device-type requests are answered on the calling thread. Execute requests go to
// complete(), either directly or through a ring of block pointers drained by one worker thread.
// complete() runs execute() on a private copy of the block under the lock, logs it, then copies
// the outcome back with the status last. execute() maps each SCSI command to tapesim calls and
// turns their results into sense data through set_sense().
struct Device {
  int ha, target, lun, type;
  bool gdevfail, shortsense;
  // Set by a residue setting and cleared by the first failing read, so the configured residue is
  // reported once.
  bool hostile_residue;
  long residue;
  tapesim *tape;
  bool fixed;              // the mode set by MODE SELECT
  // Bytes per block in fixed mode, where transfer lengths count blocks; 0 in variable mode, where
  // they count bytes.
  unsigned long blocksize;
};

Device devices[16];
int ndevices;
// A scripted outcome for one opcode. While count is above zero a matching command ends with these
// values and never reaches the tape.
struct Failure {
  int op, status, targ, key, asc, ascq, count;
};
Failure failures[16];
int nfailures;
int adapters = 1;
unsigned long support = 0;
bool post_now;
char logpath[MAX_PATH];
bool loaded;
CRITICAL_SECTION lock;
HANDLE queue_event, worker;
void *queue[64];
// Both counters only grow and are reduced modulo 64 on use; equal counters mean an empty queue.
// The slots hold the callers' own blocks, so a block has to stay alive until its request is
// completed.
int qhead, qtail;

void log_line(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  tapesim_vlog(logpath, fmt, ap);
  va_end(ap);
}

void load() {
  if (loaded) return;
  loaded = true;
  // The worker thread runs in this DLL: it stays mapped until the end of
  // the process, whatever FreeLibrary the caller does.
  HMODULE self;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN, (LPCSTR)(void *)load,
                     &self);
  // Done before the configuration is looked for, because requests enter the lock even when there
  // is no configuration file.
  InitializeCriticalSection(&lock);
  const char *cfg = getenv("WNASPI32_CONFIG");
  FILE *f = cfg ? fopen(cfg, "r") : nullptr;
  if (!f) return;
  char line[1024];
  while (fgets(line, sizeof line, f)) {
    line[strcspn(line, "\r\n")] = 0;
    char word[32] = "";
    int used = 0;
    if (sscanf(line, "%31s %n", word, &used) < 1 || word[0] == '#') continue;
    const char *rest = line + used;
    if (!strcmp(word, "adapters")) adapters = atoi(rest);
    else if (!strcmp(word, "support")) support = strtoul(rest, nullptr, 0);
    else if (!strcmp(word, "post")) post_now = strncmp(rest, "now", 3) == 0;
    else if (!strcmp(word, "log")) snprintf(logpath, sizeof logpath, "%s", rest);
    else if (!strcmp(word, "fail") && nfailures < 16) {
      Failure &f = failures[nfailures];
      // The opcode is always hexadecimal; the other values are read in base 0 and need 0x for hex.
      // "fail 08 key=3 asc=0x11 count=2" gives opcode 8, the default status 4, key 3, asc 17 and
      // two failures.
      f = Failure{(int)strtol(rest, nullptr, 16), 4, 0, 0, 0, 0, 1};
      const char *kv[] = {"status=", "targ=", "key=", "asc=", "ascq=", "count="};
      int *dst[] = {&f.status, &f.targ, &f.key, &f.asc, &f.ascq, &f.count};
      for (int i = 0; i < 6; ++i) {
        const char *p = strstr(rest, kv[i]);
        if (p) *dst[i] = (int)strtol(p + strlen(kv[i]), nullptr, 0);
      }
      ++nfailures;
    }
    else if (!strcmp(word, "device") && ndevices < 16) {
      // The slot is filled in place but joins the table only at ++ndevices. A line given up with
      // continue leaves the slot to the next device.
      Device &d = devices[ndevices];
      memset(&d, 0, sizeof d);
      int n = 0;
      if (sscanf(rest, "%d %d %d %d %n", &d.ha, &d.target, &d.lun, &d.type, &n) < 4) continue;
      char settings[900] = "", *o = settings;
      // Our own keys out, the rest for the tape image.
      for (const char *p = rest + n; *p;) {
        while (*p == ' ') ++p;
        const char *e = p;
        while (*e && *e != ' ') ++e;
        char item[300];
        snprintf(item, sizeof item, "%.*s", (int)(e - p), p);
        if (!strncmp(item, "gdevfail=", 9)) d.gdevfail = atoi(item + 9) != 0;
        else if (!strncmp(item, "shortsense=", 11)) d.shortsense = atoi(item + 11) != 0;
        else if (!strncmp(item, "residue=", 8)) {
          d.hostile_residue = true;
          d.residue = strtol(item + 8, nullptr, 0);
        } else if (*item) o += sprintf(o, "%s ", item);
        p = e;
      }
      // Other device types get no tape: they answer the device-type request, but execute requests
      // to them end with ASPI_SS_NO_DEVICE.
      if (d.type == 1) {
        tapesim_config c;
        if (tapesim_parse(&c, settings) != 0) continue;
        d.tape = tapesim_open(&c);
        if (!d.tape) continue;
        d.blocksize = 0;
        // Equal, nonzero limits mean a drive that knows fixed blocks only, so min=512 max=512
        // starts in fixed mode with 512-byte blocks.
        d.fixed = c.min_block && c.min_block == c.max_block;
        if (d.fixed) d.blocksize = c.min_block;
      }
      ++ndevices;
    }
  }
  fclose(f);
}

Device *find(int ha, int t, int l) {
  for (int i = 0; i < ndevices; ++i)
    if (devices[i].ha == ha && devices[i].target == t && devices[i].lun == l) return &devices[i];
  return nullptr;
}

// Builds fixed-format sense and also marks the request as failed with a check condition, so
// callers only have to leave their case. The key argument may carry the flag bits above the
// four-bit key: 0x80 file mark, 0x40 end of medium, 0x20 wrong length.
void set_sense(aspi_srb_exec *s, Device *d, unsigned char key, unsigned char asc, unsigned char ascq,
               bool valid, long info) {
  unsigned char *sense = s->SenseArea;
  memset(sense, 0, ASPI_SENSE_LEN);
  sense[0] = (unsigned char)(0x70 | (valid ? 0x80 : 0));
  sense[2] = key;
  // The information field is big-endian, and negative values go in as two's complement: -512
  // becomes FF FF FE 00.
  sense[3] = (unsigned char)((unsigned long)info >> 24);
  sense[4] = (unsigned char)((unsigned long)info >> 16);
  sense[5] = (unsigned char)((unsigned long)info >> 8);
  sense[6] = (unsigned char)info;
  // Six bytes follow this one, up to and including ascq in byte 13.
  sense[7] = 6;
  sense[12] = asc;
  sense[13] = ascq;
  if (d && d->shortsense) memset(sense + 3, 0, ASPI_SENSE_LEN - 3);
  s->SRB_Status = ASPI_SS_ERR;
  s->SRB_TargStat = ASPI_STATUS_CHKCOND;
}

// Carries out one execute request on a tape.
void execute(aspi_srb_exec *s) {
  Device *d = find(s->SRB_HaId, s->SRB_Target, s->SRB_Lun);
  const unsigned char *c = s->CDBByte;
  // The 24-bit length in CDB bytes 2 to 4. Depending on the command and mode it counts bytes,
  // blocks or file marks; 00 02 00 is 512.
  unsigned long len3 = (unsigned long)c[2] << 16 | (unsigned long)c[3] << 8 | c[4];
  s->SRB_HaStat = 0;
  s->SRB_TargStat = 0;
  // Success is assumed here, and a command fails only by changing it later.
  s->SRB_Status = ASPI_SS_COMP;
  if (s->SRB_HaId >= adapters) {
    s->SRB_Status = ASPI_SS_INVALID_HA;
    return;
  }
  if (!d || !d->tape) {
    s->SRB_Status = ASPI_SS_NO_DEVICE;
    return;
  }
  for (int i = 0; i < nfailures; ++i) {
    Failure &f = failures[i];
    // Used-up entries are passed over, so several fail lines for one opcode take effect one after
    // another in file order.
    if (f.op != c[0] || f.count <= 0) continue;
    --f.count;
    set_sense(s, d, (unsigned char)f.key, (unsigned char)f.asc, (unsigned char)f.ascq, false, 0);
    // These have to follow set_sense(), which has just stored its own two status values.
    s->SRB_Status = (unsigned char)f.status;
    s->SRB_TargStat = (unsigned char)f.targ;
    return;
  }
  tapesim *t = d->tape;
  const tapesim_config *cfg = tapesim_settings(t);
  switch (c[0]) {
  case 0x00:  // test unit ready
    if (!tapesim_ready(t)) set_sense(s, d, 2, 0x04, 0x00, false, 0);
    break;
  case 0x12: {  // inquiry
    unsigned char inq[36];
    // Inquiry strings are padded with blanks and carry no terminator. The settings hold at most 8,
    // 16 and 4 characters, which exactly fit the three fields.
    memset(inq, ' ', sizeof inq);
    inq[0] = 1;
    inq[1] = 0x80;
    inq[2] = 2;
    inq[3] = 2;
    inq[4] = 31;
    inq[5] = inq[6] = inq[7] = 0;
    memcpy(inq + 8, cfg->vendor, strlen(cfg->vendor));
    memcpy(inq + 16, cfg->product, strlen(cfg->product));
    memcpy(inq + 32, cfg->revision, strlen(cfg->revision));
    memcpy(s->SRB_BufPointer, inq, s->SRB_BufLen < 36 ? s->SRB_BufLen : 36);
    break;
  }
  case 0x05: {  // read block limits
    // A limit left at 0 is reported as the widest value: 0xFFFFFF, the most 24 bits can hold, or a
    // minimum of 1.
    unsigned long mx = cfg->max_block ? cfg->max_block : 0xFFFFFF, mn = cfg->min_block ? cfg->min_block : 1;
    unsigned char *b = s->SRB_BufPointer;
    b[0] = 0;
    b[1] = (unsigned char)(mx >> 16);
    b[2] = (unsigned char)(mx >> 8);
    b[3] = (unsigned char)mx;
    b[4] = (unsigned char)(mn >> 8);
    b[5] = (unsigned char)mn;
    break;
  }
  case 0x15: {  // mode select
    const unsigned char *p = s->SRB_BufPointer;
    // The block length of the descriptor that follows the 4-byte mode header. Zero asks for
    // variable mode, which a fixed-only drive refuses; other values must lie within the limits
    // that are set.
    unsigned long bl = (unsigned long)p[9] << 16 | (unsigned long)p[10] << 8 | p[11];
    bool fixed_only = cfg->min_block && cfg->min_block == cfg->max_block;
    bool ok = bl == 0 ? !fixed_only : (!cfg->min_block || bl >= cfg->min_block) && (!cfg->max_block || bl <= cfg->max_block);
    // Logged before the check, so refused parameters show up too; the line comes ahead of the EXEC
    // line of its request.
    log_line("  param %02x %02x %02x %02x %02x %02x %02x %02x %02x %02x %02x %02x", p[0], p[1], p[2], p[3], p[4], p[5],
             p[6], p[7], p[8], p[9], p[10], p[11]);
    if (!ok) {
      set_sense(s, d, 5, 0x26, 0x00, false, 0);
      break;
    }
    d->fixed = bl != 0;
    d->blocksize = bl;
    break;
  }
  case 0x08: {  // read
    bool fixed = c[1] & 1;
    // The fixed bit of the command has to agree with the mode in force, or the request is refused
    // before the tape moves.
    if (fixed != d->fixed) {
      set_sense(s, d, 5, 0x24, 0x00, false, 0);
      break;
    }
    unsigned long blocks = fixed ? len3 : 1, want = fixed ? d->blocksize : len3;
    unsigned char *b = s->SRB_BufPointer;
    for (unsigned long i = 0; i < blocks; ++i) {
      unsigned long got = 0;
      int r = tapesim_read(t, b + i * want, want, &got);
      if (r == TS_FILEMARK) {
        // The residue is what was not transferred. With 10 fixed blocks asked for and a mark after
        // 4, i is 4 and the residue 6; in variable mode it is the whole length. The head is
        // already past the mark.
        set_sense(s, d, 0x80, 0x00, 0x01, true, fixed ? (long)(blocks - i) : (long)want);
        break;
      }
      if (r == TS_EOD) {
        set_sense(s, d, 0x08, 0x00, 0x05, true, fixed ? (long)(blocks - i) : (long)want);
        break;
      }
      if (got != want) {
        // In fixed mode the odd-sized block counts as transferred, hence the extra 1. In variable
        // mode the residue turns negative for a record that is too long: 512 asked for and 1024
        // found give -512.
        set_sense(s, d, 0x20, 0x00, 0x00, true, fixed ? (long)(blocks - i - 1) : (long)want - (long)got);
        break;
      }
    }
    if (s->SRB_Status == ASPI_SS_ERR && d->hostile_residue) {
      unsigned long r = (unsigned long)d->residue;
      s->SenseArea[3] = (unsigned char)(r >> 24);
      s->SenseArea[4] = (unsigned char)(r >> 16);
      s->SenseArea[5] = (unsigned char)(r >> 8);
      s->SenseArea[6] = (unsigned char)r;
      d->hostile_residue = false;
    }
    break;
  }
  case 0x0A: {  // write
    bool fixed = c[1] & 1;
    if (fixed != d->fixed) {
      set_sense(s, d, 5, 0x24, 0x00, false, 0);
      break;
    }
    unsigned long blocks = fixed ? len3 : 1, each = fixed ? d->blocksize : len3;
    const unsigned char *b = s->SRB_BufPointer;
    for (unsigned long i = 0; i < blocks; ++i) {
      int r = tapesim_write(t, b + i * each, each);
      if (r == TS_PROTECT) {
        set_sense(s, d, 7, 0x27, 0x00, false, 0);
        break;
      }
      // The block is on the tape, so the loop goes on and only the last block raises the
      // end-of-medium sense. The continue also keeps this result away from the error check below.
      if (r == TS_EOM_WARN) {
        // Written, at the early warning: the rest still goes on.
        if (i + 1 == blocks) set_sense(s, d, 0x40, 0x00, 0x02, cfg->eom_valid, 0);
        continue;
      }
      if (r == TS_EOM) {
        // This block was not written, so it belongs to the residue: failing at i = 5 of 8 fixed
        // blocks leaves 3. Without eomvalid, neither the residue nor the end-of-medium bit is
        // given, just the volume-overflow key.
        if (cfg->eom_valid)
          set_sense(s, d, 0x40 | 0x0D, 0x00, 0x02, true, (long)((blocks - i) * (fixed ? 1 : each)));
        else
          set_sense(s, d, 0x0D, 0x00, 0x02, false, 0);
        break;
      }
      if (r != TS_OK) {
        set_sense(s, d, 3, 0x0C, 0x00, false, 0);
        break;
      }
    }
    break;
  }
  case 0x10:  // write filemarks
    if (tapesim_write_marks(t, len3) != TS_OK) set_sense(s, d, 7, 0x27, 0x00, false, 0);
    break;
  case 0x01: tapesim_rewind(t); break;
  case 0x11:
    if ((c[1] & 7) == 1) {
      long n = (long)len3;
      // Sign-extends the 24-bit count, so FFFFFE becomes -2 and spaces backwards.
      if (n & 0x800000) n -= 0x1000000;
      if (tapesim_space_marks(t, n) != TS_OK) set_sense(s, d, 8, 0x00, 0x05, false, 0);
    } else if ((c[1] & 7) == 3) {
      tapesim_space_end(t);
    }
    break;
  // Erase, load/unload, reserve and release succeed without touching the image or the head.
  case 0x19: case 0x1B: case 0x16: case 0x17: break;
  default: set_sense(s, d, 5, 0x20, 0x00, false, 0); break;
  }
}

void log_exec(const aspi_srb_exec *s) {
  char cdb[64] = "", *o = cdb;
  // Sixteen bytes print as 47 characters at most, which fits cdb with its terminator.
  for (int i = 0; i < s->SRB_CDBLen && i < 16; ++i) o += sprintf(o, "%s%02x", i ? " " : "", s->CDBByte[i]);
  const unsigned char *k = s->SenseArea;
  log_line("EXEC %d %d %d cdb %s flags %02x len %lu -> status %02x targ %02x sense %02x %02x %02x%02x%02x%02x %02x/%02x",
           s->SRB_HaId, s->SRB_Target, s->SRB_Lun, cdb, s->SRB_Flags, s->SRB_BufLen, s->SRB_Status, s->SRB_TargStat,
           k[0], k[2], k[3], k[4], k[5], k[6], k[12], k[13]);
}

// Carries out a request and posts its completion. The caller's block keeps
// "pending" until everything else in it is in place, as ASPI does.
void complete(void *p) {
  aspi_srb_exec *s = (aspi_srb_exec *)p;
  EnterCriticalSection(&lock);
  // Working on a copy hides the interim success status from a caller that polls its block. Data
  // still goes straight to the caller's buffer, since only the pointer is copied.
  aspi_srb_exec work = *s;
  execute(&work);
  log_exec(&work);
  s->SRB_HaStat = work.SRB_HaStat;
  s->SRB_TargStat = work.SRB_TargStat;
  memcpy(s->SenseArea, work.SenseArea, sizeof s->SenseArea);
  // Keeps the result fields ahead of the status, so whoever sees a final status also sees the
  // target status and sense that go with it.
  MemoryBarrier();
  *(volatile unsigned char *)&s->SRB_Status = work.SRB_Status;
  LeaveCriticalSection(&lock);
  // Called after the lock is released, so a slow routine does not hold up other senders. It runs
  // on the worker thread, or inside SendASPI32Command with "post now".
  if ((s->SRB_Flags & ASPI_SRB_POSTING) && s->SRB_PostProc) ((void (*)(void *))s->SRB_PostProc)(p);
}

DWORD WINAPI worker_main(void *) {
  for (;;) {
    WaitForSingleObject(queue_event, INFINITE);
    for (;;) {
      void *p = nullptr;
      EnterCriticalSection(&lock);
      // Finding the ring empty and resetting the event happen under the lock that senders hold
      // while queueing and setting it, so no wake-up is lost. A single worker completes requests
      // in the order they were queued.
      if (qhead != qtail) p = queue[qhead++ % 64];
      else ResetEvent(queue_event);
      LeaveCriticalSection(&lock);
      if (!p) break;
      complete(p);
    }
  }
}
}  // namespace

extern "C" __declspec(dllexport) unsigned long GetASPI32SupportInfo(void) {
  load();
  // A nonzero support setting replaces the whole answer. Otherwise bits 8-15 say "complete" and
  // the low byte is the adapter count: one adapter gives 0x0101.
  unsigned long r = support ? support : (unsigned long)(ASPI_SS_COMP << 8 | (adapters & 0xFF));
  log_line("SUPPORT -> %04lx", r);
  return r;
}

#ifdef WNASPI32_NO_SEND
#define SEND_EXPORT
#else
#define SEND_EXPORT __declspec(dllexport)
#endif
extern "C" SEND_EXPORT unsigned long SendASPI32Command(void *p) {
  load();
  // Both block layouts begin with the command byte, so it can be read before the type of the block
  // is known.
  unsigned char cmd = *(unsigned char *)p;
  if (cmd == ASPI_SC_GET_DEV_TYPE) {
    aspi_srb_getdevtype *g = (aspi_srb_getdevtype *)p;
    Device *d = find(g->SRB_HaId, g->SRB_Target, g->SRB_Lun);
    if (g->SRB_HaId >= adapters) g->SRB_Status = ASPI_SS_INVALID_HA;
    else if (!d || d->gdevfail) g->SRB_Status = ASPI_SS_NO_DEVICE;
    else {
      g->SRB_DeviceType = (unsigned char)d->type;
      g->SRB_Status = ASPI_SS_COMP;
    }
    log_line("GDEV %d %d %d -> status %02x type %d", g->SRB_HaId, g->SRB_Target, g->SRB_Lun, g->SRB_Status,
             g->SRB_Status == ASPI_SS_COMP ? g->SRB_DeviceType : -1);
    return g->SRB_Status;
  }
  if (cmd != ASPI_SC_EXEC_SCSI_CMD) {
    ((aspi_srb_exec *)p)->SRB_Status = ASPI_SS_INVALID_CMD;
    return ASPI_SS_INVALID_CMD;
  }
  aspi_srb_exec *s = (aspi_srb_exec *)p;
  if (post_now) {
    complete(p);
    return s->SRB_Status;
  }
  EnterCriticalSection(&lock);
  // The worker starts with the first queued request; the check is under the lock so that two
  // senders cannot both start one. The event has to exist before the thread waits on it.
  if (!worker) {
    queue_event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    worker = CreateThread(nullptr, 0, worker_main, nullptr, 0, nullptr);
  }
  // Set before the worker can take the block; later it could overwrite a final status with
  // "pending".
  s->SRB_Status = ASPI_SS_PENDING;
  queue[qtail++ % 64] = p;
  SetEvent(queue_event);
  LeaveCriticalSection(&lock);
  // A constant, not the status in the block, because the worker may have completed the request by
  // now.
  return ASPI_SS_PENDING;
}
