// Whether the processor has SSE2 and the system keeps its registers across
// task switches: the one question the byte scans ask before taking sixteen
// bytes at a time.
#include <zeb/misc.h>
#include <zeb/win32.h>

extern "C" int m_has_sse2(void) {
  static int known = -1;
  if (known < 0) {
    // The call answers for the processor and the system together; a system
    // without it (Windows 95) takes the plain loops.
    typedef BOOL(WINAPI * Fn)(DWORD);
    enum { PF_XMMI64_INSTRUCTIONS_AVAILABLE = 10 };
    HMODULE k = GetModuleHandleA("kernel32.dll");
    Fn f = k ? (Fn)(void *)GetProcAddress(k, "IsProcessorFeaturePresent") : nullptr;
    known = f && f(PF_XMMI64_INSTRUCTIONS_AVAILABLE) ? 1 : 0;
  }
  return known;
}
