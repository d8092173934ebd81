// The tool bar, its icon buttons and the tool tip.
#include "toolbar.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds the frame's tool bar from icon buttons and shows a delayed tip for the button under the
// pointer. Mouse moves over the bar look up the gadget's text and pass it to the tip window, which
// starts a timer; when that fires, the tip copies the screen beneath its new place, moves there
// and paints itself over the copy. Leaving the bar or pressing the button cancels the tip. The
// buttons turn their icon into a bitmap once, keep it until the system colours change, and derive
// their own disabled picture from it.
constexpr UINT kTipTimer = 1000;
constexpr UINT kTipDelay = 400;

// The 32 by 32 image of an icon resource from the resource's own bits, on
// the face colour where its mask is set: for the 24-bit images this
// program's icons have, without a round of drawing calls. Null for any
// other image (the caller then draws the icon).
std::unique_ptr<owl::Dib> IconGlyph(int id, COLORREF face) {
  constexpr int kSize = 32;
  HMODULE m = GetModuleHandleA(nullptr);
  HRSRC g = FindResourceA(m, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(14));  // RT_GROUP_ICON
  HGLOBAL gd = g ? LoadResource(m, g) : nullptr;
  auto *dir = gd ? static_cast<BYTE *>(LockResource(gd)) : nullptr;
  if (!dir) return nullptr;
  // The group resource only lists the images of the icon; this picks the entry that suits 32 by
  // 32, whose bits are a separate resource of type 3 (RT_ICON).
  int iconId = LookupIconIdFromDirectoryEx(dir, TRUE, kSize, kSize, LR_DEFAULTCOLOR);
  HRSRC r = iconId ? FindResourceA(m, MAKEINTRESOURCEA(iconId), MAKEINTRESOURCEA(3)) : nullptr;
  HGLOBAL rd = r ? LoadResource(m, r) : nullptr;
  auto *p = rd ? static_cast<const BYTE *>(LockResource(rd)) : nullptr;
  size_t n = r ? SizeofResource(m, r) : 0;
  BITMAPINFOHEADER bh;
  if (!p || n < sizeof bh) return nullptr;
  memcpy(&bh, p, sizeof bh);
  // The height in an icon's header counts the colour rows and the mask rows together, hence 64 for
  // an image of 32. Bounding biSize and biClrUsed here keeps the start offset computed below small
  // enough for the size check that follows.
  if (bh.biSize < sizeof bh || bh.biSize > n || bh.biWidth != kSize || bh.biHeight != 2 * kSize ||
      bh.biPlanes != 1 || bh.biBitCount != 24 || bh.biCompression != BI_RGB || bh.biClrUsed > 256)
    return nullptr;
  // Rows are padded to 4 bytes: 96 bytes for 32 pixels of 24 bits, and 4 bytes for 32 mask bits.
  // With a 40-byte header and no palette the resource must hold at least 40 + 100 * 32 = 3240
  // bytes.
  size_t rowBytes = (kSize * 3 + 3) & ~static_cast<size_t>(3), maskBytes = (kSize + 31) / 32 * 4;
  size_t start = bh.biSize + bh.biClrUsed * sizeof(RGBQUAD);
  if (n < start + (rowBytes + maskBytes) * kSize) return nullptr;
  const BYTE *colours = p + start, *mask = colours + rowBytes * kSize;
  auto dib = std::make_unique<owl::Dib>(kSize, kSize, 24);
  if (!dib->IsOk()) return nullptr;
  auto *out = static_cast<BYTE *>(dib->Bits());  // rows from the bottom, as the icon's
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const BYTE *c = colours + rowBytes * y + 3 * x;
      BYTE *o = out + rowBytes * y + 3 * x;
      // The highest bit of a mask byte is the leftmost pixel: x = 10 tests byte 1 with 0x20. A set
      // bit means transparent, so the face colour goes in, in the blue, green, red order of a
      // 24-bit DIB.
      if (mask[maskBytes * y + x / 8] & (0x80 >> (x % 8))) {
        o[0] = GetBValue(face);
        o[1] = GetGValue(face);
        o[2] = GetRValue(face);
      } else {
        o[0] = c[0];
        o[1] = c[1];
        o[2] = c[2];
      }
    }
  return dib;
}

}  // namespace

