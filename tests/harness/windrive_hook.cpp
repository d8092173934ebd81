// windhook.dll: the window driver's hook, loaded into the program under test.
//
// Another process cannot read a window's menu (GetMenuItemCount answers -1
// there), nor know when a program has handled what was posted to it; this
// hook runs inside the program's thread and does both (windrive_hook.h).
#include <windows.h>

#include <string>

#include "windrive_hook.h"

namespace {

// Answers requests that arrive as messages in the program's own queue. WindriveGetMsg picks out
// the registered message or the marker key as the thread removes it, Handle works out the answer
// as text, and Reply sends it back with the request's lParam as the tag. DllMain must have set
// g_hookMessage first; while it is zero, requests are ignored.
UINT g_hookMessage;

void Reply(HWND to, LPARAM tag, const std::string &data) {
  COPYDATASTRUCT cds;
  cds.dwData = static_cast<ULONG_PTR>(tag);
  cds.cbData = static_cast<DWORD>(data.size());
  cds.lpData = const_cast<char *>(data.data());
  DWORD_PTR result;
  // WM_COPYDATA has to be sent, not posted, because the data need only live until the call
  // returns. The timeout limits how long a stuck receiver can hold up the program's thread.
  SendMessageTimeoutA(to, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_ABORTIFHUNG, 5000,
                      &result);
}

void DumpMenu(HWND owner, HMENU menu, int depth, std::string &out) {
  int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i) {
    char text[512] = "";
    MENUITEMINFOA mii = {};
    mii.cbSize = sizeof mii;
    mii.fMask = MIIM_ID | MIIM_STATE | MIIM_SUBMENU | MIIM_FTYPE | MIIM_STRING;
    mii.dwTypeData = text;
    // GetMenuItemInfoA overwrites cch with the text's length, so the structure is rebuilt for each
    // item.
    mii.cch = sizeof text - 1;
    if (!GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &mii)) continue;
    text[sizeof text - 1] = 0;
    std::string flags;
    if (mii.hSubMenu) flags += 'p';
    if (mii.fType & MFT_SEPARATOR) flags += 's';
    if (mii.fState & (MFS_GRAYED | MFS_DISABLED)) flags += 'g';
    if (mii.fState & MFS_CHECKED) flags += 'c';
    if (mii.fState & MFS_DEFAULT) flags += 'd';
    char head[64];
    // A ticked item 202 inside a pop-up gives "1\t202\tc\t&Ticked"; a pop-up itself is listed with
    // id 0.
    wsprintfA(head, "%d\t%u\t", depth, mii.hSubMenu ? 0u : mii.wID);
    out += head;
    out += flags.empty() ? "-" : flags;
    out += '\t';
    out += (mii.fType & MFT_SEPARATOR) ? "" : text;
    out += '\n';
    if (mii.hSubMenu) {
      // What opening the pop-up does: the program updates its items first.
      SendMessageA(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(mii.hSubMenu),
                   MAKELPARAM(i, 0));
      DumpMenu(owner, mii.hSubMenu, depth + 1, out);
    }
  }
}

unsigned GdiHighWater() {
  HBRUSH made[2000];
  int n = 0;
  unsigned high = 0;
  // All brushes are kept until the count is done, so each must take a new slot. If creation fails
  // early, n holds how many there are to delete.
  for (; n < 2000; ++n) {
    made[n] = CreateSolidBrush(RGB(n & 255, 0, 0));
    if (!made[n]) break;
    unsigned slot = LOWORD(reinterpret_cast<ULONG_PTR>(made[n]));
    if (slot > high) high = slot;
  }
  while (n > 0) DeleteObject(made[--n]);
  return high;
}

void Handle(const MSG &m) {
  HWND reply = reinterpret_cast<HWND>(m.wParam);
  std::string out;
  switch (m.lParam & 15) {
    case kHookPing: out = "pong"; break;
    case kHookMenu:
    case kHookSysMenu: {
      HMENU menu = (m.lParam & 15) == kHookMenu ? GetMenu(m.hwnd) : GetSystemMenu(m.hwnd, FALSE);
      if (menu) {
        SendMessageA(m.hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
        DumpMenu(m.hwnd, menu, 0, out);
      }
      break;
    }
    case kHookGdi: out = std::to_string(GdiHighWater()); break;
    default: out = "unknown operation";
  }
  Reply(reply, m.lParam, out);
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK
    WindriveGetMsg(int code, WPARAM wParam, LPARAM lParam) {
  // A peek that leaves the message queued also calls the hook; acting only on removal avoids
  // answering twice.
  if (code == HC_ACTION && wParam == PM_REMOVE) {
    MSG *m = reinterpret_cast<MSG *>(lParam);
    if ((m->message == WM_KEYDOWN || m->message == WM_KEYUP) && m->wParam == WINDRIVE_MARKER_KEY) {
      if (m->message == WM_KEYUP) {
        // Bits 16 to 23 of lParam are the scan code: 0x25 gives (0x25 << 4) | 4 = 0x254.
        HWND reply = FindWindowExA(HWND_MESSAGE, nullptr, WINDRIVE_REPLY_CLASS, nullptr);
        if (reply)
          Reply(reply, static_cast<LPARAM>((((m->lParam >> 16) & 0xFF) << 4) | kHookMarker), "");
      }
      m->message = WM_NULL;
    } else if (g_hookMessage && m->message == g_hookMessage) {
      MSG copy = *m;
      m->message = WM_NULL;  // the program never sees it
      Handle(copy);
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_hookMessage = RegisterWindowMessageA(WINDRIVE_HOOK_MESSAGE);
  return TRUE;
}
