// duo32's own small controls: the comparison window's status line
// (StatusBar), its previous/next arrow buttons (SystemButton) and the split
// bar between the panes and the merge list (SplitBar).
#pragma once

#include <string>
#include <vector>

#include "duo.h"

// The line at the bottom of a comparison window; its window text is the
// text it shows.
class StatusBar : public owl::Window {
 public:
  StatusBar(owl::Window *parent, int id, const char *text);
  const char *GetClassName() override { return "StatusBar"; }
  void GetWindowClass(WNDCLASSA &wc) override;
  void SetupWindow() override;
  // Formats (wvsprintf, into a program-wide buffer), keeps a copy, repaints.
  void SetText(const char *format, ...);
  const char *Text() const { return text_.c_str(); }
  int Height() const { return height_; }

  OWL_MAP(StatusBar, owl::Window)
    OWL_MESSAGE(WM_PAINT, EvPaint)
    OWL_MESSAGE(WM_SIZE, EvSize)
  OWL_END_MAP()

 private:
  LRESULT EvPaint(WPARAM, LPARAM);
  LRESULT EvSize(WPARAM, LPARAM);
  void Place();
  std::string text_;
  int height_;
};

// An owner-drawn button showing a 7 by 8 glyph.
class SystemButton : public owl::Button {
 public:
  SystemButton(owl::Window *parent, int id, int bitmap);
  ~SystemButton() override;

  OWL_MAP(SystemButton, owl::Button)
    OWL_MESSAGE(WM_SIZE, EvSize)
    OWL_MESSAGE(WM_SYSCOLORCHANGE, EvSysColorChange)
    OWL_MESSAGE(WM_LBUTTONDOWN, EvLButtonDown)
    OWL_MESSAGE(WM_LBUTTONDBLCLK, EvLButtonDown)
    OWL_MESSAGE(WM_LBUTTONUP, EvLButtonUp)
    OWL_MESSAGE(WM_CAPTURECHANGED, EvCaptureChanged)
    OWL_MESSAGE(WM_DRAWITEM, EvDrawItem)
  OWL_END_MAP()

 private:
  LRESULT EvSize(WPARAM, LPARAM);
  LRESULT EvSysColorChange(WPARAM, LPARAM);
  LRESULT EvLButtonDown(WPARAM, LPARAM);
  LRESULT EvLButtonUp(WPARAM, LPARAM);
  LRESULT EvCaptureChanged(WPARAM, LPARAM);
  LRESULT EvDrawItem(WPARAM, LPARAM);
  void Rebuild();
  void Free();
  int bitmap_;
  HPEN highlight_ = nullptr, shadow_ = nullptr, black_ = nullptr;
  HBRUSH face_ = nullptr;
  HBITMAP up_ = nullptr, down_ = nullptr;
  HDC mem_ = nullptr;
  HGDIOBJ memOld_ = nullptr;
  bool held_ = false;
};

// A bar that is dragged to move the boundary between two groups of sibling
// controls. In notify mode it moves itself and has the parent lay out anew
// (WM_SIZE); otherwise it resizes and moves the groups itself.
class SplitBar : public owl::Window {
 public:
  enum { kVertical = 0, kHorizontal = 1 };
  // groups: two lists of sibling ids, each ended by -1.
  SplitBar(owl::Window *parent, int id, int orientation, const int *before, const int *after, bool notify);
  const char *GetClassName() override { return "ZEB_SPLITBAR"; }
  void GetWindowClass(WNDCLASSA &wc) override;
  // The bar's top (or left) in the parent after the last drag; -1 before.
  int Position() const { return position_; }
  bool Dragging() const { return dragging_; }

  OWL_MAP(SplitBar, owl::Window)
    OWL_MESSAGE(WM_SETCURSOR, EvSetCursor)
    OWL_MESSAGE(WM_LBUTTONDOWN, EvLButtonDown)
    OWL_MESSAGE(WM_MOUSEMOVE, EvMouseMove)
    OWL_MESSAGE(WM_LBUTTONUP, EvLButtonUp)
    OWL_MESSAGE(WM_CAPTURECHANGED, EvCaptureChanged)
    OWL_MESSAGE(WM_CANCELMODE, EvCancelMode)
  OWL_END_MAP()

 private:
  LRESULT EvSetCursor(WPARAM, LPARAM);
  LRESULT EvLButtonDown(WPARAM, LPARAM);
  LRESULT EvMouseMove(WPARAM, LPARAM);
  LRESULT EvLButtonUp(WPARAM, LPARAM);
  LRESULT EvCaptureChanged(WPARAM, LPARAM);
  LRESULT EvCancelMode(WPARAM, LPARAM);
  // Ends a drag: the capture, the cursor clip and the ghost go.
  void EndDrag();
  RECT GhostAt(POINT screen) const;
  void Invert(const RECT &r);
  int orientation_;
  std::vector<int> groups_[2];
  bool notify_;
  bool dragging_ = false;
  POINT start_ = {0, 0};
  RECT ghost_ = {0, 0, 0, 0};
  int position_ = -1;
};