// A pointer at (100, 100) with a cursor height of 32 puts the tip at (98, 116). Near the right
// edge it is pulled back to end 2 pixels short of it: on a screen 800 wide, a tip 60 wide goes to
// x = 738. Near the bottom it moves up by 42 pixels, from 606 to 564 for instance, which brings it
// above the pointer.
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

// CS_SAVEBITS asks Windows to keep the covered part of the screen, so that hiding the tip need not
// make the windows below repaint. There is no background brush, as EvPaint fills the whole client
// area itself.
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
  // The bar calls this on every mouse move it handles, so returning here for an unchanged text
  // keeps the pending delay from starting again while the pointer moves within one button.
  if (!lstrcmpiA(t.c_str(), GetText().c_str())) return;
  text_ = t;
  SetCaption(t.c_str());
  HDC dc = GetDC(GetHandle());
  HGDIOBJ old = SelectObject(dc, font_);
  SIZE s = {0, 0};
  GetTextExtentPoint32A(dc, t.c_str(), static_cast<int>(t.size()), &s);
  SelectObject(dc, old);
  ReleaseDC(GetHandle(), dc);
  // The margin leaves room for the frame around the text: an extent of 50 by 13 becomes 55 by 17.
  // Place adds the space for the style.
  size_ = SIZE{s.cx + 5, s.cy + 4};
  // The old tip has to be off the screen before Place copies what lies there, or the copy would
  // contain it.
  Show(SW_HIDE);
  // Setting a timer with an id already in use replaces it, so moving on to another button starts
  // the full delay again.
  SetTimer(GetHandle(), kTipTimer, kTipDelay, nullptr);
  timing_ = true;
}

void ZEBToolTip::Place() {
  POINT p;
  GetCursorPos(&p);
  SIZE s = size_;
  if (style_ == kStyleRound) s = SIZE{s.cx + 2, s.cy + 2};
  // Must agree with the margin of 4 that EvPaint takes off again: a size of 55 by 17 makes a
  // window of 59 by 21 whose body is 55 by 17.
  if (style_ == kStyleShadow) s = SIZE{s.cx + 4, s.cy + 4};
  POINT at = PlaceTip(p, s, SIZE{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)},
                      GetSystemMetrics(SM_CYCURSOR));
  // What lies under the tip shows through its shadow's margin.
  if (under_) DeleteObject(under_);
  // The copy is made before the window is moved and shown, while the tip is still hidden, and it
  // replaces the one from the last showing.
  HDC screen = GetDC(nullptr);
  under_ = CreateCompatibleBitmap(screen, s.cx, s.cy);
  HDC mem = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(mem, under_);
  BitBlt(mem, 0, 0, s.cx, s.cy, screen, at.x, at.y, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  // The tip must not take the activation: EvMouseMove offers tips only while the frame is the
  // active window.
  SetWindowPos(GetHandle(), nullptr, at.x, at.y, s.cx, s.cy, SWP_NOACTIVATE | SWP_NOZORDER);
  Invalidate(false);
}

LRESULT ZEBToolTip::EvTimer(WPARAM w, LPARAM) {
  if (w != kTipTimer) return DefaultProcessing();
  // A window timer repeats until it is killed, and one showing per text is wanted. SW_SHOWNA then
  // shows the tip without activating it.
  KillTimer(GetHandle(), kTipTimer);
  timing_ = false;
  Place();
  ShowWindow(GetHandle(), SW_SHOWNA);
  UpdateWindow(GetHandle());
  return 0;
}

