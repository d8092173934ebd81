// zebperf.dll: an extensible-counter provider of the performance data, for
// systems whose HKEY_PERFORMANCE_DATA holds no process objects (Wine).
//
// The registry's performance query loads every provider named under
// HKLM\System\CurrentControlSet\Services\<service>\Performance and calls its
// Collect function with the query text. This one serves
//   object 230 (Process): one instance per process of a Toolhelp snapshot,
//     named by its image without ".exe", with the counters 6, 142, 144
//     (8-byte 100 ns times), 174, 180 (8-byte bytes), 682 (4-byte base
//     priority), 684 (8-byte creation time) and 784 (4-byte process id);
//   object 2 (System): counter 674, the boot time (8 bytes, 100 ns units).
// A process it cannot open is listed with zero counters. A value "Fixture"
// under the service key names a file of instances served instead of the
// snapshot (see fixture.cpp).
//
// regsvr32 zebperf.dll writes the service key with the DLL's full path, and
// the Perflib "Last Counter" when the system lacks it; regsvr32 /u removes
// what it wrote.
#include "zebperf.h"
#include <psapi.h>
#include <tlhelp32.h>
#include <cstring>
#include <cwchar>

namespace {

HMODULE self;

const char service_key[] = "System\\CurrentControlSet\\Services\\zebperf";
const char perf_key[] = "System\\CurrentControlSet\\Services\\zebperf\\Performance";
const char perflib_key[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Perflib";

ULONGLONG filetime(const FILETIME &f) { return (ULONGLONG)f.dwHighDateTime << 32 | f.dwLowDateTime; }

ULONGLONG now() {
  FILETIME f;
  GetSystemTimeAsFileTime(&f);
  return filetime(f);
}

// The instances of a live snapshot.
bool snapshot(zebperf::instances &out) {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32W pe;
  pe.dwSize = sizeof pe;
  for (BOOL ok = Process32FirstW(snap, &pe); ok; ok = Process32NextW(snap, &pe)) {
    zebperf::instance in;
    in.name = pe.szExeFile;
    size_t n = in.name.size();
    if (n > 4 && _wcsicmp(in.name.c_str() + n - 4, L".exe") == 0) in.name.resize(n - 4);
    using zebperf::counter;
    ULONGLONG cpu = 0, user = 0, kernel = 0, vsize = 0, wset = 0, created = 0;
    if (HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ, FALSE, pe.th32ProcessID)) {
      FILETIME c, e, k, u;
      if (GetProcessTimes(h, &c, &e, &k, &u)) {
        user = filetime(u);
        kernel = filetime(k);
        cpu = user + kernel;
        created = filetime(c);
      }
      // The committed memory stands for the virtual size, which the
      // memory counters do not carry.
      PROCESS_MEMORY_COUNTERS pm{};
      pm.cb = sizeof pm;
      if (K32GetProcessMemoryInfo(h, &pm, sizeof pm)) {
        vsize = pm.PagefileUsage;
        wset = pm.WorkingSetSize;
      }
      CloseHandle(h);
    }
    in.counters = {counter{6, 8, cpu},       counter{142, 8, user},   counter{144, 8, kernel},
                   counter{174, 8, vsize},   counter{180, 8, wset},   counter{682, 4, (ULONGLONG)pe.pcPriClassBase},
                   counter{684, 8, created}, counter{784, 4, pe.th32ProcessID}};
    out.push_back(in);
  }
  CloseHandle(snap);
  return true;
}

// The file a "Fixture" value names, or an empty name.
std::wstring fixture_name() {
  HKEY k;
  std::wstring name;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, service_key, 0, KEY_READ, &k) != ERROR_SUCCESS) return name;
  wchar_t buf[MAX_PATH];
  DWORD size = sizeof buf - sizeof(wchar_t), type;
  if (RegQueryValueExW(k, L"Fixture", 0, &type, (BYTE *)buf, &size) == ERROR_SUCCESS && type == REG_SZ) {
    buf[size / sizeof(wchar_t)] = 0;
    name = buf;
  }
  RegCloseKey(k);
  return name;
}

// Whether the query text asks for object index (a list of decimal indexes,
// "Global" or empty meaning every object).
bool asks_for(const wchar_t *query, DWORD index) {
  if (!query || !*query || _wcsicmp(query, L"Global") == 0) return true;
  for (const wchar_t *p = query; *p;) {
    while (*p == L' ') ++p;
    if (!*p) break;
    DWORD v = 0;
    bool digits = false;
    while (*p >= L'0' && *p <= L'9') {
      v = v * 10 + (DWORD)(*p++ - L'0');
      digits = true;
    }
    if (digits && v == index) return true;
    while (*p && *p != L' ') ++p;
  }
  return false;
}

// Finds the data-block header that the caller wrote before the pointer it
// handed over: right before it (the system's layout) or 88 bytes further
// back (where Wine 8 hands the pointer). The header is "PERF" in UTF-16 with
// HeaderLength equal to TotalByteLength, of at most 120 bytes; nothing
// before the header is read.
BYTE *find_header_end(BYTE *ptr) {
  for (size_t back : {(size_t)0, sizeof(PERF_DATA_BLOCK)}) {
    BYTE *end = ptr - back;
    for (size_t len = sizeof(PERF_DATA_BLOCK); len <= 120; len += 2) {
      const PERF_DATA_BLOCK *b = (const PERF_DATA_BLOCK *)(end - len);
      if (memcmp(b->Signature, L"PERF", 8) == 0 && b->HeaderLength == len && b->TotalByteLength == len)
        return end;
    }
  }
  return 0;
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE inst, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) self = inst;
  return TRUE;
}

