// Device contexts and GDI objects, each handle freed once.
//
// A Dc puts back every object selected through it before it goes; GDI
// objects are move-only owners of their handle.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace owl {

template <class H>
class GdiObject {
 public:
  GdiObject() = default;
  explicit GdiObject(H h) : h_(h) {}
  ~GdiObject() { Reset(); }
  GdiObject(GdiObject &&o) noexcept : h_(o.Release()) {}
  GdiObject &operator=(GdiObject &&o) noexcept {
    if (this != &o) Reset(o.Release());
    return *this;
  }
  GdiObject(const GdiObject &) = delete;
  GdiObject &operator=(const GdiObject &) = delete;
  H GetHandle() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  void Reset(H h = nullptr) {
    if (h_) DeleteObject(h_);
    h_ = h;
  }
  H Release() { return std::exchange(h_, nullptr); }

 protected:
  H h_ = nullptr;
};

class Pen : public GdiObject<HPEN> {
 public:
  Pen() = default;
  Pen(COLORREF c, int width = 1, int style = PS_SOLID) : GdiObject(CreatePen(style, width, c)) {}
};

class Brush : public GdiObject<HBRUSH> {
 public:
  Brush() = default;
  explicit Brush(COLORREF c) : GdiObject(CreateSolidBrush(c)) {}
  // A pattern brush of a bitmap.
  explicit Brush(HBITMAP pattern) : GdiObject(CreatePatternBrush(pattern)) {}
};

class Font : public GdiObject<HFONT> {
 public:
  Font() = default;
  explicit Font(const LOGFONTA &lf) : GdiObject(CreateFontIndirectA(&lf)) {}
  // A face at a character height in pixels (negative: the em height).
  Font(const char *face, int height, int weight = FW_NORMAL, bool italic = false);
  // A face at a size in points on the screen.
  static Font Points(const char *face, int points, int weight = FW_NORMAL);
};

class Bitmap : public GdiObject<HBITMAP> {
 public:
  Bitmap() = default;
  explicit Bitmap(HBITMAP h) : GdiObject(h) {}
  // A bitmap resource of the program; empty when there is none.
  static Bitmap Load(int id);
  // A bitmap compatible with a DC.
  static Bitmap Compatible(HDC dc, int w, int h);
  SIZE Size() const;
};

class Icon {
 public:
  Icon() = default;
  explicit Icon(HICON h) : h_(h) {}
  ~Icon() { Reset(); }
  Icon(Icon &&o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
  Icon &operator=(Icon &&o) noexcept {
    if (this != &o) Reset(std::exchange(o.h_, nullptr));
    return *this;
  }
  Icon(const Icon &) = delete;
  Icon &operator=(const Icon &) = delete;
  // An icon resource at a size (0: the system's icon size); empty when absent.
  static Icon Load(int id, int cx = 0, int cy = 0);
  HICON GetHandle() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  void Reset(HICON h = nullptr) {
    if (h_) DestroyIcon(h_);
    h_ = h;
  }

 private:
  HICON h_ = nullptr;
};

class Dc {
 public:
  explicit Dc(HDC h = nullptr) : hdc_(h) {}
  virtual ~Dc();
  Dc(const Dc &) = delete;
  Dc &operator=(const Dc &) = delete;
  HDC GetHandle() const { return hdc_; }
  explicit operator bool() const { return hdc_ != nullptr; }

  // Selects an object; the first one it replaced of that kind goes back when
  // the Dc goes (or at RestoreObjects).
  void Select(HGDIOBJ obj);
  void RestoreObjects();

  COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(hdc_, c); }
  COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(hdc_, c); }
  int SetBkMode(int m) { return ::SetBkMode(hdc_, m); }
  void FillRect(const RECT &r, HBRUSH b) { ::FillRect(hdc_, &r, b); }
  void FillSolid(const RECT &r, COLORREF c);
  void FrameRect(const RECT &r, HBRUSH b) { ::FrameRect(hdc_, &r, b); }
  void Rectangle(const RECT &r) { ::Rectangle(hdc_, r.left, r.top, r.right, r.bottom); }
  void MoveTo(int x, int y) { ::MoveToEx(hdc_, x, y, nullptr); }
  void LineTo(int x, int y) { ::LineTo(hdc_, x, y); }
  int DrawText(const char *text, int n, RECT &r, UINT format) {
    return ::DrawTextA(hdc_, text, n, &r, format);
  }
  void TextOut(int x, int y, const char *text, int n = -1);
  SIZE GetTextExtent(const char *text, int n = -1) const;
  TEXTMETRICA GetTextMetrics() const;
  void BitBlt(int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop) {
    ::BitBlt(hdc_, x, y, w, h, src, sx, sy, rop);
  }
  void DrawFocusRect(const RECT &r) { ::DrawFocusRect(hdc_, &r); }
  int GetDeviceCaps(int index) const { return ::GetDeviceCaps(hdc_, index); }

 protected:
  HDC hdc_;
  std::vector<HGDIOBJ> saved_;  // the objects replaced, one of each kind
};

class ClientDc : public Dc {
 public:
  explicit ClientDc(HWND h) : Dc(GetDC(h)), hwnd_(h) {}
  ~ClientDc() override;

 private:
  HWND hwnd_;
};

class WindowDc : public Dc {
 public:
  explicit WindowDc(HWND h) : Dc(GetWindowDC(h)), hwnd_(h) {}
  ~WindowDc() override;

 private:
  HWND hwnd_;
};

class ScreenDc : public Dc {
 public:
  ScreenDc() : Dc(GetDC(nullptr)) {}
  ~ScreenDc() override;
};

class PaintDc : public Dc {
 public:
  explicit PaintDc(HWND h);
  ~PaintDc() override;
  PAINTSTRUCT ps;

 private:
  HWND hwnd_;
};

class MemoryDc : public Dc {
 public:
  explicit MemoryDc(HDC compatible = nullptr) : Dc(CreateCompatibleDC(compatible)) {}
  ~MemoryDc() override;
};

// A device-independent bitmap: a header, a colour table and the bits.
class Dib {
 public:
  // From a bitmap, as a DIB of the given bit count (with a colour table up
  // to 8 bits); empty when the bitmap cannot be read.
  Dib(HBITMAP bmp, int bitCount = 24);
  Dib(int w, int h, int bitCount = 24);
  bool IsOk() const { return !bits_.empty(); }
  int Width() const { return info()->bmiHeader.biWidth; }
  int Height() const { return info()->bmiHeader.biHeight; }
  const BITMAPINFO *Info() const { return info(); }
  const void *Bits() const { return bits_.data(); }
  void *Bits() { return bits_.data(); }
  // The standard interface colours (black, dark grey, light grey, white) of
  // the colour table, or of the pixels of a 24-bit DIB, as the system's
  // text, shadow, face and highlight colours.
  void MapUIColors();
  // A bitmap of the screen's format made from it.
  Bitmap ToBitmap() const;

 private:
  const BITMAPINFO *info() const { return reinterpret_cast<const BITMAPINFO *>(header_.data()); }
  BITMAPINFO *info() { return reinterpret_cast<BITMAPINFO *>(header_.data()); }
  std::vector<uint8_t> header_;
  std::vector<uint8_t> bits_;
};

// Cels of equal size side by side in one bitmap.
class CelArray {
 public:
  CelArray(Bitmap &&bmp, int cels);
  int NumCels() const { return cels_; }
  SIZE CelSize() const { return cel_; }
  HBITMAP GetHandle() const { return bmp_.GetHandle(); }
  // Copies cel i to (x, y) of dc.
  void BitBlt(HDC dc, int i, int x, int y, DWORD rop = SRCCOPY) const;

 private:
  Bitmap bmp_;
  int cels_;
  SIZE cel_;
};

}  // namespace owl
