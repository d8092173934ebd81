// The tool bar, its icon buttons and the tool tip.
#include "toolbar.h"

#include <cstring>
#include <vector>

namespace {

constexpr UINT kTipTimer = 1000;
constexpr UINT kTipDelay = 400;

// The 8 by 8 dither of the button face and highlight, shared by the icon
// buttons and made again when the system colours change.
HBRUSH g_dither;
COLORREF g_ditherFace, g_ditherHigh;

HBRUSH Dither() {
  COLORREF face = GetSysColor(COLOR_BTNFACE), high = GetSysColor(COLOR_BTNHIGHLIGHT);
  if (g_dither && face == g_ditherFace && high == g_ditherHigh) return g_dither;
  if (g_dither) DeleteObject(g_dither);
  // A 24-bit 8 by 8 checkerboard as a pattern brush.
  struct {
    BITMAPINFOHEADER h;
    uint8_t bits[8 * 8 * 4];
  } dib = {};
  dib.h.biSize = sizeof dib.h;
  dib.h.biWidth = 8;
  dib.h.biHeight = 8;
  dib.h.biPlanes = 1;
  dib.h.biBitCount = 32;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      COLORREF c = ((x + y) & 1) ? high : face;
      uint8_t *p = dib.bits + 4 * (y * 8 + x);
      p[0] = GetBValue(c);
      p[1] = GetGValue(c);
      p[2] = GetRValue(c);
    }
  g_dither = CreateDIBPatternBrushPt(&dib, DIB_RGB_COLORS);
  g_ditherFace = face;
  g_ditherHigh = high;
  return g_dither;
}

int g_iconGadgets;

}  // namespace

POINT PlaceTip(POINT p, SIZE size, SIZE screen, int cyCursor) {
  POINT at = {p.x - 2, p.y + cyCursor / 2};
  if (at.x < 0) at.x = 2;
  if (at.x + size.cx > screen.cx) at.x = screen.cx - size.cx - 2;
  if (at.y + size.cy > screen.cy) at.y -= 42;
  return at;
}

// ---------------------------------------------------------------- tip

ZEBToolTip::ZEBToolTip(int style) : owl::Window(nullptr, ""), style_(style) {
  Attr.style = WS_POPUP;
  Attr.exStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
  Attr.x = Attr.y = 0;
  Attr.w = Attr.h = 1;
  std::string face = LoadText(IDS_TIPFONT, "MS Sans Serif");
  LOGFONTA lf = {};
  lf.lfHeight = 9;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lstrcpynA(lf.lfFaceName, face.c_str(), LF_FACESIZE);
  font_ = CreateFontIndirectA(&lf);
}

ZEBToolTip::~ZEBToolTip() {
  if (GetHandle() && timing_) KillTimer(GetHandle(), kTipTimer);
  if (font_) DeleteObject(font_);
  if (under_) DeleteObject(under_);
}

void ZEBToolTip::GetWindowClass(WNDCLASSA &wc) {
  owl::Window::GetWindowClass(wc);
  wc.style = CS_SAVEBITS;
  wc.hbrBackground = nullptr;
}

void ZEBToolTip::SetTipText(const char *text) {
  if (!GetHandle()) return;
  std::string t = text ? text : "";
  if (t.empty()) {
    text_.clear();
    SetCaption("");
    if (timing_) KillTimer(GetHandle(), kTipTimer);
    timing_ = false;
    Show(SW_HIDE);
    return;
  }
  if (!lstrcmpiA(t.c_str(), GetText().c_str())) return;
  text_ = t;
  SetCaption(t.c_str());
  HDC dc = GetDC(GetHandle());
  HGDIOBJ old = SelectObject(dc, font_);
  SIZE s = {0, 0};
  GetTextExtentPoint32A(dc, t.c_str(), static_cast<int>(t.size()), &s);
  SelectObject(dc, old);
  ReleaseDC(GetHandle(), dc);
  size_ = SIZE{s.cx + 5, s.cy + 4};
  Show(SW_HIDE);
  SetTimer(GetHandle(), kTipTimer, kTipDelay, nullptr);
  timing_ = true;
}

