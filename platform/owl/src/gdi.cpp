// Device contexts, GDI objects, DIBs and cel arrays.
#include "owl/gdi.h"

#include <cstring>

namespace owl {

// Wraps GDI handles in objects and moves bitmaps between device form and plain memory. The device
// context classes differ in how they give their DC back, but share one record of displaced
// objects, which must be selected back before the DC goes. A Dib holds a header with colour table
// and the pixel rows; it can be recoloured in memory and then turned into a Bitmap. A CelArray
// takes over a Bitmap and draws equal slices of it.
extern HINSTANCE g_instance;

Font::Font(const char *face, int height, int weight, bool italic) {
  LOGFONTA lf = {};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfItalic = italic ? 1 : 0;
  lf.lfCharSet = DEFAULT_CHARSET;
  // Copies at most LF_FACESIZE - 1 characters and ends them with a null; an empty name leaves the
  // choice of face to GDI.
  lstrcpynA(lf.lfFaceName, face ? face : "", LF_FACESIZE);
  h_ = CreateFontIndirectA(&lf);
}

Font Font::Points(const char *face, int points, int weight) {
  HDC dc = GetDC(nullptr);
  // A negative height asks for the character height without internal leading, which is what a
  // point size measures. At 96 pixels an inch, 10 points give -MulDiv(10, 96, 72) = -13.
  int height = -MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72);
  ReleaseDC(nullptr, dc);
  return Font(face, height, weight);
}

Bitmap Bitmap::Load(int id) { return Bitmap(LoadBitmapA(g_instance, MAKEINTRESOURCEA(id))); }

Bitmap Bitmap::Compatible(HDC dc, int w, int h) { return Bitmap(CreateCompatibleBitmap(dc, w, h)); }

SIZE Bitmap::Size() const {
  BITMAP bm = {};
  if (h_ && GetObjectA(h_, sizeof bm, &bm)) return SIZE{bm.bmWidth, bm.bmHeight};
  return SIZE{0, 0};
}

Icon Icon::Load(int id, int cx, int cy) {
  // With both sizes zero the flag asks for the system's icon size; without it zeros would mean the
  // size stored in the resource.
  UINT flags = (cx || cy) ? 0 : LR_DEFAULTSIZE;
  return Icon(
      static_cast<HICON>(LoadImageA(g_instance, MAKEINTRESOURCEA(id), IMAGE_ICON, cx, cy, flags)));
}

// The handle itself is not released here. After a derived destructor the list is already empty, so
// the DC it gave up is not touched again.
Dc::~Dc() { RestoreObjects(); }

void Dc::Select(HGDIOBJ obj) {
  if (!hdc_ || !obj) return;
  HGDIOBJ old = SelectObject(hdc_, obj);
  if (!old || old == HGDI_ERROR) return;
  DWORD kind = GetObjectType(old);
  // Only the first object displaced of each kind is kept: selecting font A, then font B, saves the
  // DC's initial font and not A.
  for (HGDIOBJ s : saved_)
    if (GetObjectType(s) == kind) return;
  saved_.push_back(old);
}

// Must run before a selected object is deleted or the DC released. The list is emptied, so a
// second call does nothing.
void Dc::RestoreObjects() {
  if (!hdc_) return;
  for (HGDIOBJ s : saved_) SelectObject(hdc_, s);
  saved_.clear();
}

