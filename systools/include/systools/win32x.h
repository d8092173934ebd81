/* The Win32 calls of the system tools beyond the runtime's own declarations
   (zeb/win32.h): registry, clipboard and global memory, console output,
   windows, common dialogs. Names and values follow the Win32 documentation. */
#ifndef SYSTOOLS_WIN32X_H
#define SYSTOOLS_WIN32X_H
#include <zeb/win32.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Files */
WINBASEAPI BOOL WINAPI CopyFileA(LPCSTR, LPCSTR, BOOL);
/* Returns the length without the NUL when the path fits, the size needed including the NUL when
   the buffer is too small, and 0 on failure, so a result is good only when nonzero and below the
   buffer size. */
WINBASEAPI DWORD WINAPI SearchPathA(LPCSTR, LPCSTR, LPCSTR, DWORD, LPSTR, LPSTR *);

/* Registry */
typedef LONG LSTATUS;
typedef DWORD REGSAM;
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)0x80000001UL)
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)0x80000002UL)
#define HKEY_PERFORMANCE_DATA ((HKEY)(ULONG_PTR)0x80000004UL)
#define KEY_QUERY_VALUE 0x0001
/* Already holds the KEY_QUERY_VALUE bit, along with the rights to list subkeys and to be notified
   of changes. */
#define KEY_READ 0x20019
#define REG_DWORD 4
#define HIGH_PRIORITY_CLASS 0x80
#define IDLE_PRIORITY_CLASS 0x40
#define NORMAL_PRIORITY_CLASS 0x20
#define REALTIME_PRIORITY_CLASS 0x100
#define CREATE_SEPARATE_WOW_VDM 0x800
/* Bits of STARTUPINFO's dwFlags; the matching size, position or character-count members are
   ignored unless their bit is set. */
#define STARTF_USESIZE 0x2
#define STARTF_USEPOSITION 0x4
#define STARTF_USECOUNTCHARS 0x8
WINBASEAPI LSTATUS WINAPI RegOpenKeyExA(HKEY, LPCSTR, DWORD, REGSAM, HKEY *);
/* The last argument goes both ways: the buffer's size on entry, the bytes stored on return. A null
   data pointer asks for the size alone. */
WINBASEAPI LSTATUS WINAPI RegQueryValueExA(HKEY, LPCSTR, LPDWORD, LPDWORD, BYTE *, LPDWORD);
WINBASEAPI LSTATUS WINAPI RegCloseKey(HKEY);

/* Performance data */
typedef struct _PERF_DATA_BLOCK {
  /* perf_source.cpp lays this and the next three structures over raw answer bytes, so the order
     and width of the members must stay as they are. */
  WCHAR Signature[4];
  DWORD LittleEndian, Version, Revision, TotalByteLength, HeaderLength, NumObjectTypes;
  LONG DefaultObject;
  SYSTEMTIME SystemTime;
  LONGLONG PerfTime, PerfFreq, PerfTime100nSec;
  DWORD SystemNameLength, SystemNameOffset;
} PERF_DATA_BLOCK;
/* TotalByteLength leads to the next object, HeaderLength to the first counter definition and
   DefinitionLength to the first instance, all from the object's start. */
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
  /* NameOffset counts from the start of the instance, and NameLength is in bytes, two per UTF-16
     unit. */
  DWORD NameOffset, NameLength;
} PERF_INSTANCE_DEFINITION;
#define CP_OEMCP 1

/* Console output */
WINBASEAPI BOOL WINAPI FillConsoleOutputCharacterA(HANDLE, CHAR, DWORD, COORD, LPDWORD);
WINBASEAPI BOOL WINAPI FillConsoleOutputAttribute(HANDLE, WORD, DWORD, COORD, LPDWORD);
WINBASEAPI BOOL WINAPI SetConsoleCursorPosition(HANDLE, COORD);
/* The buffer may not become smaller than the window, so shrinking needs the window reduced first. */
WINBASEAPI BOOL WINAPI SetConsoleScreenBufferSize(HANDLE, COORD);
WINBASEAPI BOOL WINAPI SetConsoleWindowInfo(HANDLE, BOOL, const SMALL_RECT *);

/* Windows, the clipboard and the file dialogs beyond <zeb/win32.h> */
WINUSERAPI HWND WINAPI GetDesktopWindow(void);
/* Start with 0 and pass each result back in, with the clipboard open; 0 ends the list. */
WINUSERAPI UINT WINAPI EnumClipboardFormats(UINT);
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_ENABLETEMPLATE 0x00000040
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_SHAREAWARE 0x00004000

#ifdef __cplusplus
}
#endif
#endif
