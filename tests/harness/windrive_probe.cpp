// windrive_probe: a small window program that the harness's own tests drive.
//
//   windrive_probe [surprise] [title TEXT]
//
// A frame (class "WindriveProbe") with a menu, an edit (10), a list (11), a
// drop-down list (12), a button (13) and a red square painted at client
// (200, 10) - (260, 70). File/Ask (101) asks Yes/No and shows the answer in
// the edit; File/Copy (103) puts the edit's text on the clipboard; File/Exit
// (102) closes (exit status 7). It answers "ZEB_TEST_QUERY" with the edit's
// text by WM_COPYDATA. "surprise" makes it pop a box nobody expects.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// Runs one frame window whose edit control shows the outcome of Ask, the button and mouse clicks,
// so a test can read it back through the query message. WinMain parses the arguments and registers
// the query before creating the frame, because WM_CREATE runs inside CreateWindowA and already
// reads g_surprise. FrameProc then stores the control handles in the globals that its later
// messages use. Closing the frame ends the message loop and supplies the exit status.
HWND g_edit, g_list, g_combo;
UINT g_query;
bool g_surprise;

// The pop-ups belong to the bar, and the bar to the window it is given to, so destroying the
// window frees them all.
HMENU MakeMenu() {
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  AppendMenuA(file, MF_STRING, 101, "&Ask...");
  AppendMenuA(file, MF_STRING, 103, "&Copy");
  AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(file, MF_STRING, 102, "E&xit");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
  HMENU edit = CreatePopupMenu();
  AppendMenuA(edit, MF_STRING, 201, "&Grey");
  AppendMenuA(edit, MF_STRING, 202, "&Ticked");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "&Edit");
  return bar;
}

