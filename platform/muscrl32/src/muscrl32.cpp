// The MicroScroll spin-button control: two halves that notify the parent
// with code 0 (one step up) and 1 (one step down).
#include <windows.h>

#include <initializer_list>
#include <new>

namespace {

// Implements a window class for a button split into two halves, which sends its parent a
// WM_COMMAND for each step. Loading the DLL registers the class; ControlProc then gives each
// window a State at WM_NCCREATE and frees it at WM_NCDESTROY. A mouse press records the half,
// takes the capture and starts a timer that repeats the step until Release undoes all three.
// Painting and hit testing both work from HalfRect, so what is drawn is what responds.
const char kClassName[] = "MicroScroll";
constexpr UINT_PTR kRepeatTimer = 1;
// Milliseconds: a half held for 650 ms steps at about 0, 400, 500 and 600.
constexpr UINT kFirstDelay = 400, kRepeatDelay = 100;
// kUp and kDown go to the parent as the notification code, so their values are part of the
// interface.
enum Half { kNone = -1, kUp = 0, kDown = 1 };

HINSTANCE g_module;

// Per-control state, kept in the window's extra bytes.
struct State {
  int pressed = kNone;   // the half held down
  bool inside = false;   // the pointer over the held half
};

// Null before WM_NCCREATE has stored the pointer and after WM_NCDESTROY has cleared it, so callers
// must check.
State *StateOf(HWND w) { return reinterpret_cast<State *>(GetWindowLongPtrA(w, 0)); }

// A square control counts as vertical.
bool Horizontal(HWND w) {
  RECT r;
  GetClientRect(w, &r);
  return r.right - r.left > r.bottom - r.top;
}

// The halves meet without overlap, as a rectangle's right and bottom edges are exclusive: a height
// of 21 gives rows 0 to 9 and 10 to 20.
RECT HalfRect(HWND w, int half) {
  RECT r;
  GetClientRect(w, &r);
  if (Horizontal(w)) {
    int mid = (r.left + r.right) / 2;
    if (half == kUp) r.right = mid; else r.left = mid;
  } else {
    int mid = (r.top + r.bottom) / 2;
    if (half == kUp) r.bottom = mid; else r.top = mid;
  }
  return r;
}

int HalfAt(HWND w, POINT p) {
  for (int h : {kUp, kDown}) {
    RECT r = HalfRect(w, h);
    if (PtInRect(&r, p)) return h;
  }
  return kNone;
}

void Notify(HWND w, int half) {
  HWND parent = GetParent(w);
  if (!parent || !IsWindowEnabled(w)) return;
  int id = GetDlgCtrlID(w);
  // Synchronous: the parent's handler runs before this returns and may disable or destroy the
  // control.
  SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, half), reinterpret_cast<LPARAM>(w));
}

// An arrow of the half: a filled triangle pointing up or down (left or
// right for a horizontal control; the upper half is the left one).
void PaintArrow(HDC dc, RECT r, int half, bool horizontal, bool enabled, int shift) {
  int cx = (r.left + r.right) / 2 + shift, cy = (r.top + r.bottom) / 2 + shift;
  // A quarter of the width across the arrow, held between 2 and 4 pixels: 10 gives 2, 16 gives 4.
  int size = (horizontal ? r.bottom - r.top : r.right - r.left) / 4;
  if (size < 2) size = 2;
  if (size > 4) size = 4;
  POINT pt[3];
  if (!horizontal) {
    // dir points the tip. For an up arrow of size 4 the base lies at cy + 2 and the tip at cy - 2.
    int dir = half == kUp ? -1 : 1;
    pt[0] = POINT{cx - size, cy - dir * size / 2};
    pt[1] = POINT{cx + size, cy - dir * size / 2};
    pt[2] = POINT{cx, cy + dir * (size + 1) / 2};
  } else {
    int dir = half == kUp ? -1 : 1;
    pt[0] = POINT{cx - dir * size / 2, cy - size};
    pt[1] = POINT{cx - dir * size / 2, cy + size};
    pt[2] = POINT{cx + dir * (size + 1) / 2, cy};
  }
  COLORREF c = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  HBRUSH b = CreateSolidBrush(c);
  HPEN p = CreatePen(PS_SOLID, 1, c);
  HGDIOBJ ob = SelectObject(dc, b), op = SelectObject(dc, p);
  Polygon(dc, pt, 3);
  // The old objects go back first, since a brush or pen must not be deleted while selected into a
  // device context.
  SelectObject(dc, ob);
  SelectObject(dc, op);
  DeleteObject(b);
  DeleteObject(p);
}

