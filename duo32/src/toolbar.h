// The frame's tool bar: icon buttons that follow the commands' enablers, and
// a delayed tool tip.
#pragma once

#include <memory>
#include <string>

#include "duo.h"

// Where a tip of the given size (its shadow included) goes for the pointer
// at p on a screen of the given size.
POINT PlaceTip(POINT p, SIZE size, SIZE screen, int cyCursor);

// A top-most popup showing a text, after a delay, at the pointer.
class ZEBToolTip : public owl::Window {
 public:
  enum { kStyleRound = 1, kStyleShadow = 2 };
  explicit ZEBToolTip(int style);
  ~ZEBToolTip() override;
  const char *GetClassName() override { return "ZEB_ToolTips"; }
  void GetWindowClass(WNDCLASSA &wc) override;
  // An empty or missing text hides the tip; an equal one (case-blind) does
  // nothing; another shows after 400 ms.
  void SetTipText(const char *text);
  const char *Text() const { return text_.c_str(); }
  bool Timing() const { return timing_; }

  OWL_MAP(ZEBToolTip, owl::Window)
    OWL_MESSAGE(WM_TIMER, EvTimer)
    OWL_MESSAGE(WM_PAINT, EvPaint)
    OWL_MESSAGE(WM_ERASEBKGND, EvEraseBkgnd)
  OWL_END_MAP()

 private:
  LRESULT EvTimer(WPARAM, LPARAM);
  LRESULT EvPaint(WPARAM, LPARAM);
  LRESULT EvEraseBkgnd(WPARAM, LPARAM) { return 1; }
  void Place();
  int style_;
  HFONT font_;
  std::string text_;
  bool timing_ = false;
  SIZE size_ = {0, 0};
  HBITMAP under_ = nullptr;  // what the tip covers, shown through its shadow
};

// A button gadget whose glyph is an icon resource.
class ZEBIconButtonGadget : public owl::ButtonGadget {
 public:
  ZEBIconButtonGadget(int iconId, int commandId, Type type, bool enabled = false, State state = kUp,
                      bool repeat = false);
  ~ZEBIconButtonGadget() override;
  std::unique_ptr<owl::Dib> GetGlyphDib() override;
  std::unique_ptr<owl::CelArray> BuildCelArray() override;
  void SysColorChange() override;

 private:
  HICON icon_ = nullptr;
  bool loaded_ = false;
  // The glyph as last drawn, until the system colours change.
  std::unique_ptr<owl::Dib> glyph_;
};

class ZEBTipControlBar : public owl::ControlBar {
 public:
  explicit ZEBTipControlBar(owl::Window *parent);
  ~ZEBTipControlBar() override;
  void SetupWindow() override;
  ZEBToolTip *Tip() const { return tip_.get(); }

  OWL_MAP(ZEBTipControlBar, owl::ControlBar)
    OWL_MESSAGE(WM_MOUSEMOVE, EvMouseMove)
    OWL_MESSAGE(WM_MOUSELEAVE, EvMouseLeave)
    OWL_MESSAGE(WM_LBUTTONDOWN, EvLButtonDown)
  OWL_END_MAP()

 private:
  LRESULT EvMouseMove(WPARAM, LPARAM);
  LRESULT EvMouseLeave(WPARAM, LPARAM);
  LRESULT EvLButtonDown(WPARAM, LPARAM);
  std::unique_ptr<ZEBToolTip> tip_;
};

// The tip of the gadget with this id: the text after "\n" in the string of
// that number (read in at most 127 characters); empty when there is none.
std::string GadgetTipText(UINT id);

// The frame's tool bar with its eleven positions.
ZEBTipControlBar *BuildToolBar(owl::Window *frame);