LRESULT CALLBACK FrameProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_CREATE: {
      HINSTANCE inst = reinterpret_cast<CREATESTRUCT *>(l)->hInstance;
      g_edit = CreateWindowA("Edit", "start", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 10, 10, 180, 24,
                             h, reinterpret_cast<HMENU>(10), inst, nullptr);
      g_list = CreateWindowA("ListBox", "", WS_CHILD | WS_VISIBLE | WS_BORDER | LBS_NOTIFY, 10, 40, 180, 80, h,
                             reinterpret_cast<HMENU>(11), inst, nullptr);
      // The list has no sorting style, so the strings keep this order, with "one" at index 0.
      for (const char *s : {"one", "two", "three"}) SendMessageA(g_list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
      g_combo = CreateWindowA("ComboBox", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL, 10, 130, 180,
                              120, h, reinterpret_cast<HMENU>(12), inst, nullptr);
      for (const char *s : {"alpha beta gamma", "delta"})
        SendMessageA(g_combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
      // Indexes start at zero, so this selects "delta".
      SendMessageA(g_combo, CB_SETCURSEL, 1, 0);
      CreateWindowA("Button", "&Go", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 160, 80, 24, h,
                    reinterpret_cast<HMENU>(13), inst, nullptr);
      // Posted rather than shown here, so that creation can finish; the box then opens from the
      // message loop.
      if (g_surprise) PostMessageA(h, WM_USER, 0, 0);
      return 0;
    }
    case WM_USER:
      MessageBoxA(h, "Surprise box", "Probe", MB_OK);
      return 0;
    // Items 201 and 202 get their grey and ticked states only here, so reading the menu without
    // sending this message first shows them plain. For the File pop-up neither id is found and the
    // calls change nothing.
    case WM_INITMENUPOPUP: {
      HMENU m = reinterpret_cast<HMENU>(w);
      EnableMenuItem(m, 201, MF_BYCOMMAND | MF_GRAYED);
      CheckMenuItem(m, 202, MF_BYCOMMAND | MF_CHECKED);
      return 0;
    }
    case WM_COMMAND:
      switch (LOWORD(w)) {
        case 101: {
          int r = MessageBoxA(h, "Shall we?", "Probe question", MB_YESNO | MB_ICONQUESTION);
          SetWindowTextA(g_edit, r == IDYES ? "answer yes" : "answer no");
          return 0;
        }
        case 102:
          // WM_CLOSE is handled after this command returns; DefWindowProcA then destroys the
          // window, which leads to WM_DESTROY.
          PostMessageA(h, WM_CLOSE, 0, 0);
          return 0;
        case 103: {
          int n = GetWindowTextLengthA(g_edit);
          // The clipboard requires movable memory, and the extra byte holds the terminating zero.
          // SetClipboardData hands the block to the system when it succeeds; if the clipboard
          // cannot be opened, the block is still ours and is freed.
          HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, n + 1);
          GetWindowTextA(g_edit, static_cast<char *>(GlobalLock(g)), n + 1);
          GlobalUnlock(g);
          if (OpenClipboard(h)) {
            EmptyClipboard();
            SetClipboardData(CF_TEXT, g);
            CloseClipboard();
          } else {
            GlobalFree(g);
          }
          return 0;
        }
        case 13:
          if (HIWORD(w) == BN_CLICKED) SetWindowTextA(g_edit, "pressed");
          return 0;
      }
      break;
    case WM_LBUTTONDOWN: {
      char b[64];
      // The short casts keep negative coordinates: 0xFFFF becomes -1. MK_SHIFT comes from the
      // message, while GetAsyncKeyState reads the key's current state, so the text tells them
      // apart: a click at 30, 20 with Shift really held gives "click 30 20 shift ashift", but with
      // only the message flag set "click 30 20 shift".
      snprintf(b, sizeof b, "click %d %d%s%s", static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l)),
               (w & MK_SHIFT) ? " shift" : "", GetAsyncKeyState(VK_CONTROL) < 0 ? " ctrl" : GetAsyncKeyState(VK_SHIFT) < 0 ? " ashift" : (w & MK_CONTROL) ? " mkctrl" : "");
      SetWindowTextA(g_edit, b);
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
      // FillRect leaves out the right and bottom edges, so the last red pixel is (259, 69).
      RECT r = {200, 10, 260, 70};
      FillRect(dc, &r, red);
      DeleteObject(red);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(7);
      return 0;
  }
  // The registered number is known only at run time, so it cannot be a case label.
  if (msg == g_query && g_query) {
    char text[256];
    int n = GetWindowTextA(g_edit, text, sizeof text);
    char reply[300];
    // At most 255 characters are read, so with the six of "probe:" the reply always fits. For
    // "start" len is 11; the terminating zero is not sent, so the receiver must go by cbData.
    int len = snprintf(reply, sizeof reply, "probe:%.*s", n, text);
    COPYDATASTRUCT cds = {static_cast<ULONG_PTR>(l), static_cast<DWORD>(len), reply};
    SendMessageA(reinterpret_cast<HWND>(w), WM_COPYDATA, reinterpret_cast<WPARAM>(h), reinterpret_cast<LPARAM>(&cds));
    return 1;
  }
  return DefWindowProcA(h, msg, w, l);
}

}  // namespace

int WINAPI WinMain(HINSTANCE inst, HINSTANCE, LPSTR, int show) {
  const char *title = "Probe";
  for (int i = 1; i < __argc; ++i) {
    if (!strcmp(__argv[i], "surprise")) g_surprise = true;
    // Stepping past the text keeps a title of "surprise" from being taken as the option; "title"
    // with nothing after it is ignored.
    if (!strcmp(__argv[i], "title") && i + 1 < __argc) title = __argv[++i];
  }
  g_query = RegisterWindowMessageA("ZEB_TEST_QUERY");
  WNDCLASSA wc = {};
  wc.lpfnWndProc = FrameProc;
  wc.hInstance = inst;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = "WindriveProbe";
  RegisterClassA(&wc);
  HWND frame = CreateWindowA("WindriveProbe", title, WS_OVERLAPPEDWINDOW, 100, 100, 400, 300, nullptr, MakeMenu(),
                             inst, nullptr);
  ShowWindow(frame, show);
  UpdateWindow(frame);
  MSG m;
  // GetMessageA returns 0 for WM_QUIT and -1 on an error, and both end the loop. After WM_QUIT,
  // m.wParam holds the 7 given to PostQuitMessage.
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return static_cast<int>(m.wParam);
}
