// Gadget windows: a row (or column) of gadgets drawn by one window, the
// control bar and the status bar; button, separator and text gadgets.
//
// Button gadgets send their command (WM_COMMAND to the gadget window's
// parent, the frame) when clicked; at idle each asks the frame's command
// chain for its state, as menu items do. A press ends when the mouse is
// released, and also when the capture is lost (WM_CAPTURECHANGED,
// WM_CANCELMODE): no button is left drawn down. The window text of a gadget
// window is its text gadgets' texts joined by a tab, so WM_GETTEXT reads a
// status bar.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "owl/gdi.h"
#include "owl/window.h"

namespace owl {

class GadgetWindow;

class Gadget {
 public:
  enum Border { kNone, kPlain, kRaised, kRecessed };
  explicit Gadget(int id = 0, Border border = kNone);
  virtual ~Gadget() = default;
  Gadget(const Gadget &) = delete;
  Gadget &operator=(const Gadget &) = delete;

  int GetId() const { return id_; }
  GadgetWindow *GetGadgetWindow() const { return window_; }
  // Where the window put it, in its client coordinates.
  RECT Bounds = {0, 0, 0, 0};
  // Takes the width the others leave.
  bool WideAsPossible = false;
  bool GetEnabled() const { return enabled_; }
  virtual void SetEnabled(bool on);

  virtual SIZE GetDesiredSize();
  virtual void Paint(Dc &dc);
  virtual void PaintBorder(Dc &dc);
  virtual void PaintFace(Dc &dc) { (void)dc; }
  void Invalidate();

  // Mouse: the window tells a gadget when the pointer comes onto it and
  // leaves it, and gives it the button messages (and, while it holds the
  // capture, the moves).
  virtual void MouseEnter(UINT modKeys, POINT p);
  virtual void MouseLeave(UINT modKeys, POINT p);
  virtual void MouseMove(UINT modKeys, POINT p) {
    (void)modKeys;
    (void)p;
  }
  virtual void LButtonDown(UINT modKeys, POINT p);
  virtual void LButtonUp(UINT modKeys, POINT p);
  // The press ends without a click (the capture went elsewhere).
  virtual void CancelPress() {}
  // Idle: asks the command chain for the gadget's state.
  virtual void CommandEnable() {}
  virtual void SysColorChange() {}

 protected:
  friend class GadgetWindow;
  int id_;
  Border border_;
  bool enabled_ = true;
  GadgetWindow *window_ = nullptr;
};

class SeparatorGadget : public Gadget {
 public:
  explicit SeparatorGadget(int size = 6) : Gadget(0), size_(size) { enabled_ = false; }
  SIZE GetDesiredSize() override { return SIZE{size_, size_}; }

 private:
  int size_;
};

class TextGadget : public Gadget {
 public:
  enum Align { kLeft, kCenter, kRight };
  TextGadget(int id = 0, Border border = kRecessed, Align align = kLeft, int numChars = 10,
             const char *text = nullptr);
  void SetText(const char *text);
  const char *GetText() const { return text_.c_str(); }
  SIZE GetDesiredSize() override;
  void PaintFace(Dc &dc) override;

 protected:
  std::string text_;
  Align align_;
  int numChars_;
};

class ButtonGadget : public Gadget {
 public:
  enum Type { kCommand, kExclusive, kNonExclusive };
  enum State { kUp, kDown, kIndeterminate };
  // The cels, in this order.
  enum Cel { kCelNormal, kCelDisabled, kCelIndeterm, kCelDown, kCelsTotal };

  ButtonGadget(int glyphId, int id, Type type = kCommand, bool enabled = false, State state = kUp,
               bool repeat = false);
  ~ButtonGadget() override;
  Type GetButtonType() const { return type_; }
  State GetButtonState() const { return state_; }
  void SetButtonState(State s);
  bool IsPressed() const { return pressed_; }
  int GetGlyphId() const { return glyphId_; }

  // The glyph (default: the bitmap resource glyphId, interface colours
  // mapped to the system's); null leaves the button blank.
  virtual std::unique_ptr<Dib> GetGlyphDib();
  // The cels made from the glyph; null without a glyph.
  virtual std::unique_ptr<CelArray> BuildCelArray();
  const CelArray *GetCelArray();

  SIZE GetDesiredSize() override;
  void Paint(Dc &dc) override;
  void MouseMove(UINT modKeys, POINT p) override;
  void LButtonDown(UINT modKeys, POINT p) override;
  void LButtonUp(UINT modKeys, POINT p) override;
  void CancelPress() override;
  void CommandEnable() override;
  void SysColorChange() override;
  // The click: the state changes by the type, the command goes out.
  virtual void Activate();

 protected:
  int glyphId_;
  Type type_;
  State state_;
  bool repeat_;
  bool pressed_ = false;
  std::unique_ptr<CelArray> cels_;
  bool celsBuilt_ = false;
};

// A button gadget's enabler.
class ButtonGadgetEnabler : public CommandEnabler {
 public:
  explicit ButtonGadgetEnabler(ButtonGadget *g)
      : CommandEnabler(static_cast<UINT>(g->GetId())), g_(g) {}
  void Enable(bool on = true) override;
  void SetCheck(int state) override;