void ZEBToolTip::Place() {
  POINT p;
  GetCursorPos(&p);
  SIZE s = size_;
  if (style_ == kStyleRound) s = SIZE{s.cx + 2, s.cy + 2};
  if (style_ == kStyleShadow) s = SIZE{s.cx + 4, s.cy + 4};
  POINT at = PlaceTip(p, s, SIZE{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)},
                      GetSystemMetrics(SM_CYCURSOR));
  // What lies under the tip shows through its shadow's margin.
  if (under_) DeleteObject(under_);
  HDC screen = GetDC(nullptr);
  under_ = CreateCompatibleBitmap(screen, s.cx, s.cy);
  HDC mem = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(mem, under_);
  BitBlt(mem, 0, 0, s.cx, s.cy, screen, at.x, at.y, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  SetWindowPos(GetHandle(), nullptr, at.x, at.y, s.cx, s.cy, SWP_NOACTIVATE | SWP_NOZORDER);
  Invalidate(false);
}

LRESULT ZEBToolTip::EvTimer(WPARAM w, LPARAM) {
  if (w != kTipTimer) return DefaultProcessing();
  KillTimer(GetHandle(), kTipTimer);
  timing_ = false;
  Place();
  ShowWindow(GetHandle(), SW_SHOWNA);
  UpdateWindow(GetHandle());
  return 0;
}

LRESULT ZEBToolTip::EvPaint(WPARAM, LPARAM) {
  owl::PaintDc dc(GetHandle());
  HDC h = dc.GetHandle();
  RECT c = GetClientRect();
  int margin = style_ == kStyleShadow ? 4 : 0;
  RECT body = {0, 0, c.right - margin, c.bottom - margin};
  if (under_) {
    HDC mem = CreateCompatibleDC(h);
    HGDIOBJ old = SelectObject(mem, under_);
    BitBlt(h, 0, 0, c.right, c.bottom, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
  }
  if (style_ == kStyleShadow) {
    // The dithered shadow: the shape on a white monochrome bitmap with the
    // checkerboard's pattern, ANDed 2 pixels right and down in grey.
    HBITMAP mono = CreateBitmap(c.right, c.bottom, 1, 1, nullptr);
    HDC mem = CreateCompatibleDC(h);
    HGDIOBJ oldBmp = SelectObject(mem, mono);
    PatBlt(mem, 0, 0, c.right, c.bottom, WHITENESS);
    HBITMAP checker = LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDB_DITHER));
    HBRUSH pattern = checker ? CreatePatternBrush(checker) : static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    HGDIOBJ oldBrush = SelectObject(mem, pattern);
    HGDIOBJ oldPen = SelectObject(mem, GetStockObject(NULL_PEN));
    Rectangle(mem, body.left, body.top, body.right + 1, body.bottom + 1);
    SelectObject(mem, oldPen);
    SelectObject(mem, oldBrush);
    COLORREF oldText = SetTextColor(h, RGB(128, 128, 128));
    COLORREF oldBk = SetBkColor(h, RGB(255, 255, 255));
    BitBlt(h, 2, 2, c.right - 2, c.bottom - 2, mem, 0, 0, SRCAND);
    SetBkColor(h, oldBk);
    SetTextColor(h, oldText);
    SelectObject(mem, oldBmp);
    DeleteDC(mem);
    DeleteObject(mono);
    if (checker) {
      DeleteObject(pattern);
      DeleteObject(checker);
    }
  }
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWFRAME));
  HBRUSH brush = CreateSolidBrush(RGB(255, 255, 128));
  HGDIOBJ oldPen = SelectObject(h, pen);
  HGDIOBJ oldBrush = SelectObject(h, brush);
  if (style_ == kStyleRound)
    RoundRect(h, body.left, body.top, body.right, body.bottom, (body.bottom - body.top) / 2,
              (body.bottom - body.top) / 2);
  else
    Rectangle(h, body.left, body.top, body.right, body.bottom);
  SelectObject(h, oldBrush);
  SelectObject(h, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
  HGDIOBJ oldFont = SelectObject(h, font_);
  SetBkMode(h, TRANSPARENT);
  SetTextColor(h, RGB(0, 0, 0));
  DrawTextA(h, text_.c_str(), static_cast<int>(text_.size()), &body, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(h, oldFont);
  return 0;
}

// ---------------------------------------------------------------- icon buttons

ZEBIconButtonGadget::ZEBIconButtonGadget(int iconId, int commandId, Type type, bool enabled, State state, bool repeat)
    : owl::ButtonGadget(iconId, commandId, type, enabled, state, repeat) {
  ++g_iconGadgets;
}

ZEBIconButtonGadget::~ZEBIconButtonGadget() {
  if (icon_) DestroyIcon(icon_);
  if (--g_iconGadgets == 0 && g_dither) {
    DeleteObject(g_dither);
    g_dither = nullptr;
  }
}

std::unique_ptr<owl::Dib> ZEBIconButtonGadget::GetGlyphDib() {
  if (!loaded_) {
    icon_ = static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(GetGlyphId()), IMAGE_ICON,
                                          GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
    loaded_ = true;
  }
  if (!icon_) return nullptr;  // a blank button, still working
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 32, 32);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(mem, bmp);
  RECT r = {0, 0, 32, 32};
  HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  FillRect(mem, &r, face);
  DeleteObject(face);
  DrawIconEx(mem, 0, 0, icon_, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0, nullptr, DI_NORMAL);
  SelectObject(mem, old);
  DeleteDC(mem);
  auto dib = std::make_unique<owl::Dib>(bmp, 24);
  DeleteObject(bmp);
  if (!dib->IsOk()) return nullptr;
  dib->MapUIColors();
  return dib;
}

