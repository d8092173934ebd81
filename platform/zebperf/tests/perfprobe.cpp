// perfprobe: asks HKEY_PERFORMANCE_DATA for a query text and prints what
// came back: the data block's header and, per object, its counters and
// instances, read only inside the returned size.
//   perfprobe [QUERY]        (default "230")
#include <windows.h>
#include <winperf.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Queries the performance data into a buffer that doubles until the answer fits, then walks the
// result by the lengths stored in it. Each object leads to its counter definitions, and these give
// the offset and size used to pick values out of every instance's counter block. A failed query
// prints the error code and returns 1.
int main(int argc, char **argv) {
  const char *query = argc > 1 ? argv[1] : "230";
  std::vector<BYTE> buf(4096);
  DWORD size;
  LONG r;
  for (;;) {
    // The size is both input and output and is not dependable after ERROR_MORE_DATA, so every try
    // sets it again from the buffer.
    size = (DWORD)buf.size();
    DWORD type;
    r = RegQueryValueExA(HKEY_PERFORMANCE_DATA, query, 0, &type, buf.data(), &size);
    if (r != ERROR_MORE_DATA) break;
    buf.resize(buf.size() * 2);
  }
  // Closing this predefined key lets the system release the providers the query loaded.
  RegCloseKey(HKEY_PERFORMANCE_DATA);
  if (r != ERROR_SUCCESS) {
    printf("error %ld\n", r);
    return 1;
  }
  const PERF_DATA_BLOCK *b = (const PERF_DATA_BLOCK *)buf.data();
  printf("size %lu total %lu header %lu objects %lu\n", size, b->TotalByteLength, b->HeaderLength, b->NumObjectTypes);
  DWORD at = b->HeaderLength;
  for (DWORD o = 0; o < b->NumObjectTypes && at + sizeof(PERF_OBJECT_TYPE) <= size; ++o) {
    const PERF_OBJECT_TYPE *ot = (const PERF_OBJECT_TYPE *)(buf.data() + at);
    printf("object %lu counters %lu instances %ld length %lu\n", ot->ObjectNameTitleIndex, ot->NumCounters,
           ot->NumInstances, ot->TotalByteLength);
    const PERF_COUNTER_DEFINITION *cd = (const PERF_COUNTER_DEFINITION *)((const BYTE *)ot + ot->HeaderLength);
    for (DWORD c = 0; c < ot->NumCounters; ++c)
      printf("  counter %lu size %lu offset %lu\n", cd[c].CounterNameTitleIndex, cd[c].CounterSize, cd[c].CounterOffset);
    DWORD ia = at + ot->DefinitionLength;
    // The count is signed: an object without instances carries -1, so the loop is skipped and only
    // its definitions are printed.
    for (LONG i = 0; i < ot->NumInstances && ia + sizeof(PERF_INSTANCE_DEFINITION) <= at + ot->TotalByteLength; ++i) {
      const PERF_INSTANCE_DEFINITION *id = (const PERF_INSTANCE_DEFINITION *)(buf.data() + ia);
      const PERF_COUNTER_BLOCK *cb = (const PERF_COUNTER_BLOCK *)((const BYTE *)id + id->ByteLength);
      printf("  instance %ls:", (const wchar_t *)((const BYTE *)id + id->NameOffset));
      for (DWORD c = 0; c < ot->NumCounters; ++c) {
        // Starting from zero lets a 4-byte counter fill just the low half and still print
        // correctly.
        ULONGLONG v = 0;
        memcpy(&v, (const BYTE *)cb + cd[c].CounterOffset, cd[c].CounterSize > 8 ? 8 : cd[c].CounterSize);
        printf(" %llu", v);
      }
      printf("\n");
      // The next instance follows both the definition with its name and the counter block: lengths
      // of 40 and 72 advance by 112.
      ia += id->ByteLength + cb->ByteLength;
    }
    at += ot->TotalByteLength;
  }
  return 0;
}
