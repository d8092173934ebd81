// Gadget windows and their gadgets.
#include "owl/gadget.h"

#include <algorithm>
#include <cstring>

#include "owl/frame.h"

namespace owl {

// Runs bars of gadgets, which have no windows of their own: a GadgetWindow owns them, sets their
// Bounds and turns its window messages into calls on the gadget under the mouse or holding the
// capture. A button click goes from EvLButtonDown through the capture to LButtonUp and Activate,
// which posts WM_COMMAND to the bar's parent; at idle time the buttons ask that same parent for
// their state. The gadgets' desired sizes add up to the bar's, which a frame uses to place it, and
// LayoutSession then spreads them over the size the bar really got. Hints go to the parent frame's
// status bar, itself a gadget window.
extern HINSTANCE g_instance;

namespace {

// LineTo leaves out its end point, so each line starts where the last one stopped and the final
// one runs to r.left - 1 to include the corner. For a 10 by 10 rectangle at 0, 0 the second pen
// paints column 9 and row 9, corners included, over the first pen's pixel at 0, 9.
void Edge(Dc &dc, const RECT &r, COLORREF topLeft, COLORREF bottomRight) {
  Pen tl(topLeft), br(bottomRight);
  dc.Select(tl.GetHandle());
  dc.MoveTo(r.left, r.bottom - 1);
  dc.LineTo(r.left, r.top);
  dc.LineTo(r.right - 1, r.top);
  dc.Select(br.GetHandle());
  dc.MoveTo(r.right - 1, r.top);
  dc.LineTo(r.right - 1, r.bottom - 1);
  dc.LineTo(r.left - 1, r.bottom - 1);
  // The pens must be out of the device context before they are destroyed on return.
  dc.RestoreObjects();
}

// A 24-bit picture held top-down, for building cels.
struct Pixels {
  int w, h;
  // Stored row by row from the top: with w = 16, pixel 3, 2 is at 2 * 16 + 3 = 35. Access is not
  // range checked, so callers keep x and y inside.
  std::vector<COLORREF> p;
  Pixels(int w_, int h_, COLORREF fill) : w(w_), h(h_), p(static_cast<size_t>(w_) * h_, fill) {}
  COLORREF &at(int x, int y) { return p[static_cast<size_t>(y) * w + x]; }
};

Pixels FromDib(const Dib &d) {
  int w = d.Width(), h = d.Height();
  Pixels out(w, h, 0);
  const BITMAPINFOHEADER &bh = d.Info()->bmiHeader;
  // Other depths give a picture that is black all over, since the fill is 0.
  if (bh.biBitCount != 24) return out;
  // Rows of a DIB are padded to four bytes: 15 pixels are 45 bytes, and (360 + 31) / 32 * 4 gives
  // 48.
  size_t stride = ((static_cast<size_t>(w) * 24 + 31) / 32) * 4;
  const uint8_t *bits = static_cast<const uint8_t *>(d.Bits());
  for (int y = 0; y < h; ++y) {
    const uint8_t *row = bits + stride * static_cast<size_t>(h - 1 - y);  // bottom-up
    // The bytes lie in the order blue, green, red, while RGB takes red first.
    for (int x = 0; x < w; ++x) out.at(x, y) = RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
  }
  return out;
}

Bitmap ToBitmap(const Pixels &px) {
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = px.w;
  // A negative height marks the rows as top-down, the order Pixels keeps, so nothing is flipped
  // here.
  bi.bmiHeader.biHeight = -px.h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  bi.bmiHeader.biCompression = BI_RGB;
  size_t stride = ((static_cast<size_t>(px.w) * 24 + 31) / 32) * 4;
  std::vector<uint8_t> bits(stride * static_cast<size_t>(px.h), 0);
  for (int y = 0; y < px.h; ++y)
    for (int x = 0; x < px.w; ++x) {
      COLORREF c = px.p[static_cast<size_t>(y) * px.w + x];
      uint8_t *q = bits.data() + stride * static_cast<size_t>(y) + 3 * static_cast<size_t>(x);
      q[0] = GetBValue(c);
      q[1] = GetGValue(c);
      q[2] = GetRValue(c);
    }
  HDC dc = GetDC(nullptr);
  // CBM_INIT copies the pixels into a bitmap that suits the screen, so the vector can go on
  // return.
  HBITMAP b = CreateDIBitmap(dc, &bi.bmiHeader, CBM_INIT, bits.data(), &bi, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  return Bitmap(b);
}

}  // namespace

// ---------------------------------------------------------------- gadgets

Gadget::Gadget(int id, Border border) : id_(id), border_(border) {}

void Gadget::SetEnabled(bool on) {
  // The idle-time enabling sets the state again and again; returning early avoids a repaint when
  // nothing changed.
  if (enabled_ == on) return;
  enabled_ = on;
  Invalidate();
}

SIZE Gadget::GetDesiredSize() {
  int b = border_ == kNone ? 0 : 2;
  // Two pixels on each side, so a border adds 4 to both width and height.
  return SIZE{2 * b, 2 * b};
}

void Gadget::Invalidate() {
  // No erasing is asked for, because Paint fills the whole of Bounds itself; this avoids flicker.
  // A gadget outside a window has nothing to redraw.
  if (window_ && window_->GetHandle()) InvalidateRect(window_->GetHandle(), &Bounds, FALSE);
}

void Gadget::PaintBorder(Dc &dc) {
  switch (border_) {
    case kNone: break;
    case kPlain: {
      Brush b(GetSysColor(COLOR_WINDOWFRAME));
      dc.FrameRect(Bounds, b.GetHandle());
      break;
    }
    case kRaised:
      Edge(dc, Bounds, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
      break;
    case kRecessed:
      Edge(dc, Bounds, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
      break;
  }
}

void Gadget::Paint(Dc &dc) {
  dc.FillSolid(Bounds, GetSysColor(COLOR_BTNFACE));
  PaintBorder(dc);
  PaintFace(dc);
}

// Hints follow the mouse only in kEnterHints mode; in kPressHints mode LButtonDown sets them
// instead. An id of -1 clears the hint.
void Gadget::MouseEnter(UINT, POINT) {
  if (window_ && window_->GetHintMode() == GadgetWindow::kEnterHints) window_->SetHintCommand(id_);
}

void Gadget::MouseLeave(UINT, POINT) {
  if (window_ && window_->GetHintMode() == GadgetWindow::kEnterHints) window_->SetHintCommand(-1);
}

void Gadget::LButtonDown(UINT, POINT) {
  if (window_ && window_->GetHintMode() == GadgetWindow::kPressHints) window_->SetHintCommand(id_);
}

void Gadget::LButtonUp(UINT, POINT) {
  if (window_ && window_->GetHintMode() == GadgetWindow::kPressHints) window_->SetHintCommand(-1);
}

TextGadget::TextGadget(int id, Border border, Align align, int numChars, const char *text)
    : Gadget(id, border), text_(text ? text : ""), align_(align), numChars_(numChars) {}

void TextGadget::SetText(const char *text) {
  std::string t = text ? text : "";
  if (t == text_) return;
  text_ = t;
  Invalidate();
}

// Room is reserved for numChars_ average characters, and the text itself is not measured, so
// SetText needs no new layout. Ten characters of average width 7 with a border need 70 + 4 + 4 =
// 78 pixels.
SIZE TextGadget::GetDesiredSize() {
  SIZE s = Gadget::GetDesiredSize();
  TEXTMETRICA tm = {};
  if (window_) tm = window_->FontMetrics();
  s.cx += numChars_ * tm.tmAveCharWidth + 4;
  s.cy += tm.tmHeight + 2;
  return s;
}

void TextGadget::PaintFace(Dc &dc) {
  RECT r = Bounds;
  InflateRect(&r, -3, -1);
  if (window_ && window_->GetFont()) dc.Select(window_->GetFont());
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
  UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX |
             (align_ == kLeft     ? DT_LEFT
              : align_ == kCenter ? DT_CENTER
                                  : DT_RIGHT);
  dc.DrawText(text_.c_str(), static_cast<int>(text_.size()), r, fmt);
  dc.RestoreObjects();
}

// ---------------------------------------------------------------- buttons

ButtonGadget::ButtonGadget(int glyphId, int id, Type type, bool enabled, State state, bool repeat)
    : Gadget(id, kNone), glyphId_(glyphId), type_(type), state_(state), repeat_(repeat) {
  enabled_ = enabled;
}

ButtonGadget::~ButtonGadget() = default;

void ButtonGadget::SetButtonState(State s) {
  if (state_ == s) return;
  state_ = s;
  Invalidate();
}

// Converts to 24 bits because FromDib reads no other depth. The colours are mapped before the
// pixels are used, since BuildCelArray takes every pixel of the current face colour as background.
std::unique_ptr<Dib> ButtonGadget::GetGlyphDib() {
  Bitmap b = Bitmap::Load(glyphId_);
  if (!b) return nullptr;
  auto d = std::make_unique<Dib>(b.GetHandle(), 24);
  if (!d->IsOk()) return nullptr;
  d->MapUIColors();
  return d;
}

std::unique_ptr<CelArray> ButtonGadget::BuildCelArray() {
  std::unique_ptr<Dib> glyph = GetGlyphDib();
  if (!glyph) return nullptr;
  Pixels g = FromDib(*glyph);
  COLORREF face = GetSysColor(COLOR_BTNFACE), hi = GetSysColor(COLOR_BTNHIGHLIGHT),
           shadow = GetSysColor(COLOR_BTNSHADOW);
  // One strip holds the cels side by side, so the column x of cel k is at k * g.w + x.
  Pixels out(g.w * kCelsTotal, g.h, face);
  for (int y = 0; y < g.h; ++y)
    for (int x = 0; x < g.w; ++x) {
      COLORREF c = g.at(x, y);
      bool back = c == face;
      // A checkerboard: pixels with an odd x + y take the highlight colour, the others the face
      // colour.
      COLORREF dither = ((x + y) & 1) ? hi : face;
      out.at(x, y) = c;
      out.at(kCelDown * g.w + x, y) = back ? dither : c;
      // Glyph pixels in the last column or row cast no highlight, which would land in the next cel
      // or outside the picture.
      if (!back) {
        // Disabled: embossed; indeterminate: the same on a dithered face.
        if (x + 1 < g.w && y + 1 < g.h) out.at(kCelDisabled * g.w + x + 1, y + 1) = hi;
        // The scan goes right and down, so a glyph pixel replaces a highlight cast on it earlier.
        // With glyph pixels at 2, 2 and 3, 3, the highlight put on 3, 3 becomes shadow when the
        // scan gets there, and highlights remain only beside the shape.
        out.at(kCelDisabled * g.w + x, y) = shadow;
      }
    }
  // A second pass, because the disabled cel must be finished: a highlight can still fall on a
  // pixel the first pass has already visited.
  for (int y = 0; y < g.h; ++y)
    for (int x = 0; x < g.w; ++x) {
      COLORREF c = out.at(kCelDisabled * g.w + x, y);
      out.at(kCelIndeterm * g.w + x, y) = c == face ? (((x + y) & 1) ? hi : face) : c;
    }
  return std::make_unique<CelArray>(ToBitmap(out), kCelsTotal);
}

const CelArray *ButtonGadget::GetCelArray() {
  // Tests the flag and not the pointer, so a glyph that failed to load is not tried again at each
  // paint.
  if (!celsBuilt_) {
    cels_ = BuildCelArray();
    celsBuilt_ = true;
  }
  return cels_.get();
}

SIZE ButtonGadget::GetDesiredSize() {
  const CelArray *c = GetCelArray();
  // Without a glyph a 16 by 15 one is assumed, which makes the button 24 by 23.
  SIZE s = c ? c->CelSize() : SIZE{16, 15};
  return SIZE{s.cx + 8, s.cy + 8};
}

void ButtonGadget::Paint(Dc &dc) {
  RECT r = Bounds;
  dc.FillSolid(r, GetSysColor(COLOR_BTNFACE));
  bool sunk = pressed_ || state_ == kDown;
  // A black frame and a bevel inside it: raised up, sunken down.
  Brush black(GetSysColor(COLOR_WINDOWFRAME));
  dc.FrameRect(r, black.GetHandle());
  RECT in = r;
  InflateRect(&in, -1, -1);
  if (sunk) Edge(dc, in, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNFACE));
  else Edge(dc, in, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
  const CelArray *c = GetCelArray();
  if (!c) return;
  // Disabled comes before the state, so a disabled button that is down shows the disabled cel
  // while its bevel stays sunken.
  int cel = !enabled_                  ? kCelDisabled
            : state_ == kDown          ? kCelDown
            : state_ == kIndeterminate ? kCelIndeterm
                                       : kCelNormal;
  SIZE s = c->CelSize();
  // Centred, then shifted by one pixel when sunken: a glyph 16 wide in a button 24 wide starts at
  // 4, or at 5 when pressed.
  int x = r.left + (r.right - r.left - s.cx) / 2 + (sunk ? 1 : 0);
  int y = r.top + (r.bottom - r.top - s.cy) / 2 + (sunk ? 1 : 0);
  c->BitBlt(dc.GetHandle(), cel, x, y);
}

// While the button has the capture, dragging off it raises it and dragging back sinks it. It
// repaints only when that changes.
void ButtonGadget::MouseMove(UINT, POINT p) {
  if (window_ && window_->GadgetWithCapture() == this) {
    bool in = PtInRect(&Bounds, p) != 0;
    if (in != pressed_) {
      pressed_ = in;
      Invalidate();
    }
  }
}

void ButtonGadget::LButtonDown(UINT mods, POINT p) {
  if (!enabled_ || !window_) return;
  Gadget::LButtonDown(mods, p);
  pressed_ = true;
  window_->GadgetSetCapture(this);
  Invalidate();
}

void ButtonGadget::LButtonUp(UINT mods, POINT p) {
  if (!window_ || window_->GadgetWithCapture() != this) return;
  // Decided before CancelPress, which clears pressed_. Releasing outside the button therefore ends
  // the press without a command.
  bool click = pressed_ && PtInRect(&Bounds, p);
  CancelPress();
  Gadget::LButtonUp(mods, p);
  if (click) Activate();
}

// Ends a press without running the command. LButtonUp calls it on release, and EndCapture when the
// capture is lost or the gadget is taken out.
void ButtonGadget::CancelPress() {
  pressed_ = false;
  if (window_) {
    window_->GadgetReleaseCapture(this);
    if (window_->GetHintMode() == GadgetWindow::kPressHints) window_->SetHintCommand(-1);
  }
  Invalidate();
}

void ButtonGadget::Activate() {
  switch (type_) {
    case kCommand: break;
    case kExclusive:
      // The exclusive buttons next to this one come up.
      if (window_) {
        // A group is an unbroken run of exclusive buttons; any other gadget ends it. With A and B,
        // a separating gadget, then C, pressing B raises A and leaves C alone. The search finds
        // this button because GadgetWindow's Insert and Remove change window_ and the list
        // together.
        auto &all = window_->Gadgets();
        auto it = std::find(all.begin(), all.end(), this);
        for (auto j = it; j != all.begin();) {
          auto *b = dynamic_cast<ButtonGadget *>(*--j);
          if (!b || b->type_ != kExclusive) break;
          b->SetButtonState(kUp);
        }
        for (auto j = it + 1; j != all.end(); ++j) {
          auto *b = dynamic_cast<ButtonGadget *>(*j);
          if (!b || b->type_ != kExclusive) break;
          b->SetButtonState(kUp);
        }
      }
      SetButtonState(kDown);
      break;
    // An indeterminate button goes down too, since only kDown turns into kUp.
    case kNonExclusive: SetButtonState(state_ == kDown ? kUp : kDown); break;
  }
  // Posted after the new state is set, so the command's handler runs once the mouse handling is
  // over and sees that state.
  if (window_ && window_->Parent() && window_->Parent()->GetHandle())
    window_->Parent()->PostMessage(WM_COMMAND, MAKEWPARAM(id_, 0), 0);
}

void ButtonGadget::CommandEnable() {
  if (!window_ || !window_->Parent()) return;
  ButtonGadgetEnabler ge(this);
  // If nobody on the parent's route answers for the command, the button is disabled. Otherwise the
  // handler sets it through ButtonGadgetEnabler.
  if (!window_->Parent()->RouteEnable(ge)) SetEnabled(false);
}

void ButtonGadget::SysColorChange() {
  // The cels have the system colours painted into them, so they are thrown away and rebuilt at the
  // next use.
  cels_.reset();
  celsBuilt_ = false;
  Invalidate();
}

void ButtonGadgetEnabler::Enable(bool on) {
  CommandEnabler::Enable(on);
  g_->SetEnabled(on);
}

void ButtonGadgetEnabler::SetCheck(int state) {
  // A plain command button has no lasting down state, so checks are ignored.
  if (g_->GetButtonType() == ButtonGadget::kCommand) return;
  g_->SetButtonState(state == kChecked         ? ButtonGadget::kDown
                     : state == kIndeterminate ? ButtonGadget::kIndeterminate
                                               : ButtonGadget::kUp);
}

// ---------------------------------------------------------------- windows

GadgetWindow::GadgetWindow(Window *parent, Direction dir, Font *font)
    : Window(parent), dir_(dir), font_(font) {
  Attr.style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
  Attr.x = Attr.y = 0;
  Attr.w = Attr.h = 0;
  // The bar keeps the font it is given as its own; without one it makes a default.
  if (!font_) font_ = std::make_unique<Font>(Font::Points("MS Sans Serif", 10));
}

GadgetWindow::~GadgetWindow() {
  for (Gadget *g : gadgets_) delete g;
}

void GadgetWindow::GetWindowClass(WNDCLASSA &wc) {
  Window::GetWindowClass(wc);
  // Windows expects a system colour used as a class brush to be given as its index plus one.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
}

// The bar takes ownership: it deletes the gadget in its destructor or in DeleteAll unless Remove
// hands it back.
void GadgetWindow::Insert(Gadget *g) {
  g->window_ = this;
  gadgets_.push_back(g);
  if (hwnd_) {
    LayoutSession();
    Invalidate();
  }
}

// Gives ownership back to the caller, or returns null for a gadget that is not in this bar.
Gadget *GadgetWindow::Remove(Gadget *g) {
  auto it = std::find(gadgets_.begin(), gadgets_.end(), g);
  if (it == gadgets_.end()) return nullptr;
  // Must come before window_ is cleared, because a button's CancelPress uses it to release the
  // capture and clear the hint.
  if (capture_ == g) EndCapture();
  if (atMouse_ == g) atMouse_ = nullptr;
  gadgets_.erase(it);
  g->window_ = nullptr;
  if (hwnd_) {
    LayoutSession();
    Invalidate();
  }
  return g;
}

void GadgetWindow::DeleteAll() {
  // The press is cancelled while the gadgets still exist, since EndCapture calls into one of them.
  EndCapture();
  atMouse_ = nullptr;
  for (Gadget *g : gadgets_) delete g;
  gadgets_.clear();
  if (hwnd_) Invalidate();
}

Gadget *GadgetWindow::GadgetFromPoint(POINT p) const {
  for (Gadget *g : gadgets_)
    if (PtInRect(&g->Bounds, p)) return g;
  return nullptr;
}

Gadget *GadgetWindow::GadgetWithId(int id) const {
  for (Gadget *g : gadgets_)
    if (g->GetId() == id) return g;
  return nullptr;
}

void GadgetWindow::GadgetSetCapture(Gadget *g) {
  capture_ = g;
  if (hwnd_) SetCapture(hwnd_);
}

void GadgetWindow::GadgetReleaseCapture(Gadget *g) {
  if (capture_ != g) return;
  // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED straight back to this window.
  // EndCapture then finds no gadget and does not cancel a second time.
  capture_ = nullptr;
  if (hwnd_ && GetCapture() == hwnd_) ReleaseCapture();
}

void GadgetWindow::EndCapture() {
  if (Gadget *g = capture_) g->CancelPress();
  capture_ = nullptr;
}

// Adds the lengths along the bar and takes the largest size across it. Spacing counts after the
// last gadget too: two 24 by 23 buttons with Margin and Spacing of 2 give 2 * 26 + 4 = 56 by 23 +
// 4 = 27.
SIZE GadgetWindow::GetDesiredSize() {
  int most = 0, total = 0;
  for (Gadget *g : gadgets_) {
    SIZE s = g->GetDesiredSize();
    most = std::max<int>(most, dir_ == kHorizontal ? s.cy : s.cx);
    total += (dir_ == kHorizontal ? s.cx : s.cy) + Spacing;
  }
  // An empty bar keeps the height of a line of its font.
  if (!most) most = FontMetrics().tmHeight + 4;
  if (dir_ == kHorizontal) return SIZE{total + 2 * Margin, most + 2 * Margin};
  return SIZE{most + 2 * Margin, total + 2 * Margin};
}

const TEXTMETRICA &GadgetWindow::FontMetrics() {
  // Measured once and then kept, so the font must not change after the first call.
  if (!measured_) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = GetFont() ? SelectObject(dc, GetFont()) : nullptr;
    GetTextMetricsA(dc, &metrics_);
    if (old) SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    measured_ = true;
  }
  return metrics_;
}

// Places the gadgets one after another and shares spare length among those marked WideAsPossible.
// Take a width of 300, Margin and Spacing of 2, and gadgets of 78 (wide) and 50: 132 of 296 are
// used, the first grows by 164 to 242, and the second runs from 246 to 296.
void GadgetWindow::LayoutSession() {
  if (!hwnd_) return;
  RECT c = GetClientRect();
  int along = dir_ == kHorizontal ? c.right - 2 * Margin : c.bottom - 2 * Margin;
  int used = 0, wide = 0;
  std::vector<SIZE> sizes;
  for (Gadget *g : gadgets_) {
    SIZE s = g->GetDesiredSize();
    sizes.push_back(s);
    used += (dir_ == kHorizontal ? s.cx : s.cy) + Spacing;
    if (g->WideAsPossible) ++wide;
  }
  // A bar that is too short shares out nothing and its last gadgets run past the edge. The
  // remainder of the division stays unused at the end.
  int extra = wide ? std::max(0, along - used) / wide : 0;
  int pos = Margin;
  for (size_t i = 0; i < gadgets_.size(); ++i) {
    Gadget *g = gadgets_[i];
    SIZE s = sizes[i];
    int len = (dir_ == kHorizontal ? s.cx : s.cy) + (g->WideAsPossible ? extra : 0);
    if (dir_ == kHorizontal) {
      int h = c.bottom - 2 * Margin;
      g->Bounds = RECT{pos, Margin, pos + len, Margin + std::max<int>(h, 0)};
    } else {
      int w = c.right - 2 * Margin;
      g->Bounds = RECT{Margin, pos, Margin + std::max<int>(w, 0), pos + len};
    }
    pos += len + Spacing;
  }
}

void GadgetWindow::SetHintCommand(int id) {
  auto *frame = dynamic_cast<FrameWindow *>(Parent());
  StatusBar *bar = frame ? frame->GetHintBar() : nullptr;
  // A bar whose parent is not a FrameWindow with a hint bar shows no hints.
  if (!bar) return;
  if (id < 0) {
    bar->SetHintText(nullptr);
    return;
  }
  char text[256] = "";
  LoadStringA(g_instance, static_cast<UINT>(id), text, sizeof text);
  bar->SetHintText(text);
}

bool GadgetWindow::IdleAction(long count) {
  // Buttons are refreshed only on the call with count 0, not on the further calls of the same idle
  // period.
  if (count == 0)
    for (size_t i = 0; i < gadgets_.size(); ++i) gadgets_[i]->CommandEnable();
  return Window::IdleAction(count);
}

// Text gadgets are joined with tabs and others skipped, so "Ready" and "INS" give "Ready", a tab,
// "INS". EvGetText and EvGetTextLength both use it, so their lengths agree.
std::string GadgetWindow::JoinedText() const {
  std::string s;
  bool first = true;
  for (Gadget *g : gadgets_)
    if (auto *t = dynamic_cast<TextGadget *>(g)) {
      if (!first) s += '\t';
      s += t->GetText();
      first = false;
    }
  return s;
}

LRESULT GadgetWindow::EvPaint(WPARAM, LPARAM) {
  PaintDc dc(hwnd_);
  dc.FillSolid(dc.ps.rcPaint, GetSysColor(COLOR_BTNFACE));
  for (Gadget *g : gadgets_) {
    RECT x;
    if (IntersectRect(&x, &g->Bounds, &dc.ps.rcPaint)) g->Paint(dc);
  }
  return 0;
}

LRESULT GadgetWindow::EvSize(WPARAM, LPARAM) {
  LayoutSession();
  Invalidate();
  return DefaultProcessing();
}

LRESULT GadgetWindow::EvMouseMove(WPARAM w, LPARAM l) {
  // The casts to short keep the sign: with the capture held, the mouse can be left of or above the
  // window.
  POINT p = {static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
  UINT mods = static_cast<UINT>(w);
  // The capturing gadget gets every move, and entering or leaving others is not reported until the
  // capture ends.
  if (capture_) {
    capture_->MouseMove(mods, p);
    return 0;
  }
  // A TME_LEAVE request ends with the WM_MOUSELEAVE it produces, so EvMouseLeave clears the flag
  // and the next move asks again.
  if (!tracking_) {
    TRACKMOUSEEVENT t = {sizeof t, TME_LEAVE, hwnd_, 0};
    tracking_ = TrackMouseEvent(&t) != 0;
  }
  Gadget *g = GadgetFromPoint(p);
  if (g != atMouse_) {
    if (atMouse_) atMouse_->MouseLeave(mods, p);
    atMouse_ = g;
    if (g) g->MouseEnter(mods, p);
  }
  if (g) g->MouseMove(mods, p);
  return 0;
}

LRESULT GadgetWindow::EvMouseLeave(WPARAM, LPARAM) {
  tracking_ = false;
  // During a capture atMouse_ is kept; the first move after it corrects the value.
  if (!capture_ && atMouse_) {
    Gadget *g = atMouse_;
    atMouse_ = nullptr;
    g->MouseLeave(0, POINT{-1, -1});
  }
  return 0;
}

LRESULT GadgetWindow::EvLButtonDown(WPARAM w, LPARAM l) {
  POINT p = {static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
  if (Gadget *g = GadgetFromPoint(p))
    if (g->GetEnabled()) g->LButtonDown(static_cast<UINT>(w), p);
  return 0;
}

LRESULT GadgetWindow::EvLButtonUp(WPARAM w, LPARAM l) {
  POINT p = {static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
  // Only a gadget holding the capture hears of the release; one without a press under way gets
  // nothing.
  if (capture_) capture_->LButtonUp(static_cast<UINT>(w), p);
  return 0;
}

LRESULT GadgetWindow::EvCaptureChanged(WPARAM, LPARAM l) {
  // lParam is the window gaining the capture. If that is this window the press goes on; otherwise
  // it is cancelled without a command.
  if (reinterpret_cast<HWND>(l) != hwnd_) EndCapture();
  return 0;
}

LRESULT GadgetWindow::EvCancelMode(WPARAM, LPARAM) {
  EndCapture();
  // The capture may still be held here if no gadget was there to release it.
  if (GetCapture() == hwnd_) ReleaseCapture();
  return DefaultProcessing();
}

LRESULT GadgetWindow::EvGetText(WPARAM w, LPARAM l) {
  if (!w || !l) return 0;
  std::string s = JoinedText();
  // The buffer size in w includes the terminating zero: with w = 6, five characters are copied and
  // 5 is returned.
  size_t n = std::min<size_t>(s.size(), static_cast<size_t>(w) - 1);
  memcpy(reinterpret_cast<char *>(l), s.data(), n);
  reinterpret_cast<char *>(l)[n] = 0;
  return static_cast<LRESULT>(n);
}

LRESULT GadgetWindow::EvGetTextLength(WPARAM, LPARAM) {
  return static_cast<LRESULT>(JoinedText().size());
}

LRESULT GadgetWindow::EvSysColorChange(WPARAM, LPARAM) {
  for (Gadget *g : gadgets_) g->SysColorChange();
  Invalidate();
  return DefaultProcessing();
}

ControlBar::ControlBar(Window *parent, Direction dir, Font *font)
    : GadgetWindow(parent, dir, font) {
  Margin = 2;
  hintMode_ = kPressHints;
}

StatusBar::StatusBar(Window *parent, Gadget::Border border, Font *font)
    : GadgetWindow(parent, kHorizontal, font) {
  Margin = 2;
  Spacing = 2;
  messagePane_ = new TextGadget(0, border, TextGadget::kLeft, 10);
  // The pane takes the bar's spare width, so its ten characters are only a minimum.
  messagePane_->WideAsPossible = true;
  // The gadget list now owns the pane, while messagePane_ is a plain pointer that SetHintText uses
  // without a test. The pane must therefore stay in the bar as long as hints are set.
  Insert(messagePane_);
  hintMode_ = kEnterHints;
}

void StatusBar::SetHintText(const char *text) { messagePane_->SetText(text ? text : ""); }

}  // namespace owl