std::unique_ptr<owl::CelArray> ZEBIconButtonGadget::BuildCelArray() {
  std::unique_ptr<owl::Dib> glyph = GetGlyphDib();
  if (!glyph) return nullptr;
  int w = glyph->Width(), h = glyph->Height();
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP cels = CreateCompatibleBitmap(screen, w * kCelsTotal, h);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(mem, cels);
  for (int i = 0; i < kCelsTotal; ++i)
    SetDIBitsToDevice(mem, i * w, 0, static_cast<DWORD>(w), static_cast<DWORD>(h), 0, 0, 0, static_cast<UINT>(h),
                      glyph->Bits(), glyph->Info(), DIB_RGB_COLORS);
  // Disabled: every other pixel of every other row, and the next pixel of
  // the row below, in the face colour.
  for (int y = 0; y < h; y += 2)
    for (int x = 0; x < w; x += 2) {
      SetPixelV(mem, kCelDisabled * w + x, y, face);
      if (x + 1 < w && y + 1 < h) SetPixelV(mem, kCelDisabled * w + x + 1, y + 1, face);
    }
  // Indeterminate: the layer's own look, from its cels.
  if (std::unique_ptr<owl::CelArray> base = owl::ButtonGadget::BuildCelArray()) {
    HDC bm = CreateCompatibleDC(mem);
    HGDIOBJ bo = SelectObject(bm, base->GetHandle());
    BitBlt(mem, kCelIndeterm * w, 0, w, h, bm, kCelIndeterm * base->CelSize().cx, 0, SRCCOPY);
    SelectObject(bm, bo);
    DeleteDC(bm);
  }
  // Latched: a mask of the face pixels, and the dither painted through it,
  // so that only the background is dithered.
  HBITMAP mask = CreateBitmap(w, h, 1, 1, nullptr);
  HDC mdc = CreateCompatibleDC(mem);
  HGDIOBJ mold = SelectObject(mdc, mask);
  COLORREF oldBk = SetBkColor(mem, face);
  BitBlt(mdc, 0, 0, w, h, mem, kCelDown * w, 0, SRCCOPY);  // face pixels white, the rest black
  SetBkColor(mem, RGB(255, 255, 255));
  COLORREF oldText = SetTextColor(mem, RGB(0, 0, 0));
  HGDIOBJ oldBrush = SelectObject(mem, Dither());
  BitBlt(mem, kCelDown * w, 0, w, h, mdc, 0, 0, 0x00E20746);  // DSPDxax
  SelectObject(mem, oldBrush);
  SetTextColor(mem, oldText);
  SetBkColor(mem, oldBk);
  SelectObject(mdc, mold);
  DeleteDC(mdc);
  DeleteObject(mask);
  SelectObject(mem, old);
  DeleteDC(mem);
  return std::make_unique<owl::CelArray>(owl::Bitmap(cels), kCelsTotal);
}

