// The provider's objects and the blocks it writes them into.
#ifndef ZEBPERF_H
#define ZEBPERF_H
#include <windows.h>
#include <winperf.h>
#include <string>
#include <vector>

namespace zebperf {

struct counter {
  DWORD index;       // the counter's name index
  DWORD size;        // bytes in the counter block: 4 or 8 (a fixture may say otherwise)
  ULONGLONG value;
};

struct instance {
  std::wstring name;
  std::vector<counter> counters;
};
typedef std::vector<instance> instances;

// The bytes of the objects of one answer. raw: a fixture's object bytes
// served as they stand.
struct block {
  std::vector<BYTE> bytes;
  bool raw = false;
};

// Appends an object with one instance per entry of list; its counter
// definitions are those of the first instance.
void put_object(block &out, DWORD index, const instances &list, ULONGLONG now);
// Appends an object without instances holding one counter.
void put_single(block &out, DWORD index, const counter &c, ULONGLONG now);
// Reads a fixture file: instance lines, or a raw object in hexadecimal.
bool read_fixture(const std::wstring &path, instances &list, block &out);

}  // namespace zebperf
#endif
