/* The Win32 calls of the system tools beyond the runtime's own declarations
   (zeb/win32.h): registry, clipboard and global memory, console output,
   windows, common dialogs. Names and values follow the Win32 documentation. */
#ifndef SYSTOOLS_WIN32X_H
#define SYSTOOLS_WIN32X_H
#include <zeb/win32.h>

#ifdef __cplusplus
extern "C" {
#endif

#define WINUSERAPI __declspec(dllimport)

/* Files */
WINBASEAPI BOOL WINAPI CopyFileA(LPCSTR, LPCSTR, BOOL);
WINBASEAPI DWORD WINAPI SearchPathA(LPCSTR, LPCSTR, LPCSTR, DWORD, LPSTR, LPSTR *);

/* Registry */
typedef LONG LSTATUS;
typedef DWORD REGSAM;
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)0x80000001UL)
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)0x80000002UL)
#define HKEY_PERFORMANCE_DATA ((HKEY)(ULONG_PTR)0x80000004UL)
#define KEY_QUERY_VALUE 0x0001
#define KEY_READ 0x20019
#define REG_DWORD 4
WINBASEAPI LSTATUS WINAPI RegOpenKeyExA(HKEY, LPCSTR, DWORD, REGSAM, HKEY *);
WINBASEAPI LSTATUS WINAPI RegQueryValueExA(HKEY, LPCSTR, LPDWORD, LPDWORD, BYTE *, LPDWORD);
WINBASEAPI LSTATUS WINAPI RegCloseKey(HKEY);

/* Performance data */
typedef struct _PERF_DATA_BLOCK {
  WCHAR Signature[4];
  DWORD LittleEndian, Version, Revision, TotalByteLength, HeaderLength, NumObjectTypes;
  LONG DefaultObject;
  SYSTEMTIME SystemTime;
  LONGLONG PerfTime, PerfFreq, PerfTime100nSec;
  DWORD SystemNameLength, SystemNameOffset;
} PERF_DATA_BLOCK;
typedef struct _PERF_OBJECT_TYPE {
  DWORD TotalByteLength, DefinitionLength, HeaderLength, ObjectNameTitleIndex;
  LPWSTR ObjectNameTitle;
  DWORD ObjectHelpTitleIndex;
  LPWSTR ObjectHelpTitle;
  DWORD DetailLevel, NumCounters;
  LONG DefaultCounter, NumInstances;
  DWORD CodePage;
  LONGLONG PerfTime, PerfFreq;
} PERF_OBJECT_TYPE;
typedef struct _PERF_COUNTER_DEFINITION {
  DWORD ByteLength, CounterNameTitleIndex;
  LPWSTR CounterNameTitle;
  DWORD CounterHelpTitleIndex;
  LPWSTR CounterHelpTitle;
  LONG DefaultScale;
  DWORD DetailLevel, CounterType, CounterSize, CounterOffset;
} PERF_COUNTER_DEFINITION;
typedef struct _PERF_INSTANCE_DEFINITION {
  DWORD ByteLength, ParentObjectTitleIndex, ParentObjectInstance;
  LONG UniqueID;
  DWORD NameOffset, NameLength;
} PERF_INSTANCE_DEFINITION;
#define CP_OEMCP 1

#ifdef __cplusplus
}
#endif
#endif
