// The tool bar's buttons, the tool tip and the status bar.
#include "toolbar.h"

#include "app.h"
#include "resource.h"

namespace vxsched {

// ---------------------------------------------------------------- status

MyStatus::MyStatus(owl::Window *parent) : owl::StatusBar(parent, owl::Gadget::kRecessed) {
  pane_ = new owl::TextGadget(0, owl::Gadget::kRecessed, owl::TextGadget::kLeft, 10);
  pane_->WideAsPossible = true;
  Insert(pane_);
}

void MyStatus::SetHintText(const char *text) { owl::StatusBar::SetHintText(text); }

// Null clears the pane.
void MyStatus::SetEventText(const char *text) { pane_->SetText(text ? text : ""); }

// ---------------------------------------------------------------- tip

HintWnd::HintWnd(owl::Window *parent, const char *text, HintWnd **slot)
    : owl::Window(parent, text), text_(text ? text : ""), slot_(slot) {
  // The window starts out visible but with no size, so nothing shows until EvTimer gives it its
  // place and extent.
  Attr.style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
  Attr.id = -1;
  Attr.x = Attr.y = Attr.w = Attr.h = 0;
  // The object goes away with its window, so it has to be made with new, and its owner must reach
  // it only through the slot.
  SetDeleteOnDestroy(true);
}

HintWnd::~HintWnd() {
  // The slot is cleared only while it still points here, so a newer tip stored in it is left
  // alone.
  if (slot_ && *slot_ == this) *slot_ = nullptr;
  if (font_) DeleteObject(font_);
}

void HintWnd::GetWindowClass(WNDCLASSA &wc) {
  owl::Window::GetWindowClass(wc);
  // No background is erased, because EvPaint covers the whole client area itself.
  wc.hbrBackground = nullptr;
}

void HintWnd::SetupWindow() {
  owl::Window::SetupWindow();
  HDC screen = GetDC(nullptr);
  // Eight points in pixels; the negative sign asks for character height rather than cell height.
  // At 96 dots per inch this is -768 / 72 = -10.
  const int height = -8 * GetDeviceCaps(screen, LOGPIXELSY) / 72;
  ReleaseDC(nullptr, screen);
  font_ = CreateFontA(height, 0, 0, 0, FW_EXTRALIGHT, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
  // Started after the font is made, since EvTimer measures the text with it.
  SetTimer(GetHandle(), kTimerId, kDelay, nullptr);
}

LRESULT HintWnd::EvTimer(WPARAM w, LPARAM) {
  if (w != kTimerId) return DefaultProcessing();
  // A window timer repeats until it is killed; the tip is to be placed once only.
  KillTimer(GetHandle(), kTimerId);
  HDC dc = GetDC(GetHandle());
  HGDIOBJ old = SelectObject(dc, font_);
  SIZE s = {0, 0};
  GetTextExtentPoint32A(dc, text_.c_str(), static_cast<int>(text_.size()), &s);
  SelectObject(dc, old);
  ReleaseDC(GetHandle(), dc);
  POINT p;
  GetCursorPos(&p);
  // The cursor comes in screen coordinates, but a child window is placed in its parent's client
  // coordinates.
  if (Parent() && Parent()->GetHandle()) ScreenToClient(Parent()->GetHandle(), &p);
  // Text of 40 by 13 pixels gives a window of 44 by 15, which leaves room for the frame.
  // SWP_NOACTIVATE keeps the tip from taking activation.
  SetWindowPos(GetHandle(), HWND_TOP, p.x, p.y + GetSystemMetrics(SM_CYCURSOR) / 2, s.cx + 4, s.cy + 2,
               SWP_NOACTIVATE);
  Invalidate();
  return 0;
}

LRESULT HintWnd::EvPaint(WPARAM, LPARAM) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(GetHandle(), &ps);
  RECT r = GetClientRect();
  HBRUSH brush = CreateSolidBrush(RGB(255, 255, 128));
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  Rectangle(dc, r.left, r.top, r.right, r.bottom);
  // The old brush goes back first, since a brush must not be deleted while it is selected into a
  // device context.
  SelectObject(dc, oldBrush);
  DeleteObject(brush);
  HGDIOBJ oldFont = SelectObject(dc, font_);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  RECT t = r;
  t.left += 1;
  DrawTextA(dc, text_.c_str(), static_cast<int>(text_.size()), &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
  SelectObject(dc, oldFont);
  EndPaint(GetHandle(), &ps);
  return 0;
}

// ---------------------------------------------------------------- buttons

HintButton::HintButton(int glyphId, int command, int tipId, Type type)
    : owl::ButtonGadget(glyphId, command, type, true), tipId_(tipId) {}

// The tip holds the address of tip_, so it has to go before the button does; its destructor would
// otherwise write into freed memory.
HintButton::~HintButton() { DropTip(); }

void HintButton::DropTip() {
  // The tip deletes itself with its window (and clears tip_).
  if (tip_ && tip_->GetHandle()) DestroyWindow(tip_->GetHandle());
  // Reached with a tip only when that tip has no window and so cannot delete itself. After the
  // DestroyWindow above, tip_ is already null.
  if (tip_ && !tip_->GetHandle()) delete tip_;
  tip_ = nullptr;
}

void HintButton::MouseEnter(UINT modKeys, POINT p) {
  char text[99] = "";
  if (LoadStringA(GetModuleHandleA(nullptr), static_cast<UINT>(tipId_), text, sizeof text) > 0) {
    // A tip still up from an earlier entry goes first, or its pointer would be overwritten. If the
    // string is missing, no tip is made and the base class still gets the event.
    DropTip();
    owl::Window *frame = GetGadgetWindow() ? GetGadgetWindow()->Parent() : nullptr;
    if (frame && frame->GetHandle()) {
      // The tip is a child of the bar's parent, not of the bar, so the bar's edges do not clip it.
      tip_ = new HintWnd(frame, text, &tip_);
      if (!tip_->Create()) {
        delete tip_;
        tip_ = nullptr;
      }
    }
  }
  owl::ButtonGadget::MouseEnter(modKeys, p);
}

void HintButton::MouseLeave(UINT modKeys, POINT p) {
  DropTip();
  owl::ButtonGadget::MouseLeave(modKeys, p);
}

// Pressing the button takes the tip away, whether it is showing or still waiting for its timer.
void HintButton::LButtonDown(UINT modKeys, POINT p) {
  DropTip();
  owl::ButtonGadget::LButtonDown(modKeys, p);
}

// ---------------------------------------------------------------- the bar

void FillToolbar(owl::ControlBar *bar, int barButton) {
  // One row serves all three looks: small, text and iconText are the glyph ids for each, and tip
  // is the string id that only HintButton uses.
  struct Button {
    int command, small, text, iconText, tip;
    owl::ButtonGadget::Type type;
    bool separatorAfter;
  };
  static const Button buttons[] = {
      {CM_ADDITEM, CM_ADDITEM, 1008, 1000, 2000, owl::ButtonGadget::kCommand, false},
      {CM_DELETEITEM, CM_DELETEITEM, 1009, 1001, 2001, owl::ButtonGadget::kCommand, true},
      {CM_PROPERTIES, CM_PROPERTIES, 1011, 1003, 2002, owl::ButtonGadget::kCommand, false},
      {CM_SCHEDULE, CM_SCHEDULE, 1010, 1002, 2003, owl::ButtonGadget::kCommand, true},
      {CM_RUN, CM_RUN, 1012, 1004, 2004, owl::ButtonGadget::kCommand, true},
      {CM_PAUSE, CM_PAUSE, 1014, 1007, 2006, owl::ButtonGadget::kNonExclusive, true},
      {CM_HELPCONTENTS, CM_HELPCONTENTS, 1013, 1005, 2005, owl::ButtonGadget::kCommand, false},
  };
  bar->DeleteAll();
  // 1 gives the small buttons with tips, 16 and 17 plain buttons with the text or iconText glyphs.
  // With other values the bar stays empty after DeleteAll.
  if (barButton == 1 || barButton == 16 || barButton == 17) {
    for (const Button &b : buttons) {
      if (barButton == 1)
        bar->Insert(new HintButton(b.small, b.command, b.tip, b.type));
      else
        bar->Insert(new owl::ButtonGadget(barButton == 16 ? b.text : b.iconText, b.command, b.type, true));
      if (b.separatorAfter) bar->Insert(new owl::SeparatorGadget(6));
    }
  }
  bar->LayoutSession();
  // The bar may be filled before its window exists; then there is nothing to repaint.
  if (bar->GetHandle()) bar->Invalidate();
}

}  // namespace vxsched