void Paint(HWND w) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  State *s = StateOf(w);
  bool enabled = IsWindowEnabled(w) != FALSE;
  bool horizontal = Horizontal(w);
  for (int h : {kUp, kDown}) {
    RECT r = HalfRect(w, h);
    bool down = s && s->pressed == h && s->inside;
    DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (down ? DFCS_PUSHED : 0));
    PaintArrow(dc, r, h, horizontal, enabled, down ? 1 : 0);
  }
  EndPaint(w, &ps);
}

void Release(HWND w, State *s) {
  if (s->pressed == kNone) return;
  // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back here; the nested call then
  // returns at the first test.
  s->pressed = kNone;
  s->inside = false;
  KillTimer(w, kRepeatTimer);
  if (GetCapture() == w) ReleaseCapture();
  InvalidateRect(w, nullptr, FALSE);
}

LRESULT CALLBACK ControlProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  State *s = StateOf(w);
  switch (msg) {
    case WM_NCCREATE: {
      s = new (std::nothrow) State;
      // FALSE makes the window's creation fail.
      if (!s) return FALSE;
      SetWindowLongPtrA(w, 0, reinterpret_cast<LONG_PTR>(s));
      break;
    }
    case WM_NCDESTROY:
      delete s;
      SetWindowLongPtrA(w, 0, 0);
      break;
    case WM_PAINT:
      Paint(w);
      return 0;
    case WM_ERASEBKGND:
      // The two halves cover the whole client area, so erasing first would only add flicker.
      return 1;
    case WM_ENABLE:
      if (s && !wp) Release(w, s);
      InvalidateRect(w, nullptr, FALSE);
      return 0;
    case WM_GETDLGCODE:
      // Keeps a dialog from using the arrow keys to move the focus.
      return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
    // With CS_DBLCLKS the second of two quick presses arrives as a double click; it must step too.
    case WM_LBUTTONDBLCLK: {
      if (!s || !IsWindowEnabled(w)) return 0;
      POINT p = {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      int h = HalfAt(w, p);
      if (h == kNone) return 0;
      s->pressed = h;
      s->inside = true;
      SetCapture(w);
      SetTimer(w, kRepeatTimer, kFirstDelay, nullptr);
      InvalidateRect(w, nullptr, FALSE);
      // Shows the pressed look before the parent's handler, which may be slow, runs.
      UpdateWindow(w);
      Notify(w, h);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s && s->pressed != kNone) {
        // Signed, because under capture the pointer can be left of or above the window.
        POINT p = {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        bool inside = HalfAt(w, p) == s->pressed;
        if (inside != s->inside) {
          s->inside = inside;
          InvalidateRect(w, nullptr, FALSE);
        }
      }
      return 0;
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
      if (s) Release(w, s);
      return 0;
    case WM_CAPTURECHANGED:
      if (s && reinterpret_cast<HWND>(lp) != w) Release(w, s);
      return 0;
    case WM_TIMER:
      if (wp == kRepeatTimer && s && s->pressed != kNone) {
        // Restarted before notifying, so that a Release caused by the parent's handler also stops
        // this timer. With the pointer off the half the timer keeps running without stepping, and
        // steps resume when it returns.
        SetTimer(w, kRepeatTimer, kRepeatDelay, nullptr);
        if (s->inside) Notify(w, s->pressed);
        return 0;
      }
      break;
    case WM_KEYDOWN:
      if (wp == VK_UP || wp == VK_RIGHT) {
        Notify(w, kUp);
        return 0;
      }
      if (wp == VK_DOWN || wp == VK_LEFT) {
        Notify(w, kDown);
        return 0;
      }
      break;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

bool Register() {
  WNDCLASSA wc = {};
  // CS_GLOBALCLASS lets other modules in the process create the control; the redraw styles repaint
  // it whole on resizing, as both halves move.
  wc.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  wc.lpfnWndProc = ControlProc;
  wc.cbWndExtra = sizeof(State *);
  wc.hInstance = g_module;
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kClassName;
  // A class already registered under this name counts as success.
  return RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    // Set before Register, which puts it in the class; returning FALSE here makes the DLL fail to
    // load.
    g_module = module;
    DisableThreadLibraryCalls(module);
    return Register() ? TRUE : FALSE;
  }
  if (reason == DLL_PROCESS_DETACH) UnregisterClassA(kClassName, g_module);
  return TRUE;
}