 private:
  ButtonGadget *g_;
};

class GadgetWindow : public Window {
 public:
  enum Direction { kHorizontal, kVertical };
  enum HintMode { kNoHints, kPressHints, kEnterHints };

  // The font is the window's (null: 10-point "MS Sans Serif").
  GadgetWindow(Window *parent, Direction dir = kHorizontal, Font *font = nullptr);
  ~GadgetWindow() override;
  const char *GetClassName() override { return "OwlGadgetWindow"; }
  void GetWindowClass(WNDCLASSA &wc) override;

  // Gadgets are owned by the window; Remove gives one back.
  void Insert(Gadget *g);
  Gadget *Remove(Gadget *g);
  void DeleteAll();
  const std::vector<Gadget *> &Gadgets() const { return gadgets_; }
  Gadget *GadgetFromPoint(POINT p) const;
  Gadget *GadgetWithId(int id) const;
  Gadget *GadgetWithCapture() const { return capture_; }
  void GadgetSetCapture(Gadget *g);
  void GadgetReleaseCapture(Gadget *g);

  void LayoutSession();
  SIZE GetDesiredSize() override;
  HFONT GetFont() const { return font_ ? font_->GetHandle() : nullptr; }
  // The font's metrics (measured once).
  const TEXTMETRICA &FontMetrics();
  void SetHintMode(HintMode m) { hintMode_ = m; }
  HintMode GetHintMode() const { return hintMode_; }
  // Shows the hint of a command in the frame's hint bar; -1 clears it.
  void SetHintCommand(int id);
  bool IdleAction(long count) override;
  // The text gadgets' texts joined by a tab.
  std::string JoinedText() const;

  int Margin = 2;   // around the gadgets
  int Spacing = 0;  // between two gadgets

  OWL_MAP(GadgetWindow, Window)
    OWL_MESSAGE(WM_PAINT, EvPaint)
    OWL_MESSAGE(WM_SIZE, EvSize)
    OWL_MESSAGE(WM_MOUSEMOVE, EvMouseMove)
    OWL_MESSAGE(WM_MOUSELEAVE, EvMouseLeave)
    OWL_MESSAGE(WM_LBUTTONDOWN, EvLButtonDown)
    OWL_MESSAGE(WM_LBUTTONDBLCLK, EvLButtonDown)
    OWL_MESSAGE(WM_LBUTTONUP, EvLButtonUp)
    OWL_MESSAGE(WM_CAPTURECHANGED, EvCaptureChanged)
    OWL_MESSAGE(WM_CANCELMODE, EvCancelMode)
    OWL_MESSAGE(WM_GETTEXT, EvGetText)
    OWL_MESSAGE(WM_GETTEXTLENGTH, EvGetTextLength)
    OWL_MESSAGE(WM_SYSCOLORCHANGE, EvSysColorChange)
  OWL_END_MAP()

 protected:
  LRESULT EvPaint(WPARAM, LPARAM);
  LRESULT EvSize(WPARAM, LPARAM);
  LRESULT EvMouseMove(WPARAM, LPARAM);
  LRESULT EvMouseLeave(WPARAM, LPARAM);
  LRESULT EvLButtonDown(WPARAM, LPARAM);
  LRESULT EvLButtonUp(WPARAM, LPARAM);
  LRESULT EvCaptureChanged(WPARAM, LPARAM);
  LRESULT EvCancelMode(WPARAM, LPARAM);
  LRESULT EvGetText(WPARAM, LPARAM);
  LRESULT EvGetTextLength(WPARAM, LPARAM);
  LRESULT EvSysColorChange(WPARAM, LPARAM);
  void EndCapture();

  Direction dir_;
  std::unique_ptr<Font> font_;
  std::vector<Gadget *> gadgets_;
  Gadget *atMouse_ = nullptr;
  Gadget *capture_ = nullptr;
  bool tracking_ = false;
  HintMode hintMode_ = kPressHints;
  TEXTMETRICA metrics_ = {};
  bool measured_ = false;
};

class ControlBar : public GadgetWindow {
 public:
  ControlBar(Window *parent, Direction dir = kHorizontal, Font *font = nullptr);
};

// A status bar: the message pane (a text gadget, as wide as possible) and
// the text gadgets inserted after it.
class StatusBar : public GadgetWindow {
 public:
  StatusBar(Window *parent, Gadget::Border border = Gadget::kRecessed, Font *font = nullptr);
  // Shows a hint (or, null, nothing) in the message pane.
  virtual void SetHintText(const char *text);
  void SetText(const char *text) { messagePane_->SetText(text); }
  TextGadget *MessagePane() const { return messagePane_; }

 protected:
  TextGadget *messagePane_;
};

}  // namespace owl
