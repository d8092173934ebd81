// The same windows as layer_bench, written on Win32 alone: an MDI frame with
// a tool-bar window painting three buttons, a status-bar window and one MDI
// child holding a list box and a button.
//   plain_bench start FILE   process start to the end of the first paint
//   plain_bench route FILE   one command sent to a bare window procedure
#include <windows.h>

#include <cstring>

#include "common.h"

namespace {

const char *g_file;
bool g_route, g_painted;
int g_count;
// Filled in while FrameProc handles WM_CREATE. Until then g_client is null, and the frame's
// earlier messages reach DefFrameProcA that way.
HWND g_frame, g_client, g_child, g_list, g_bar, g_status;
HFONT g_font;

// Serves both bars, which share the class PlainBar; comparing h with g_status picks what to paint.
LRESULT CALLBACK BarProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    FillRect(dc, &ps.rcPaint, GetSysColorBrush(COLOR_BTNFACE));
    if (h == g_status) {
      // The status bar: a pane with a text, in the bars' font.
      RECT r;
      GetClientRect(h, &r);
      InflateRect(&r, -2, -2);
      DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
      HGDIOBJ old = SelectObject(dc, g_font);
      SetBkMode(dc, TRANSPARENT);
      DrawTextA(dc, "ready", 5, &r, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
      SelectObject(dc, old);
      EndPaint(h, &ps);
      return 0;
    }
    // One bitmap serves all three buttons. It is loaded and deleted within each paint, so nothing
    // is held between paints.
    HBITMAP glyph = LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(300));
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, glyph);
    for (int i = 0; i < 3; ++i) {
      // Buttons touch: for i = 1 the box runs from x 26 to 50. The 16x15 glyph then lands at 30,6,
      // leaving 4 pixels on every side of the 24x23 box.
      RECT r = {2 + 24 * i, 2, 26 + 24 * i, 25};
      DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
      BitBlt(dc, r.left + 4, r.top + 4, 16, 15, mem, 0, 0, SRCCOPY);
    }
    // The glyph must be out of the DC before DeleteObject, which fails on a bitmap still selected.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(glyph);
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProcA(h, msg, w, l);
}

LRESULT CALLBACK ChildProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_CREATE) {
    HINSTANCE inst = GetModuleHandleA(nullptr);
    g_list =
        CreateWindowA("LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_BORDER | LBS_NOTIFY | WS_VSCROLL, 0,
                      0, 200, 150, h, reinterpret_cast<HMENU>(10), inst, nullptr);
    CreateWindowA("BUTTON", "Button", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 160, 80, 24, h,
                  reinterpret_cast<HMENU>(11), inst, nullptr);
  }
  return DefMDIChildProcA(h, msg, w, l);
}

// The bars take 27 + 25 = 52 pixels and the MDI client the rest: at a height of 400 it spans 27 to
// 375, with the status bar below.
void Layout() {
  RECT r;
  GetClientRect(g_frame, &r);
  MoveWindow(g_bar, 0, 0, r.right, 27, TRUE);
  MoveWindow(g_status, 0, r.bottom - 25, r.right, 25, TRUE);
  MoveWindow(g_client, 0, 27, r.right, r.bottom - 52, TRUE);
}

