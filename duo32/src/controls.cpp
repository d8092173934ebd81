// The status line, the arrow buttons and the split bar.
#include "controls.h"

#include <cstdarg>
#include <cstdio>

// ---------------------------------------------------------------- status line

StatusBar::StatusBar(owl::Window *parent, int id, const char *text) : owl::Window(parent, text) {
  Attr.style = WS_CHILD | WS_VISIBLE;
  Attr.id = id;
  Attr.x = Attr.y = 0;
  Attr.w = 10;
  height_ = GetSystemMetrics(SM_CYMENU) + 6;
  Attr.h = height_;
  text_ = text ? text : "";
}

void StatusBar::GetWindowClass(WNDCLASSA &wc) {
  owl::Window::GetWindowClass(wc);
  wc.hbrBackground = nullptr;
}

void StatusBar::SetupWindow() {
  owl::Window::SetupWindow();
  height_ = GetSystemMetrics(SM_CYMENU) + 6;
  SetWindowTextA(GetHandle(), text_.c_str());
  Place();
}

void StatusBar::SetText(const char *format, ...) {
  static char buffer[1024];  // wvsprintf writes at most 1024 characters
  va_list ap;
  va_start(ap, format);
  wvsprintfA(buffer, format, ap);
  va_end(ap);
  buffer[sizeof buffer - 1] = 0;
  text_ = buffer;
  if (GetHandle()) {
    SetWindowTextA(GetHandle(), text_.c_str());
    Invalidate();
  }
}

void StatusBar::Place() {
  if (!GetHandle() || !Parent() || !Parent()->GetHandle()) return;
  RECT pc = Parent()->GetClientRect();
  RECT mine = GetWindowRect();
  MapWindowPoints(nullptr, Parent()->GetHandle(), reinterpret_cast<POINT *>(&mine), 2);
  int w = pc.right + 1, h = height_ + 1, y = pc.bottom - height_;
  if (mine.left != 0 || mine.top != y || mine.right - mine.left != w || mine.bottom - mine.top != h)
    MoveWindow(GetHandle(), 0, y, w, h, TRUE);
}

LRESULT StatusBar::EvSize(WPARAM, LPARAM) {
  Place();
  return DefaultProcessing();
}

LRESULT StatusBar::EvPaint(WPARAM, LPARAM) {
  owl::PaintDc dc(GetHandle());
  RECT r = GetClientRect();
  dc.FillSolid(r, RGB(192, 192, 192));
  auto edge = [&](RECT e, COLORREF tl, COLORREF br) {
    owl::Pen a(tl), b(br);
    dc.Select(a.GetHandle());
    dc.MoveTo(e.left, e.bottom - 1);
    dc.LineTo(e.left, e.top);
    dc.LineTo(e.right - 1, e.top);
    dc.Select(b.GetHandle());
    dc.LineTo(e.right - 1, e.bottom - 1);
    dc.LineTo(e.left, e.bottom - 1);
    dc.RestoreObjects();
  };
  edge(r, RGB(255, 255, 255), RGB(72, 72, 72));
  RECT in = r;
  InflateRect(&in, -2, -2);
  edge(in, RGB(72, 72, 72), RGB(255, 255, 255));
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
  dc.Select(GetStockObject(DEFAULT_GUI_FONT));
  dc.TextOut(8, 4, text_.c_str(), static_cast<int>(text_.size()));
  return 0;
}

// ---------------------------------------------------------------- arrow buttons

SystemButton::SystemButton(owl::Window *parent, int id, int bitmap)
    : owl::Button(parent, id, "", 0, 0, 10, 10), bitmap_(bitmap) {
  Attr.style = WS_CHILD | WS_VISIBLE | BS_OWNERDRAW;
}

SystemButton::~SystemButton() { Free(); }

void SystemButton::Free() {
  if (mem_) {
    SelectObject(mem_, memOld_);
    DeleteDC(mem_);
    mem_ = nullptr;
  }
  for (HGDIOBJ *o : {reinterpret_cast<HGDIOBJ *>(&highlight_), reinterpret_cast<HGDIOBJ *>(&shadow_),
                     reinterpret_cast<HGDIOBJ *>(&black_), reinterpret_cast<HGDIOBJ *>(&face_),
                     reinterpret_cast<HGDIOBJ *>(&up_), reinterpret_cast<HGDIOBJ *>(&down_)})
    if (*o) {
      DeleteObject(*o);
      *o = nullptr;
    }
}