// Paints from back to front: the saved screen, the shadow, the body, then the text. The saved
// screen is what appears in the shadow's margin and outside the rounded corners.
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
    HBRUSH pattern =
        checker ? CreatePatternBrush(checker) : static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    HGDIOBJ oldBrush = SelectObject(mem, pattern);
    HGDIOBJ oldPen = SelectObject(mem, GetStockObject(NULL_PEN));
    // With a null pen Rectangle fills one pixel less to the right and at the bottom, so the extra
    // 1 makes the shape as large as the body.
    Rectangle(mem, body.left, body.top, body.right + 1, body.bottom + 1);
    SelectObject(mem, oldPen);
    SelectObject(mem, oldBrush);
    // Copying from a monochrome bitmap turns 0 bits into the text colour and 1 bits into the
    // background colour. Under SRCAND the white leaves the screen as it is and the grey darkens
    // it, which gives the dotted shadow.
    COLORREF oldText = SetTextColor(h, RGB(128, 128, 128));
    COLORREF oldBk = SetBkColor(h, RGB(255, 255, 255));
    BitBlt(h, 2, 2, c.right - 2, c.bottom - 2, mem, 0, 0, SRCAND);
    SetBkColor(h, oldBk);
    SetTextColor(h, oldText);
    SelectObject(mem, oldBmp);
    DeleteDC(mem);
    DeleteObject(mono);
    // The pattern brush was created only when the bitmap loaded; otherwise it is a stock brush,
    // which is not ours to delete.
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
  else Rectangle(h, body.left, body.top, body.right, body.bottom);
  // The old objects go back into the DC first, since GDI does not delete a pen or brush that is
  // still selected.
  SelectObject(h, oldBrush);
  SelectObject(h, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
  HGDIOBJ oldFont = SelectObject(h, font_);
  SetBkMode(h, TRANSPARENT);
  SetTextColor(h, RGB(0, 0, 0));
  DrawTextA(h, text_.c_str(), static_cast<int>(text_.size()), &body,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(h, oldFont);
  return 0;
}

// ---------------------------------------------------------------- icon buttons

ZEBIconButtonGadget::ZEBIconButtonGadget(int iconId, int commandId, Type type, bool enabled,
                                         State state, bool repeat)
    : owl::ButtonGadget(iconId, commandId, type, enabled, state, repeat) {}

// The icon is loaded without LR_SHARED, so this object owns it and has to destroy it.
ZEBIconButtonGadget::~ZEBIconButtonGadget() {
  if (icon_) DestroyIcon(icon_);
}

// Tries to load the icon once, remembering a failure in loaded_, and caches the finished glyph.
// The icon's own bits are read only when system icons are 32 by 32; otherwise, or when IconGlyph
// declines the image, the icon is drawn onto a bitmap filled with the face colour.
std::unique_ptr<owl::Dib> ZEBIconButtonGadget::GetGlyphDib() {
  if (!loaded_) {
    icon_ = static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(GetGlyphId()),
                                          IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                          GetSystemMetrics(SM_CYICON), 0));
    loaded_ = true;
  }
  if (!icon_) return nullptr;  // a blank button, still working
  if (!glyph_ && GetSystemMetrics(SM_CXICON) == 32 && GetSystemMetrics(SM_CYICON) == 32) {
    glyph_ = IconGlyph(GetGlyphId(), GetSysColor(COLOR_BTNFACE));
    if (glyph_) glyph_->MapUIColors();
  }
  if (!glyph_) {
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, 32, 32);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(mem, bmp);
    RECT r = {0, 0, 32, 32};
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(mem, &r, face);
    DeleteObject(face);
    DrawIconEx(mem, 0, 0, icon_, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0,
               nullptr, DI_NORMAL);
    // The bitmap leaves the DC before the Dib is made from it, as GDI requires for reading a
    // bitmap's bits and for deleting it.
    SelectObject(mem, old);
    DeleteDC(mem);
    auto dib = std::make_unique<owl::Dib>(bmp, 24);
    DeleteObject(bmp);
    if (!dib->IsOk()) return nullptr;
    dib->MapUIColors();
    glyph_ = std::move(dib);
  }
  // The caller gets a Dib object of its own, because BuildCelArray writes over pixels in the one
  // it receives.
  return std::make_unique<owl::Dib>(*glyph_);
}