LRESULT CALLBACK FrameProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_CREATE: {
      HINSTANCE inst = GetModuleHandleA(nullptr);
      // The frame's first submenu receives the list of open children, whose command ids count up
      // from 0xFF00, clear of kCommand and the control ids.
      CLIENTCREATESTRUCT ccs = {GetSubMenu(GetMenu(h), 0), 0xFF00};
      // The layer's MDI client styles: scroll bars to reach children
      // beyond its edges (Wine draws them at every non-client paint).
      g_client = CreateWindowExA(WS_EX_CLIENTEDGE, "MDICLIENT", "",
                                 WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS |
                                     WS_VSCROLL | WS_HSCROLL,
                                 0, 0, 0, 0, h, nullptr, inst, &ccs);
      // Both bars start with no size; Layout places them at the frame's first WM_SIZE.
      g_bar = CreateWindowA("PlainBar", "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, h, nullptr, inst,
                            nullptr);
      g_status = CreateWindowA("PlainBar", "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, h, nullptr, inst,
                               nullptr);
      MDICREATESTRUCTA mcs = {"PlainChild", "Child", inst, CW_USEDEFAULT, CW_USEDEFAULT, 300,
                              250,          0,       0};
      // Sent, not posted: ChildProc has run its WM_CREATE, and so set g_list, before this returns.
      g_child = reinterpret_cast<HWND>(
          SendMessageA(g_client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
      return 0;
    }
    // Not passed on, since DefFrameProcA would stretch the MDI client over the whole client area,
    // bars included.
    case WM_SIZE: Layout(); return 0;
    case WM_PAINT: {
      LRESULT r = DefFrameProcA(h, g_client, msg, w, l);
      // Only the first paint posts WM_USER; posting lets this paint return before the measurement
      // starts.
      if (!g_painted) {
        g_painted = true;
        PostMessageA(h, WM_USER, 0, 0);
      }
      return r;
    }
    case WM_USER:
      UpdateWindow(h);
      if (g_route) {
        SetFocus(g_list);
        winbench::Result(g_file, "route_ns",
                         winbench::TimeCommands(h, winbench::kCommand, winbench::kRounds));
      } else {
        winbench::Result(g_file, "start_ms", winbench::SinceStart());
      }
      PostQuitMessage(0);
      return 0;
    // Other ids, such as those of the window list, must go on to DefFrameProcA, which acts on
    // them.
    case WM_COMMAND:
      if (LOWORD(w) == winbench::kCommand) {
        ++g_count;
        return 0;
      }
      break;
    case WM_DESTROY: PostQuitMessage(0); return 0;
  }
  return DefFrameProcA(h, g_client, msg, w, l);
}

}  // namespace

int WINAPI WinMain(HINSTANCE inst, HINSTANCE, LPSTR, int show) {
  if (__argc < 3) return 2;
  g_route = !strcmp(__argv[1], "route");
  g_file = __argv[2];
  WNDCLASSA wc = {};
  wc.hInstance = inst;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpfnWndProc = FrameProc;
  wc.lpszClassName = "PlainFrame";
  // Registration copies the structure, so wc is reused with a new procedure and name. All three
  // classes must exist before the frame, whose WM_CREATE uses the other two.
  RegisterClassA(&wc);
  wc.lpfnWndProc = ChildProc;
  wc.lpszClassName = "PlainChild";
  RegisterClassA(&wc);
  wc.lpfnWndProc = BarProc;
  wc.lpszClassName = "PlainBar";
  RegisterClassA(&wc);
  // The bars' font: 10-point "MS Sans Serif", as the layer's gadget windows have.
  HDC sdc = GetDC(nullptr);
  // A negative height asks for character height without internal leading: at 96 dpi, 10 * 96 / 72
  // rounds to 13, giving -13.
  g_font = CreateFontA(-MulDiv(10, GetDeviceCaps(sdc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, 0, 0, 0,
                       DEFAULT_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
  ReleaseDC(nullptr, sdc);
  HMENU menu = LoadMenuA(inst, MAKEINTRESOURCEA(100));
  g_frame = CreateWindowA("PlainFrame", "Bench", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 20, 20, 640,
                          480, nullptr, menu, inst, nullptr);
  ShowWindow(g_frame, show);
  // Paints at once, ahead of the loop; the WM_USER this posts waits until the loop fetches it.
  UpdateWindow(g_frame);
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    // Handles MDI keys such as Ctrl+F6; a message it has taken must not be dispatched again.
    if (!TranslateMDISysAccel(g_client, &m)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }
  return 0;
}
