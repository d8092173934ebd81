// The tool bar's buttons and tips, and the status bar.
#pragma once

#include <string>

#include "owl/owl.h"

namespace vxsched {

// The status bar: the message pane for hints and the selection, and a
// second pane for the next event.
class MyStatus : public owl::StatusBar {
 public:
  explicit MyStatus(owl::Window *parent);
  void SetHintText(const char *text) override;
  void SetEventText(const char *text);
  const char *EventText() const { return pane_->GetText(); }

 private:
  owl::TextGadget *pane_;
};

// A tool tip: a child of the frame (id -1) titled with the tip, shown at the
// pointer 700 ms after it was made.
class HintWnd : public owl::Window {
 public:
  static constexpr UINT kTimerId = 1;
  static constexpr UINT kDelay = 700;
  // slot is cleared when the tip goes (it deletes itself with its window).
  HintWnd(owl::Window *parent, const char *text, HintWnd **slot);
  ~HintWnd() override;
  void GetWindowClass(WNDCLASSA &wc) override;
  const char *GetClassName() override { return "VxHintWnd"; }
  void SetupWindow() override;

  OWL_MAP(HintWnd, owl::Window)
    OWL_MESSAGE(WM_TIMER, EvTimer)
    OWL_MESSAGE(WM_PAINT, EvPaint)
    OWL_MESSAGE(WM_ERASEBKGND, EvEraseBkgnd)
  OWL_END_MAP()

 private:
  LRESULT EvTimer(WPARAM, LPARAM);
  LRESULT EvPaint(WPARAM, LPARAM);
  LRESULT EvEraseBkgnd(WPARAM, LPARAM) { return 1; }

  std::string text_;
  HFONT font_ = nullptr;
  HintWnd **slot_;
};

// A tool-bar button that shows a tip while the pointer rests on it.
class HintButton : public owl::ButtonGadget {
 public:
  HintButton(int glyphId, int command, int tipId, Type type);
  ~HintButton() override;
  void MouseEnter(UINT modKeys, POINT p) override;
  void MouseLeave(UINT modKeys, POINT p) override;
  void LButtonDown(UINT modKeys, POINT p) override;

 private:
  void DropTip();
  int tipId_;
  HintWnd *tip_ = nullptr;
};

// Fills the bar with the buttons of a BarButton value (1 icons with tips,
// 16 text, 17 icons and text, other values none).
void FillToolbar(owl::ControlBar *bar, int barButton);

}  // namespace vxsched