DWORD WINAPI ZebPerfOpen(LPWSTR) { return ERROR_SUCCESS; }

DWORD WINAPI ZebPerfClose() { return ERROR_SUCCESS; }

// Collect(query, data, bytes, objects): writes the objects the query asks
// for at *data, at most *bytes bytes; on return *data points after them and
// *bytes and *objects say how much was written. ERROR_MORE_DATA when they do
// not fit (with *bytes and *objects 0).
DWORD WINAPI ZebPerfCollect(LPWSTR query, LPVOID *data, LPDWORD bytes, LPDWORD objects) {
  BYTE *start = (BYTE *)*data;
  DWORD room = *bytes;
  *bytes = 0;
  *objects = 0;
  bool process = asks_for(query, 230), system = asks_for(query, 2) || asks_for(query, 674);
  if (!process && !system) return ERROR_SUCCESS;
  // Objects go right after the header the caller wrote, so that a reader
  // walking from the header's length finds them.
  // The room the caller gives counts from there too (measured under Wine 8,
  // whose pointer lies 88 bytes further on), so it is not widened.
  if (BYTE *end = find_header_end(start)) start = end;
  zebperf::block out;
  DWORD count = 0;
  ULONGLONG t = now();
  if (process) {
    zebperf::instances list;
    std::wstring fx = fixture_name();
    bool ok = fx.empty() ? snapshot(list) : zebperf::read_fixture(fx, list, out);
    if (ok) {
      if (!out.raw) zebperf::put_object(out, 230, list, t);
      ++count;
    }
  }
  if (system) {
    ULONGLONG boot = t - GetTickCount64() * 10000ULL;
    zebperf::put_single(out, 2, zebperf::counter{674, 8, boot}, t);
    ++count;
  }
  if (out.bytes.size() > room) return ERROR_MORE_DATA;
  memcpy(start, out.bytes.data(), out.bytes.size());
  *data = start + out.bytes.size();
  *bytes = (DWORD)out.bytes.size();
  *objects = count;
  return ERROR_SUCCESS;
}

HRESULT WINAPI DllRegisterServer() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(self, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return E_FAIL;
  HKEY k;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, perf_key, 0, 0, 0, KEY_WRITE, 0, &k, 0) != ERROR_SUCCESS) return E_FAIL;
  auto sz = [&](const wchar_t *name, const wchar_t *v) {
    return RegSetValueExW(k, name, 0, REG_SZ, (const BYTE *)v, (DWORD)((wcslen(v) + 1) * sizeof(wchar_t)));
  };
  LONG r = sz(L"Library", path);
  if (r == ERROR_SUCCESS) r = sz(L"Open", L"ZebPerfOpen");
  if (r == ERROR_SUCCESS) r = sz(L"Collect", L"ZebPerfCollect");
  if (r == ERROR_SUCCESS) r = sz(L"Close", L"ZebPerfClose");
  RegCloseKey(k);
  if (r != ERROR_SUCCESS) return E_FAIL;
  // The index of the last counter name, which readers of the name table
  // look up first; written only where the system has none, and marked so
  // that unregistering removes only what was written here.
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, perflib_key, 0, 0, 0, KEY_READ | KEY_WRITE, 0, &k, 0) == ERROR_SUCCESS) {
    DWORD type, v, size = sizeof v;
    if (RegQueryValueExA(k, "Last Counter", 0, &type, (BYTE *)&v, &size) != ERROR_SUCCESS) {
      v = 1847;
      RegSetValueExA(k, "Last Counter", 0, REG_DWORD, (const BYTE *)&v, sizeof v);
      HKEY s;
      if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, service_key, 0, KEY_WRITE, &s) == ERROR_SUCCESS) {
        DWORD one = 1;
        RegSetValueExA(s, "LastCounterWritten", 0, REG_DWORD, (const BYTE *)&one, sizeof one);
        RegCloseKey(s);
      }
    }
    RegCloseKey(k);
  }
  return S_OK;
}

HRESULT WINAPI DllUnregisterServer() {
  HKEY s;
  DWORD written = 0;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, service_key, 0, KEY_READ, &s) == ERROR_SUCCESS) {
    DWORD type, size = sizeof written;
    RegQueryValueExA(s, "LastCounterWritten", 0, &type, (BYTE *)&written, &size);
    RegCloseKey(s);
  }
  if (written) {
    HKEY k;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, perflib_key, 0, KEY_WRITE, &k) == ERROR_SUCCESS) {
      RegDeleteValueA(k, "Last Counter");
      RegCloseKey(k);
    }
  }
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, perf_key);
  LONG r = RegDeleteKeyA(HKEY_LOCAL_MACHINE, service_key);
  return r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND ? S_OK : E_FAIL;
}

}  // extern "C"