void ZEBIconButtonGadget::SysColorChange() {
  Dither();  // made again for the new colours
  owl::ButtonGadget::SysColorChange();
}

// ---------------------------------------------------------------- bar

ZEBTipControlBar::ZEBTipControlBar(owl::Window *parent)
    : owl::ControlBar(parent, kHorizontal, new owl::Font(owl::Font::Points("MS Sans Serif", 10))),
      tip_(std::make_unique<ZEBToolTip>(ZEBToolTip::kStyleShadow)) {}

ZEBTipControlBar::~ZEBTipControlBar() = default;

void ZEBTipControlBar::SetupWindow() {
  owl::ControlBar::SetupWindow();
  tip_->Create();
}

LRESULT ZEBTipControlBar::EvMouseMove(WPARAM w, LPARAM l) {
  if (!GadgetWithCapture()) {
    POINT p = {static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
    owl::Gadget *g = GadgetFromPoint(p);
    if (!g) {
      tip_->SetTipText(nullptr);
    } else {
      char text[128] = "";
      LoadStringA(GetModuleHandleA(nullptr), static_cast<UINT>(g->GetId()), text, sizeof text);
      text[sizeof text - 1] = 0;
      const char *nl = strchr(text, '\n');
      if (nl && Parent() && GetActiveWindow() == Parent()->GetHandle()) tip_->SetTipText(nl + 1);
    }
  }
  (void)w;
  return DefaultProcessing();
}

LRESULT ZEBTipControlBar::EvMouseLeave(WPARAM, LPARAM) {
  tip_->SetTipText(nullptr);
  return DefaultProcessing();
}

LRESULT ZEBTipControlBar::EvLButtonDown(WPARAM, LPARAM) {
  tip_->SetTipText(nullptr);
  return DefaultProcessing();
}

ZEBTipControlBar *BuildToolBar(owl::Window *frame) {
  auto *bar = new ZEBTipControlBar(frame);
  using G = owl::ButtonGadget;
  bar->Insert(new ZEBIconButtonGadget(CM_COMPARE, CM_COMPARE, G::kCommand));
  bar->Insert(new ZEBIconButtonGadget(CM_SAVE, CM_SAVE, G::kCommand));
  bar->Insert(new ZEBIconButtonGadget(CM_MERGE, CM_MERGE, G::kNonExclusive));
  bar->Insert(new ZEBIconButtonGadget(CM_PRINT, CM_PRINT, G::kCommand));
  bar->Insert(new owl::SeparatorGadget(6));
  bar->Insert(new ZEBIconButtonGadget(CM_VIEWFILE1, CM_VIEWFILE1, G::kExclusive));
  bar->Insert(new ZEBIconButtonGadget(CM_VIEWFILE2, CM_VIEWFILE2, G::kExclusive));
  bar->Insert(new ZEBIconButtonGadget(CM_VIEWBOTH, CM_VIEWBOTH, G::kExclusive));
  bar->Insert(new ZEBIconButtonGadget(CM_VIEWCOMBINED, CM_VIEWCOMBINED, G::kExclusive));
  bar->Insert(new owl::SeparatorGadget(6));
  bar->Insert(new ZEBIconButtonGadget(CM_HELPCONTENTS, CM_HELPCONTENTS, G::kCommand));
  return bar;
}