void SystemButton::Rebuild() {
  Free();
  RECT c = GetClientRect();
  int w = c.right, h = c.bottom;
  if (w <= 0 || h <= 0) return;
  highlight_ = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  shadow_ = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  black_ = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  face_ = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  HDC screen = GetDC(GetHandle());
  up_ = CreateCompatibleBitmap(screen, w, h);
  down_ = CreateCompatibleBitmap(screen, w, h);
  mem_ = CreateCompatibleDC(screen);
  ReleaseDC(GetHandle(), screen);
  HBITMAP glyph = LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(bitmap_));
  HDC gdc = CreateCompatibleDC(mem_);
  HGDIOBJ gold = glyph ? SelectObject(gdc, glyph) : nullptr;
  for (int pressed = 0; pressed < 2; ++pressed) {
    HGDIOBJ old = SelectObject(mem_, pressed ? down_ : up_);
    FillRect(mem_, &c, face_);
    // The glyph centred in the client area shrunk by 3, a pixel lower and to
    // the right when pressed.
    RECT in = c;
    InflateRect(&in, -3, -3);
    int gx = in.left + (in.right - in.left - 7) / 2 + pressed, gy = in.top + (in.bottom - in.top - 8) / 2 + pressed;
    if (glyph) BitBlt(mem_, gx, gy, 7, 8, gdc, 0, 0, SRCAND);
    // A black frame a pixel inside the edge, and the bevel inside it.
    HGDIOBJ pen = SelectObject(mem_, black_);
    HGDIOBJ brush = SelectObject(mem_, GetStockObject(NULL_BRUSH));
    Rectangle(mem_, 1, 1, w - 1, h - 1);
    auto line = [&](HPEN p, int x0, int y0, int x1, int y1) {
      SelectObject(mem_, p);
      MoveToEx(mem_, x0, y0, nullptr);
      LineTo(mem_, x1, y1);
    };
    if (!pressed) {
      for (int k = 0; k < 2; ++k) {
        line(highlight_, 2 + k, h - 3 - k, 2 + k, 2 + k);
        line(highlight_, 2 + k, 2 + k, w - 2 - k, 2 + k);
        line(shadow_, w - 3 - k, 2 + k, w - 3 - k, h - 2 - k);
        line(shadow_, 2 + k, h - 3 - k, w - 2 - k, h - 3 - k);
      }
    } else {
      line(shadow_, 2, h - 3, 2, 2);
      line(shadow_, 2, 2, w - 2, 2);
    }
    SelectObject(mem_, brush);
    SelectObject(mem_, pen);
    SelectObject(mem_, old);
  }
  if (glyph) {
    SelectObject(gdc, gold);
    DeleteObject(glyph);
  }
  DeleteDC(gdc);
  memOld_ = SelectObject(mem_, up_);
}

LRESULT SystemButton::EvSize(WPARAM, LPARAM) {
  LRESULT r = DefaultProcessing();
  Rebuild();
  return r;
}

LRESULT SystemButton::EvSysColorChange(WPARAM, LPARAM) {
  Rebuild();
  Invalidate();
  return DefaultProcessing();
}

LRESULT SystemButton::EvLButtonDown(WPARAM, LPARAM) {
  held_ = true;
  LRESULT r = DefaultProcessing();
  SetCapture(GetHandle());
  return r;
}

LRESULT SystemButton::EvLButtonUp(WPARAM, LPARAM) {
  held_ = false;
  // The button's own handling sends the click (and releases the capture).
  LRESULT r = DefaultProcessing();
  if (GetCapture() == GetHandle()) ReleaseCapture();
  Invalidate();
  return r;
}

LRESULT SystemButton::EvCaptureChanged(WPARAM, LPARAM l) {
  if (reinterpret_cast<HWND>(l) != GetHandle() && held_) {
    held_ = false;
    Invalidate();
  }
  return DefaultProcessing();
}

LRESULT SystemButton::EvDrawItem(WPARAM, LPARAM l) {
  auto *d = reinterpret_cast<DRAWITEMSTRUCT *>(l);
  if (!mem_) Rebuild();
  if (!mem_) return TRUE;
  bool down = held_ || (d->itemState & ODS_SELECTED);
  SelectObject(mem_, down ? down_ : up_);
  BitBlt(d->hDC, d->rcItem.left, d->rcItem.top, d->rcItem.right - d->rcItem.left, d->rcItem.bottom - d->rcItem.top,
         mem_, 0, 0, SRCCOPY);
  return TRUE;
}

// ---------------------------------------------------------------- split bar

SplitBar::SplitBar(owl::Window *parent, int id, int orientation, const int *before, const int *after, bool notify)
    : owl::Window(parent), orientation_(orientation) {
  Attr.style = WS_CHILD | WS_VISIBLE;
  Attr.id = id;
  Attr.x = Attr.y = 0;
  Attr.w = Attr.h = 4;
  for (int g = 0; g < 2; ++g)
    for (const int *p = g ? after : before; p && *p != -1; ++p) groups_[g].push_back(*p);
  notify_ = notify || (groups_[0].empty() && groups_[1].empty());
}

void SplitBar::GetWindowClass(WNDCLASSA &wc) {
  owl::Window::GetWindowClass(wc);
  wc.style = CS_DBLCLKS;
  wc.hCursor = nullptr;
  wc.hIcon = nullptr;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(5);
}

