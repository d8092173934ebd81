// The performance-data source: process instances from the registry's
// HKEY_PERFORMANCE_DATA. Every offset and length of the answer is checked
// against its size; what does not fit is not read.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <systools/win32x.h>
#include <zeb/fd.h>
#include <zeb/stat.h>
#include "tasq.h"

namespace {

const char perflib[] = "software\\microsoft\\windows nt\\currentversion\\perflib";
const char perflib009[] = "software\\microsoft\\windows nt\\currentversion\\perflib\\009";
constexpr DWORD max_answer = 16u << 20;

// The counter names looked up, with the system's standard indexes for a
// name table that lacks them.
enum { C_PROCESS, C_CPU, C_USER, C_PRIV, C_VIRTUAL, C_WSET, C_PRIO, C_ELAPSED, C_ID, C_UPTIME, C_COUNT };
const char *const names[C_COUNT] = {"Process",       "% Processor Time", "% User Time",  "% Privileged Time",
                                    "Virtual Bytes", "Working Set",      "Priority Base", "Elapsed Time",
                                    "ID Process",    "System Up Time"};
const DWORD standard[C_COUNT] = {230, 6, 142, 144, 174, 180, 682, 684, 784, 674};

DWORD index_of[C_COUNT];
BYTE *answer;
DWORD answer_size;
const BYTE *object;       // the process object, inside the answer
DWORD object_len;
struct cdef {
  DWORD offset, size;
  bool have;
} defs[C_COUNT];
long ninstances, current;
DWORD inst_at;            // the next instance, from the object's start
long boot;
proc_record *rec;

int fail(LONG err) {
  errno = (int)err;
  return -1;
}

// The name table's indexes; standard ones where it has no "Process".
LONG read_names() {
  HKEY k;
  LONG r = RegOpenKeyExA(HKEY_LOCAL_MACHINE, perflib, 0, KEY_READ, &k);
  if (r != ERROR_SUCCESS) return r;
  // Read as the system has it; a system without one (Wine before a provider
  // registers) still has the standard indexes, so its absence is no error.
  DWORD last, type, size = sizeof last;
  r = RegQueryValueExA(k, "Last Counter", 0, &type, (BYTE *)&last, &size);
  RegCloseKey(k);
  if (r != ERROR_SUCCESS && r != ERROR_FILE_NOT_FOUND) return r;
  r = RegOpenKeyExA(HKEY_LOCAL_MACHINE, perflib009, 0, KEY_READ, &k);
  if (r != ERROR_SUCCESS) return r;
  size = 0;
  r = RegQueryValueExA(k, "Counters", 0, &type, 0, &size);
  DWORD cap = size < 10000 ? 10000 : size;
  char *text = r == ERROR_SUCCESS ? (char *)malloc(cap + 2) : 0;
  if (r == ERROR_SUCCESS && !text) nomem();
  if (text) {
    size = cap;
    r = RegQueryValueExA(k, "Counters", 0, &type, (BYTE *)text, &size);
  }
  RegCloseKey(k);
  if (r != ERROR_SUCCESS) {
    free(text);
    return r;
  }
  text[size] = text[size + 1] = 0;
  // Pairs of an index and a name, each ending with its NUL.
  for (char *p = text, *end = text + size; p < end;) {
    char *idx = p;
    p += strlen(p) + 1;
    if (p >= end) break;
    char *name = p;
    p += strlen(p) + 1;
    for (int i = 0; i < C_COUNT; ++i)
      if (!index_of[i] && strcmp(name, names[i]) == 0) index_of[i] = (DWORD)strtoul(idx, 0, 10);
  }
  free(text);
  if (!index_of[C_PROCESS])
    for (int i = 0; i < C_COUNT; ++i) index_of[i] = standard[i];
  return ERROR_SUCCESS;
}

// Asks for the objects of one index, growing the buffer while the answer
// does not fit. The answer stays in answer/answer_size.
LONG query(DWORD index) {
  char text[16];
  snprintf(text, sizeof text, "%lu", index);
  DWORD cap = 65536;
  for (;;) {
    BYTE *b = (BYTE *)realloc(answer, cap);
    if (!b) nomem();
    answer = b;
    DWORD size = cap, type;
    LONG r = RegQueryValueExA(HKEY_PERFORMANCE_DATA, text, 0, &type, answer, &size);
    if (r == ERROR_SUCCESS) {
      answer_size = size <= cap ? size : cap;
      return r;
    }
    if (r != ERROR_MORE_DATA) return r;
    if (cap >= max_answer) nomem();
    cap *= 2;
  }
}

// The first object of the answer with the given index, or NULL.
const PERF_OBJECT_TYPE *find_object(DWORD index, DWORD *len) {
  if (answer_size < sizeof(PERF_DATA_BLOCK)) return 0;
  const PERF_DATA_BLOCK *b = (const PERF_DATA_BLOCK *)answer;
  DWORD at = b->HeaderLength;
  for (DWORD i = 0; i < b->NumObjectTypes; ++i) {
    if (at > answer_size || answer_size - at < sizeof(PERF_OBJECT_TYPE)) return 0;
    const PERF_OBJECT_TYPE *o = (const PERF_OBJECT_TYPE *)(answer + at);
    DWORD total = o->TotalByteLength;
    if (total < sizeof *o || total > answer_size - at) return 0;
    if (o->ObjectNameTitleIndex == index) {
      *len = total;
      return o;
    }
    at += total;
  }
  return 0;
}

// The boot time from the answer's clock, when the system can say.
void find_boot() {
  boot = 0;
  if (query(index_of[C_UPTIME]) != ERROR_SUCCESS || answer_size < sizeof(PERF_DATA_BLOCK)) return;
  const PERF_DATA_BLOCK *b = (const PERF_DATA_BLOCK *)answer;
  long long t = (long long)now - b->PerfTime100nSec / 10000000;
  boot = t >= 0 && t <= now ? (long)t : 0;
}

int open_perf(const char *) {
  LONG r = read_names();
  if (r != ERROR_SUCCESS) return fail(r);
  find_boot();
  r = query(index_of[C_PROCESS]);
  RegCloseKey(HKEY_PERFORMANCE_DATA);
  if (r != ERROR_SUCCESS) return fail(r);
  const PERF_OBJECT_TYPE *o = find_object(index_of[C_PROCESS], &object_len);
  if (!o) {
    fputs("Couldn't find processes.\n", stderr);
    return fail(ERROR_FILE_NOT_FOUND);
  }
  object = (const BYTE *)o;
  // The counter definitions, each inside the definitions' part.
  DWORD deflen = o->DefinitionLength <= object_len ? o->DefinitionLength : object_len;
  memset(defs, 0, sizeof defs);
  DWORD at = o->HeaderLength;
  for (DWORD i = 0; i < o->NumCounters && at <= deflen && deflen - at >= sizeof(PERF_COUNTER_DEFINITION); ++i) {
    const PERF_COUNTER_DEFINITION *d = (const PERF_COUNTER_DEFINITION *)(object + at);
    for (int c = C_CPU; c < C_UPTIME; ++c)
      if (!defs[c].have && d->CounterNameTitleIndex == index_of[c]) defs[c] = {d->CounterOffset, d->CounterSize, true};
    if (d->ByteLength < sizeof *d) break;
    at += d->ByteLength;
  }
  ninstances = o->NumInstances > 0 ? o->NumInstances : 0;
  current = 0;
  inst_at = deflen;
  rec = (proc_record *)malloc(sizeof *rec);
  if (!rec) nomem();
  return 0;
}

// A counter of the block (len bytes) by its definition: 4 or 8 bytes, else 0.
unsigned long long counter(const BYTE *block, DWORD len, int c) {
  const cdef &d = defs[c];
  if (!d.have || d.offset > len || len - d.offset < d.size) return 0;
  const BYTE *p = block + d.offset;
  unsigned long lo = p[0] | (unsigned long)p[1] << 8 | (unsigned long)p[2] << 16 | (unsigned long)p[3] << 24;
  if (d.size == 4) return lo;
  if (d.size != 8) return 0;
  unsigned long hi = p[4] | (unsigned long)p[5] << 8 | (unsigned long)p[6] << 16 | (unsigned long)p[7] << 24;
  return hi * 4294967296ULL + lo;
}

proc_record *next_perf() {
  if (current >= ninstances) return 0;
  DWORD at = inst_at;
  if (at > object_len || object_len - at < sizeof(PERF_INSTANCE_DEFINITION)) return 0;
  const PERF_INSTANCE_DEFINITION *in = (const PERF_INSTANCE_DEFINITION *)(object + at);
  DWORD ilen = in->ByteLength;
  if (ilen < sizeof *in || ilen > object_len - at || object_len - at - ilen < 4) return 0;
  const BYTE *block = object + at + ilen;
  DWORD blen = block[0] | (DWORD)block[1] << 8 | (DWORD)block[2] << 16 | (DWORD)block[3] << 24;
  if (blen < 4 || blen > object_len - at - ilen) return 0;
  inst_at = at + ilen + blen;
  ++current;

  memset(rec, 0, sizeof *rec);
  rec->ruid = getuid();
  rec->euid = geteuid();
  rec->rgid = getgid();
  rec->egid = getegid();
  // The name in UTF-16, up to its NUL or the end of what the instance holds.
  if (in->NameOffset <= ilen && in->NameLength <= ilen - in->NameOffset) {
    const WCHAR *name = (const WCHAR *)((const BYTE *)in + in->NameOffset);
    int chars = 0;
    while (chars < (int)(in->NameLength / 2) && name[chars]) ++chars;
    int n = chars ? WideCharToMultiByte(CP_OEMCP, 0, name, chars, rec->comm, sizeof rec->comm - 1, 0, 0) : 0;
    rec->comm[n > 0 ? n : 0] = 0;
  }
  strncpy(rec->tty, m_condev(), sizeof rec->tty - 1);
  rec->utime = (long)(counter(block, blen, C_USER) / 100000);
  rec->stime = (long)(counter(block, blen, C_PRIV) / 100000);
  rec->vsz = (i64)counter(block, blen, C_VIRTUAL);
  rec->rss = (i64)counter(block, blen, C_WSET);
  rec->nice = rec->pri = (int)counter(block, blen, C_PRIO);
  rec->pid = (int)counter(block, blen, C_ID);
  unsigned long long start = counter(block, blen, C_ELAPSED);
  if (start) {
    FILETIME ft = {(DWORD)start, (DWORD)(start >> 32)};
    rec->start = (long)m_ft2time(&ft);
  } else {
    rec->start = boot;
  }
  return rec;
}

void close_perf() {
  free(answer);
  answer = 0;
  free(rec);
  rec = 0;
}

}  // namespace

const proc_source perf_source = {open_perf, next_perf, close_perf};