void Dc::FillSolid(const RECT &r, COLORREF c) {
  COLORREF old = ::SetBkColor(hdc_, c);
  // With ETO_OPAQUE and no text the call just paints the rectangle in the background colour, so no
  // brush has to be made.
  ExtTextOutA(hdc_, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
  ::SetBkColor(hdc_, old);
}

void Dc::TextOut(int x, int y, const char *text, int n) {
  // A negative count means the whole string, which must then be non-null and end with a null.
  if (n < 0) n = static_cast<int>(strlen(text));
  ::TextOutA(hdc_, x, y, text, n);
}

SIZE Dc::GetTextExtent(const char *text, int n) const {
  SIZE s = {0, 0};
  if (n < 0) n = static_cast<int>(strlen(text));
  GetTextExtentPoint32A(hdc_, text, n, &s);
  return s;
}

TEXTMETRICA Dc::GetTextMetrics() const {
  TEXTMETRICA tm = {};
  ::GetTextMetricsA(hdc_, &tm);
  return tm;
}

ClientDc::~ClientDc() {
  // The base destructor would restore too late, as it runs after the DC has been released.
  RestoreObjects();
  if (hdc_) ReleaseDC(hwnd_, hdc_);
}

WindowDc::~WindowDc() {
  RestoreObjects();
  if (hdc_) ReleaseDC(hwnd_, hdc_);
}

ScreenDc::~ScreenDc() {
  RestoreObjects();
  if (hdc_) ReleaseDC(nullptr, hdc_);
}

// The base is built before ps exists, so it starts with a null handle and the body fills it in.
PaintDc::PaintDc(HWND h) : Dc(nullptr), hwnd_(h) { hdc_ = BeginPaint(h, &ps); }

PaintDc::~PaintDc() {
  RestoreObjects();
  EndPaint(hwnd_, &ps);
}

MemoryDc::~MemoryDc() {
  RestoreObjects();
  if (hdc_) DeleteDC(hdc_);
}

namespace {

// Sizes the colour table: 1, 4 and 8 bits give 2, 16 and 256 entries, deeper formats none.
size_t ColourCount(int bits) { return bits <= 8 ? (size_t{1} << bits) : 0; }

// Rows of a DIB are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
// units, so 16 bytes.
size_t Stride(int w, int bits) {
  return ((static_cast<size_t>(w) * static_cast<size_t>(bits) + 31) / 32) * 4;
}

}  // namespace

Dib::Dib(int w, int h, int bitCount) {
  header_.assign(sizeof(BITMAPINFOHEADER) + ColourCount(bitCount) * sizeof(RGBQUAD), 0);
  BITMAPINFOHEADER &bh = info()->bmiHeader;
  bh.biSize = sizeof bh;
  bh.biWidth = w;
  // A positive height means that the bottom row comes first in bits_.
  bh.biHeight = h;
  bh.biPlanes = 1;
  bh.biBitCount = static_cast<WORD>(bitCount);
  bh.biCompression = BI_RGB;
  if (w > 0 && h > 0) bits_.assign(Stride(w, bitCount) * static_cast<size_t>(h), 0);
}

Dib::Dib(HBITMAP bmp, int bitCount) {
  BITMAP bm = {};
  header_.assign(sizeof(BITMAPINFOHEADER) + ColourCount(bitCount) * sizeof(RGBQUAD), 0);
  // A bitmap that can't be measured leaves a zeroed header and no bits.
  if (!bmp || !GetObjectA(bmp, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return;
  BITMAPINFOHEADER &bh = info()->bmiHeader;
  bh.biSize = sizeof bh;
  bh.biWidth = bm.bmWidth;
  bh.biHeight = bm.bmHeight;
  bh.biPlanes = 1;
  bh.biBitCount = static_cast<WORD>(bitCount);
  bh.biCompression = BI_RGB;
  bits_.assign(Stride(bm.bmWidth, bitCount) * static_cast<size_t>(bm.bmHeight), 0);
  HDC dc = GetDC(nullptr);
  // Converts to the depth set in the header and, up to 8 bits, fills in the colour table too. The
  // bitmap must not be selected into a DC at this time.
  int got =
      GetDIBits(dc, bmp, 0, static_cast<UINT>(bm.bmHeight), bits_.data(), info(), DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  if (!got) bits_.clear();
}

void Dib::MapUIColors() {
  struct Map {
    COLORREF from;
    int sys;
  };
  static const Map maps[] = {{RGB(0, 0, 0), COLOR_BTNTEXT},
                             {RGB(128, 128, 128), COLOR_BTNSHADOW},
                             {RGB(192, 192, 192), COLOR_BTNFACE},
                             {RGB(255, 255, 255), COLOR_BTNHIGHLIGHT}};
  // The system's colours once, not once a pixel (each is a call to the system).
  COLORREF to[4];
  for (int i = 0; i < 4; ++i) to[i] = GetSysColor(maps[i].sys);
  // Matches exact colours only, and a value is looked up once, so a replacement that equals
  // another entry's source is not mapped again.
  auto mapped = [&](uint8_t r, uint8_t g, uint8_t b, COLORREF &out) {
    for (int i = 0; i < 4; ++i)
      if (GetRValue(maps[i].from) == r && GetGValue(maps[i].from) == g &&
          GetBValue(maps[i].from) == b) {
        out = to[i];
        return true;
      }
    return false;
  };
  BITMAPINFOHEADER &bh = info()->bmiHeader;
  // With a colour table, changing its entries recolours the pixels that use them; bits_ stays as
  // it is.
  if (bh.biBitCount <= 8) {
    RGBQUAD *q = info()->bmiColors;
    for (size_t i = 0; i < ColourCount(bh.biBitCount); ++i) {
      COLORREF c;
      if (mapped(q[i].rgbRed, q[i].rgbGreen, q[i].rgbBlue, c)) {
        q[i].rgbRed = GetRValue(c);
        q[i].rgbGreen = GetGValue(c);
        q[i].rgbBlue = GetBValue(c);
      }
    }
  } else if (bh.biBitCount == 24 || bh.biBitCount == 32) {
    // Pixels are stored blue, green, red. At 32 bits the fourth byte is left alone, and 16 bit
    // images are not mapped.
    size_t step = bh.biBitCount / 8, stride = Stride(bh.biWidth, bh.biBitCount);
    for (int y = 0; y < bh.biHeight; ++y) {
      uint8_t *p = bits_.data() + stride * static_cast<size_t>(y);
      for (int x = 0; x < bh.biWidth; ++x, p += step) {
        COLORREF c;
        if (mapped(p[2], p[1], p[0], c)) {
          p[0] = GetBValue(c);
          p[1] = GetGValue(c);
          p[2] = GetRValue(c);
        }
      }
    }
  }
}

Bitmap Dib::ToBitmap() const {
  if (!IsOk()) return Bitmap();
  HDC dc = GetDC(nullptr);
  HBITMAP b =
      CreateDIBitmap(dc, &info()->bmiHeader, CBM_INIT, bits_.data(), info(), DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  return Bitmap(b);
}

// At least one cel keeps the division valid. It rounds down: 100 pixels in 3 cels give 33 each,
// and the last column is not drawn.
CelArray::CelArray(Bitmap &&bmp, int cels) : bmp_(std::move(bmp)), cels_(cels > 0 ? cels : 1) {
  SIZE s = bmp_.Size();
  cel_ = SIZE{s.cx / cels_, s.cy};
}

void CelArray::BitBlt(HDC dc, int i, int x, int y, DWORD rop) const {
  if (!bmp_ || i < 0 || i >= cels_) return;
  HDC mem = CreateCompatibleDC(dc);
  // The source starts at the cel's width times its index, so cel 2 of width 16 begins at 32. The
  // old bitmap goes back before the DC is deleted, since a bitmap can be in only one memory DC at
  // a time.
  HGDIOBJ old = SelectObject(mem, bmp_.GetHandle());
  ::BitBlt(dc, x, y, cel_.cx, cel_.cy, mem, cel_.cx * i, 0, rop);
  SelectObject(mem, old);
  DeleteDC(mem);
}

}  // namespace owl