LRESULT SplitBar::EvSetCursor(WPARAM, LPARAM) {
  HCURSOR c = LoadCursorA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(orientation_ == kHorizontal ? IDC_SPLITH : IDC_SPLITV));
  SetCursor(c ? c : LoadCursor(nullptr, orientation_ == kHorizontal ? IDC_SIZENS : IDC_SIZEWE));
  return TRUE;
}

LRESULT SplitBar::EvLButtonDown(WPARAM, LPARAM l) {
  SetCapture(GetHandle());
  dragging_ = true;
  start_ = POINT{static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
  ClientToScreen(GetHandle(), &start_);
  ghost_ = RECT{0, 0, 0, 0};
  // The pointer stays over the controls of both groups.
  RECT all = {0, 0, 0, 0};
  for (auto &g : groups_)
    for (int id : g)
      if (HWND c = GetDlgItem(Parent()->GetHandle(), id)) {
        RECT r;
        ::GetWindowRect(c, &r);
        UnionRect(&all, &all, &r);
      }
  if (!IsRectEmpty(&all)) ClipCursor(&all);
  return 0;
}

RECT SplitBar::GhostAt(POINT screen) const {
  RECT r = GetWindowRect();
  MapWindowPoints(nullptr, Parent()->GetHandle(), reinterpret_cast<POINT *>(&r), 2);
  int d = orientation_ == kHorizontal ? screen.y - start_.y : screen.x - start_.x;
  if (orientation_ == kHorizontal)
    OffsetRect(&r, 0, d);
  else
    OffsetRect(&r, d, 0);
  return r;
}

void SplitBar::Invert(const RECT &r) {
  if (IsRectEmpty(&r) || !Parent() || !Parent()->GetHandle()) return;
  HDC dc = GetDC(Parent()->GetHandle());
  InvertRect(dc, &r);
  ReleaseDC(Parent()->GetHandle(), dc);
}

LRESULT SplitBar::EvMouseMove(WPARAM, LPARAM l) {
  if (!dragging_) return DefaultProcessing();
  POINT p = {static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
  ClientToScreen(GetHandle(), &p);
  RECT g = GhostAt(p);
  if (!EqualRect(&g, &ghost_)) {
    Invert(ghost_);
    Invert(g);
    ghost_ = g;
  }
  return 0;
}

void SplitBar::EndDrag() {
  if (!dragging_) return;
  dragging_ = false;
  ClipCursor(nullptr);
  Invert(ghost_);
  ghost_ = RECT{0, 0, 0, 0};
  if (GetCapture() == GetHandle()) ReleaseCapture();
}

LRESULT SplitBar::EvLButtonUp(WPARAM, LPARAM l) {
  if (!dragging_) return DefaultProcessing();
  POINT p = {static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
  ClientToScreen(GetHandle(), &p);
  int d = orientation_ == kHorizontal ? p.y - start_.y : p.x - start_.x;
  EndDrag();
  HWND parent = Parent()->GetHandle();
  RECT r = GetWindowRect();
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT *>(&r), 2);
  if (notify_) {
    int x = r.left + (orientation_ == kVertical ? d : 0), y = r.top + (orientation_ == kHorizontal ? d : 0);
    position_ = orientation_ == kHorizontal ? y : x;
    MoveWindow(GetHandle(), x, y, 0, 0, FALSE);
    RECT pc;
    ::GetClientRect(parent, &pc);
    ::SendMessageA(parent, WM_SIZE, IsZoomed(parent) ? SIZE_MAXIMIZED : SIZE_RESTORED, MAKELPARAM(pc.right, pc.bottom));
  } else {
    HDWP batch = BeginDeferWindowPos(static_cast<int>(groups_[0].size() + groups_[1].size()) + 1);
    for (int g = 0; g < 2; ++g)
      for (int id : groups_[g]) {
        HWND c = GetDlgItem(parent, id);
        if (!c) continue;
        RECT cr;
        ::GetWindowRect(c, &cr);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT *>(&cr), 2);
        int w = cr.right - cr.left, h = cr.bottom - cr.top;
        if (orientation_ == kHorizontal) {
          if (g == 0) h += d;
          else cr.top += d, h -= d;
        } else {
          if (g == 0) w += d;
          else cr.left += d, w -= d;
        }
        batch = DeferWindowPos(batch, c, nullptr, cr.left, cr.top, w < 0 ? 0 : w, h < 0 ? 0 : h,
                               SWP_NOZORDER | SWP_NOACTIVATE);
      }
    batch = DeferWindowPos(batch, GetHandle(), nullptr, r.left + (orientation_ == kVertical ? d : 0),
                           r.top + (orientation_ == kHorizontal ? d : 0), 0, 0,
                           SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
    EndDeferWindowPos(batch);
  }
  return 0;
}

LRESULT SplitBar::EvCaptureChanged(WPARAM, LPARAM l) {
  if (reinterpret_cast<HWND>(l) != GetHandle()) EndDrag();
  return DefaultProcessing();
}

LRESULT SplitBar::EvCancelMode(WPARAM, LPARAM) {
  EndDrag();
  return DefaultProcessing();
}
