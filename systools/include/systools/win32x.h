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
#define HIGH_PRIORITY_CLASS 0x80
#define IDLE_PRIORITY_CLASS 0x40
#define NORMAL_PRIORITY_CLASS 0x20
#define REALTIME_PRIORITY_CLASS 0x100
#define CREATE_SEPARATE_WOW_VDM 0x800
#define STARTF_USESIZE 0x2
#define STARTF_USEPOSITION 0x4
#define STARTF_USECOUNTCHARS 0x8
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

/* Console output */
WINBASEAPI BOOL WINAPI FillConsoleOutputCharacterA(HANDLE, CHAR, DWORD, COORD, LPDWORD);
WINBASEAPI BOOL WINAPI FillConsoleOutputAttribute(HANDLE, WORD, DWORD, COORD, LPDWORD);
WINBASEAPI BOOL WINAPI SetConsoleCursorPosition(HANDLE, COORD);
WINBASEAPI BOOL WINAPI SetConsoleScreenBufferSize(HANDLE, COORD);
WINBASEAPI BOOL WINAPI SetConsoleWindowInfo(HANDLE, BOOL, const SMALL_RECT *);

/* Windows */
typedef struct _RECT { LONG left, top, right, bottom; } RECT;
#define SW_HIDE 0
#define SW_SHOW 5
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
WINUSERAPI BOOL WINAPI ShowWindow(HWND, int);
WINUSERAPI HWND WINAPI GetDesktopWindow(void);
WINUSERAPI BOOL WINAPI GetWindowRect(HWND, RECT *);

/* Global memory and the clipboard */
typedef HANDLE HGLOBAL;
#define GMEM_MOVEABLE 0x0002
#define GMEM_DDESHARE 0x2000
#define CF_TEXT 1
WINBASEAPI HGLOBAL WINAPI GlobalAlloc(UINT, SIZE_T);
WINBASEAPI HGLOBAL WINAPI GlobalReAlloc(HGLOBAL, SIZE_T, UINT);
WINBASEAPI HGLOBAL WINAPI GlobalFree(HGLOBAL);
WINBASEAPI LPVOID WINAPI GlobalLock(HGLOBAL);
WINBASEAPI BOOL WINAPI GlobalUnlock(HGLOBAL);
WINBASEAPI SIZE_T WINAPI GlobalSize(HGLOBAL);
WINUSERAPI BOOL WINAPI OpenClipboard(HWND);
WINUSERAPI BOOL WINAPI CloseClipboard(void);
WINUSERAPI BOOL WINAPI EmptyClipboard(void);
WINUSERAPI HANDLE WINAPI SetClipboardData(UINT, HANDLE);
WINUSERAPI HANDLE WINAPI GetClipboardData(UINT);
WINUSERAPI UINT WINAPI EnumClipboardFormats(UINT);

/* Common file dialogs: the record as Windows NT 4 has it (76 bytes). */
typedef UINT_PTR (WINAPI *LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
typedef struct tagOFNA {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCSTR lpstrFilter;
  LPSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;
  LPSTR lpstrFile;
  DWORD nMaxFile;
  LPSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCSTR lpstrInitialDir;
  LPCSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
} OPENFILENAMEA;
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_ENABLETEMPLATE 0x00000040
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_SHAREAWARE 0x00004000
__declspec(dllimport) BOOL WINAPI GetOpenFileNameA(OPENFILENAMEA *);
__declspec(dllimport) BOOL WINAPI GetSaveFileNameA(OPENFILENAMEA *);

#ifdef __cplusplus
}
#endif
#endif
