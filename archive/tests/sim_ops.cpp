// paktsim: pakt with its tape and VWIN32 seams bound to simulators, for the
// paths Wine cannot take: the Win32 tape calls (Wine has no tape driver) and
// faults of the Windows 95 sector calls (Wine's VWIN32 never reports one).
//
//   PAKTSIM_TAPE   tape image settings (tapesim_parse's keys), plus
//                  marks=0..3 (the file-mark kind the drive reports),
//                  setfail=1 (SetTapeParameters fails)
//   PAKTSIM_DISK   image=PATH sectors=N [readfault=S] [writefault=S]: a
//                  sector image ('#' in PATH: the number of the volume,
//                  counted by locks); on the first volume transfers reaching
//                  sector S fault (read fault 11, write fault 10); sectors
//                  past N always do
//   PAKTSIM_LOG    a log of every call
#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <tapesim/tapesim.h>
#include <zeb/win32.h>
#include "tape.h"

namespace {
void logf(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  tapesim_vlog(getenv("PAKTSIM_LOG"), fmt, ap);
  va_end(ap);
}

// Takes key=N out of settings (in place); -1 when it is not there.
long take_key(char *settings, const char *key) {
  size_t kl = strlen(key);
  for (char *p = settings; *p;) {
    while (*p == ' ' || *p == ';') ++p;
    char *e = p;
    while (*e && *e != ' ' && *e != ';') ++e;
    if ((size_t)(e - p) > kl && strncmp(p, key, kl) == 0 && p[kl] == '=') {
      long v = strtol(p + kl + 1, nullptr, 0);
      memmove(p, e, strlen(e) + 1);
      return v;
    }
    p = e;
  }
  return -1;
}

struct SimTape {
  tapesim *t;
  int marks;
  bool setfail;
};
SimTape sim;

void *s_open(const char *name) {
  logf("OPEN %s", name);
  const char *cfg = getenv("PAKTSIM_TAPE");
  if (!cfg) {
    errno = 2;
    return nullptr;
  }
  char settings[1024];
  snprintf(settings, sizeof settings, "%s", cfg);
  long marks = take_key(settings, "marks");
  sim.marks = marks < 0 ? 1 : (int)marks;
  sim.setfail = take_key(settings, "setfail") > 0;
  tapesim_config c;
  if (tapesim_parse(&c, settings) != 0 || !(sim.t = tapesim_open(&c))) {
    errno = 2;
    return nullptr;
  }
  return &sim;
}

unsigned long s_get(void *, unsigned long op, unsigned long *size, void *info) {
  const tapesim_config *c = tapesim_settings(sim.t);
  if (op == 1) {
    nt_drive_params *d = (nt_drive_params *)info;
    memset(d, 0, sizeof *d);
    d->max_block = c->max_block ? c->max_block : 65536;
    d->min_block = c->min_block ? c->min_block : 1;
    d->default_block = c->min_block;
    static const unsigned long kinds[] = {0x80000000UL, 0x82000000UL, 0x84000000UL, 0x88000000UL};
    d->features_high = kinds[sim.marks & 3];
    *size = sizeof *d;
    logf("GETDRIVE");
    return 0;
  }
  if (!tapesim_ready(sim.t)) {
    logf("GETMEDIA not ready");
    return 21;
  }
  nt_media_params *m = (nt_media_params *)info;
  memset(m, 0, sizeof *m);
  m->capacity = (long long)c->capacity;
  m->block_size = c->min_block;
  m->write_protected = (unsigned char)c->protect;
  *size = sizeof *m;
  logf("GETMEDIA");
  return 0;
}

unsigned long s_set(void *, unsigned long op, void *info) {
  logf("SETBLOCK %lu%s", *(unsigned long *)info, sim.setfail ? " refused" : "");
  (void)op;
  return sim.setfail ? 87 : 0;
}
unsigned long s_prepare(void *, unsigned long op, int) {
  logf("PREPARE %lu", op);
  return 0;
}
unsigned long s_erase(void *, unsigned long type, int) {
  logf("ERASE %lu", type);
  return 0;
}
unsigned long s_position(void *, unsigned long method, unsigned long, unsigned long low, unsigned long, int) {
  logf("POSITION %lu %ld", method, (long)low);
  if (method == 0) tapesim_rewind(sim.t);
  else if (method == 4) tapesim_space_end(sim.t);
  else if (method == 6 && tapesim_space_marks(sim.t, (long)low) != TS_OK) return 1104;
  return 0;
}
unsigned long s_mark(void *, unsigned long type, unsigned long count, int) {
  logf("MARK %lu %lu", type, count);
  return tapesim_write_marks(sim.t, count) == TS_OK ? 0 : 19;
}
int s_read(void *, void *buf, unsigned long n, unsigned long *got) {
  unsigned long len = 0;
  int r = tapesim_read(sim.t, buf, n, &len);
  *got = 0;
  if (r == TS_FILEMARK || r == TS_EOD) {
    logf("READ %lu -> %s", n, r == TS_FILEMARK ? "filemark" : "end of data");
    SetLastError(r == TS_FILEMARK ? 1101 : 1104);
    return 0;
  }
  *got = len < n ? len : n;
  logf("READ %lu -> %lu", n, *got);
  return 1;
}
int s_write(void *, const void *buf, unsigned n) {
  int r = tapesim_write(sim.t, buf, n);
  logf("WRITE %u -> %d", n, r);
  if (r == TS_OK || r == TS_EOM_WARN) return (int)n;
  errno = r == TS_PROTECT ? 19 : 1100;
  return -1;
}
int s_close(void *) {
  logf("CLOSE");
  tapesim_close(sim.t);
  sim.t = nullptr;
  return 0;
}
bool s_valid(void *d) { return d && sim.t; }

const nt_tape_ops sim_tape = {s_open, s_get, s_set, s_prepare, s_erase, s_position, s_mark,
                              s_read, s_write, s_close, s_valid};

// The sector image behind the VWIN32 seam.
struct SimDisk {
  char image[260];
  long sectors, readfault, writefault;
  bool ready;
};
SimDisk disk;

bool load_disk() {
  if (disk.ready) return true;
  const char *cfg = getenv("PAKTSIM_DISK");
  if (!cfg) return false;
  char s[512];
  snprintf(s, sizeof s, "%s", cfg);
  disk.sectors = take_key(s, "sectors");
  disk.readfault = take_key(s, "readfault");
  disk.writefault = take_key(s, "writefault");
  const char *p = strstr(s, "image=");
  if (!p) return false;
  snprintf(disk.image, sizeof disk.image, "%s", p + 6);
  for (char *q = disk.image; *q; ++q)
    if (*q == ' ' || *q == ';') *q = 0;
  disk.ready = true;
  return true;
}

int locks;   // volumes locked so far: '#' in the image name stands for it

bool v_open() {
  logf("VWIN32 OPEN");
  if (!load_disk()) return false;
  ++locks;
  return true;
}

// The image of this volume.
const char *image_name() {
  static char name[300];
  char *o = name;
  for (const char *p = disk.image; *p && o < name + sizeof name - 12; ++p) {
    if (*p == '#') o += sprintf(o, "%d", locks);
    else *o++ = *p;
  }
  *o = 0;
  return name;
}
void v_close() { logf("VWIN32 CLOSE"); }
bool v_ioctl(unsigned long code, vwin32_regs *r) {
  if (code == 1) {
    logf("LOCK %lu %04lx", r->ebx, r->ecx);
    r->flags = 0;
    return true;
  }
  bool writing = code == 3;
  unsigned long first = r->edx, count = r->ecx & 0xFFFF;
  long fault = writing ? disk.writefault : disk.readfault;
  bool bad = false;
  for (unsigned long s = first; s < first + count; ++s)
    if ((disk.sectors >= 0 && (long)s >= disk.sectors) || (locks == 1 && fault >= 0 && (long)s >= fault)) bad = true;
  logf("%s %lu %lu %lu%s", writing ? "WRITESECT" : "READSECT", r->eax, first, count, bad ? " fault" : "");
  if (bad) {
    r->flags = 1;
    r->eax = (r->eax & ~0xFFUL) | (writing ? 10 : 11);
    return true;
  }
  FILE *f = fopen(image_name(), writing ? "r+b" : "rb");
  if (!f && writing) f = fopen(image_name(), "w+b");
  if (!f) {
    r->flags = 1;
    r->eax = (r->eax & ~0xFFUL) | 2;
    return true;
  }
  fseek(f, (long)(first * 512), SEEK_SET);
  unsigned char *buf = (unsigned char *)r->ebx;
  if (writing) {
    fwrite(buf, 512, count, f);
  } else {
    size_t got = fread(buf, 1, count * 512, f);
    memset(buf + got, 0, count * 512 - got);
  }
  fclose(f);
  r->flags = 0;
  return true;
}
const vwin32_ops sim_vwin32 = {v_open, v_close, v_ioctl};
}  // namespace

const nt_tape_ops *nt_ops = &sim_tape;
const vwin32_ops *vwin32 = &sim_vwin32;
