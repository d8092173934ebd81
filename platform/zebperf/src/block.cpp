// Performance objects in the registry's layout: the object header, the
// counter definitions, then per instance its definition, its name in UTF-16
// and its counter block.
#include "zebperf.h"
#include <cstring>

namespace zebperf {
namespace {

// Serializes one performance object at a time onto the end of a growing byte buffer. Both entry
// points run the same sequence: a header goes in with its total length still zero, the counter
// definitions follow and yield the value offsets and block size, values are copied to those
// offsets, and a last step pads the object and fills in its length. Positions are kept as indexes,
// not pointers, because an append may move the vector's storage.
constexpr ULONGLONG ticks_per_second = 10000000;

template <class T> void put(block &out, const T &v) {
  const BYTE *p = (const BYTE *)&v;
  out.bytes.insert(out.bytes.end(), p, p + sizeof v);
}

void pad8(block &out) {
  while (out.bytes.size() % 8) out.bytes.push_back(0);
}

DWORD counter_type(DWORD index) {
  switch (index) {
    case 6: case 142: case 144: return PERF_100NSEC_TIMER;
    case 174: case 180: return PERF_COUNTER_LARGE_RAWCOUNT;
    case 684: case 674: return PERF_ELAPSED_TIME;
    default: return PERF_COUNTER_RAWCOUNT;
  }
}

size_t header(block &out, DWORD index, DWORD ncounters, LONG ninstances, ULONGLONG now) {
  size_t at = out.bytes.size();
  PERF_OBJECT_TYPE o{};
  o.HeaderLength = sizeof o;
  o.DefinitionLength = sizeof o + ncounters * sizeof(PERF_COUNTER_DEFINITION);
  o.ObjectNameTitleIndex = index;
  o.ObjectHelpTitleIndex = index + 1;
  o.DetailLevel = PERF_DETAIL_NOVICE;
  o.NumCounters = ncounters;
  o.DefaultCounter = 0;
  o.NumInstances = ninstances;
  o.CodePage = 0;
  // A reader subtracts an elapsed-time counter's value from PerfTime and divides by PerfFreq, so
  // now must be in the same 100 ns units as that value.
  o.PerfTime.QuadPart = (LONGLONG)now;
  o.PerfFreq.QuadPart = (LONGLONG)ticks_per_second;
  put(out, o);
  return at;
}

// The counter definitions; offsets count from the counter block's start,
// after its length word, each counter aligned to its size.
std::vector<DWORD> definitions(block &out, const std::vector<counter> &cs, DWORD *blocksize) {
  std::vector<DWORD> offsets;
  DWORD off = sizeof(PERF_COUNTER_BLOCK);
  for (const counter &c : cs) {
    DWORD a = c.size >= 8 ? 8 : c.size >= 4 ? 4 : 1;
    // Rounds up to a multiple of a: an 8-byte counter first moves from 4 to 8, and a later one
    // after a 4-byte counter at 48 moves from 52 to 56.
    off = (off + a - 1) / a * a;
    PERF_COUNTER_DEFINITION d{};
    d.ByteLength = sizeof d;
    d.CounterNameTitleIndex = c.index;
    d.CounterHelpTitleIndex = c.index + 1;
    d.DetailLevel = PERF_DETAIL_NOVICE;
    d.CounterType = counter_type(c.index);
    d.CounterSize = c.size;
    d.CounterOffset = off;
    put(out, d);
    offsets.push_back(off);
    off += c.size;
  }
  *blocksize = (off + 7) / 8 * 8;
  return offsets;
}

void finish(block &out, size_t at) {
  pad8(out);
  DWORD total = (DWORD)(out.bytes.size() - at);
  // The total length is the header's first field, so it lands at the object's start.
  memcpy(out.bytes.data() + at, &total, sizeof total);
}

}  // namespace

void put_object(block &out, DWORD index, const instances &list, ULONGLONG now) {
  static const std::vector<counter> none;
  const std::vector<counter> &defs = list.empty() ? none : list[0].counters;
  size_t at = header(out, index, (DWORD)defs.size(), (LONG)list.size(), now);
  DWORD blocksize;
  std::vector<DWORD> offsets = definitions(out, defs, &blocksize);
  for (const instance &in : list) {
    PERF_INSTANCE_DEFINITION d{};
    DWORD namebytes = (DWORD)((in.name.size() + 1) * sizeof(wchar_t));
    // Must equal what pad8 produces below, since readers step by it: a four-letter name takes 10
    // bytes, and 24 + 10 rounds up to 40.
    d.ByteLength = (sizeof d + namebytes + 7) / 8 * 8;
    d.ParentObjectTitleIndex = 0;
    d.ParentObjectInstance = 0;
    d.UniqueID = PERF_NO_UNIQUE_ID;
    d.NameOffset = sizeof d;
    d.NameLength = namebytes;
    put(out, d);
    const BYTE *n = (const BYTE *)in.name.c_str();
    out.bytes.insert(out.bytes.end(), n, n + namebytes);
    pad8(out);
    size_t cb = out.bytes.size();
    out.bytes.resize(cb + blocksize, 0);
    memcpy(out.bytes.data() + cb, &blocksize, sizeof blocksize);
    for (size_t i = 0; i < defs.size(); ++i) {
      // Values are matched by index, not position; a missing counter stays 0 and the last
      // duplicate wins.
      ULONGLONG v = 0;
      for (const counter &c : in.counters)
        if (c.index == defs[i].index) v = c.value;
      DWORD size = defs[i].size > 8 ? 8 : defs[i].size;
      memcpy(out.bytes.data() + cb + offsets[i], &v, size);
    }
  }
  finish(out, at);
}

void put_single(block &out, DWORD index, const counter &c, ULONGLONG now) {
  // Without instances, the counter block directly follows the definitions.
  size_t at = header(out, index, 1, PERF_NO_INSTANCES, now);
  DWORD blocksize;
  std::vector<DWORD> offsets = definitions(out, std::vector<counter>{c}, &blocksize);
  size_t cb = out.bytes.size();
  out.bytes.resize(cb + blocksize, 0);
  memcpy(out.bytes.data() + cb, &blocksize, sizeof blocksize);
  memcpy(out.bytes.data() + cb + offsets[0], &c.value, c.size > 8 ? 8 : c.size);
  finish(out, at);
}

}  // namespace zebperf