std::unique_ptr<owl::CelArray> ZEBIconButtonGadget::BuildCelArray() {
  // The layer's cels (the latched one: the glyph on the dithered face; the
  // indeterminate one) with a disabled cel of this program's look in place
  // of the layer's embossed one.
  std::unique_ptr<owl::CelArray> cels = owl::ButtonGadget::BuildCelArray();
  std::unique_ptr<owl::Dib> glyph = GetGlyphDib();
  if (!cels || !glyph) return nullptr;
  // Disabled: every other pixel of every other row, and the next pixel of
  // the row below, in the face colour (the DIB's rows run from the bottom).
  int w = glyph->Width(), h = glyph->Height();
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  // Rows of a 24-bit DIB are padded to 4 bytes: a width of 15 takes 45 bytes and has a stride of
  // 48. Both ways of making the glyph ask for 24 bits, which set relies on.
  size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~static_cast<size_t>(3);
  auto *bits = static_cast<uint8_t *>(glyph->Bits());
  auto set = [&](int x, int y) {
    uint8_t *p = bits + stride * static_cast<size_t>(h - 1 - y) + 3 * static_cast<size_t>(x);
    p[0] = GetBValue(face);
    p[1] = GetGValue(face);
    p[2] = GetRValue(face);
  };
  // In each block of 2 by 2 pixels the upper left and lower right ones are overwritten, which is
  // half the glyph. The inner test keeps the second one inside when the width or height is odd.
  for (int y = 0; y < h; y += 2)
    for (int x = 0; x < w; x += 2) {
      set(x, y);
      if (x + 1 < w && y + 1 < h) set(x + 1, y + 1);
    }
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, cels->GetHandle());
  // The cels lie side by side, each as wide as the glyph, so the disabled one starts at
  // kCelDisabled * w.
  SetDIBitsToDevice(mem, kCelDisabled * w, 0, static_cast<DWORD>(w), static_cast<DWORD>(h), 0, 0, 0,
                    static_cast<UINT>(h), glyph->Bits(), glyph->Info(), DIB_RGB_COLORS);
  SelectObject(mem, old);
  DeleteDC(mem);
  return cels;
}

// The glyph is dropped before the base class reacts, so a glyph requested during that call is
// already made with the new colours. The loaded icon is kept, as it does not depend on them.
void ZEBIconButtonGadget::SysColorChange() {
  glyph_.reset();  // drawn again in the new colours
  owl::ButtonGadget::SysColorChange();
}

// ---------------------------------------------------------------- bar

std::string GadgetTipText(UINT id) {
  char text[128] = "";  // strings of at most 127 characters
  if (LoadStringA(GetModuleHandleA(nullptr), id, text, sizeof text) <= 0) return std::string();
  text[sizeof text - 1] = 0;
  // Only what follows the first line break is the tip: "Saves the file\nSave" gives "Save". A
  // string without a break gives no tip.
  const char *nl = strchr(text, '\n');
  return nl ? std::string(nl + 1) : std::string();
}

ZEBTipControlBar::ZEBTipControlBar(owl::Window *parent)
    : owl::ControlBar(parent, kHorizontal, new owl::Font(owl::Font::Points("MS Sans Serif", 10))),
      tip_(std::make_unique<ZEBToolTip>(ZEBToolTip::kStyleShadow)) {}

ZEBTipControlBar::~ZEBTipControlBar() = default;

// The tip's window is created only here; until then SetTipText finds no handle and does nothing.
void ZEBTipControlBar::SetupWindow() {
  owl::ControlBar::SetupWindow();
  tip_->Create();
}

LRESULT ZEBTipControlBar::EvMouseMove(WPARAM w, LPARAM l) {
  // While a gadget holds the capture, as during a press, the tip is left alone.
  if (!GadgetWithCapture()) {
    // The coordinates are signed, so a low word of 0xFFFF has to become -1 and not 65535.
    POINT p = {static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
    owl::Gadget *g = GadgetFromPoint(p);
    // Over a gadget with a tip while the frame is active: its tip; over
    // anything else (a separator, a string without a tip) none, so no tip
    // names a button the pointer has left.
    std::string text = g ? GadgetTipText(static_cast<UINT>(g->GetId())) : std::string();
    bool active = Parent() && GetActiveWindow() == Parent()->GetHandle();
    tip_->SetTipText(active && !text.empty() ? text.c_str() : nullptr);
  }
  (void)w;
  return DefaultProcessing();
}

LRESULT ZEBTipControlBar::EvMouseLeave(WPARAM, LPARAM) {
  tip_->SetTipText(nullptr);
  return DefaultProcessing();
}

// A press hides the tip and also stops one still waiting for its delay; the default processing
// then lets the button react.
LRESULT ZEBTipControlBar::EvLButtonDown(WPARAM, LPARAM) {
  tip_->SetTipText(nullptr);
  return DefaultProcessing();
}

// One number serves as command, icon and string id, so a new button needs an icon and a string
// resource under its command's number. The buttons start disabled, the constructor's default.
// CM_MERGE is a toggle, and the four view buttons are exclusive, as alternatives to each other.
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
