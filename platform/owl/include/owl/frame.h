// Frames: a top-level window with a menu, accelerators, a client window and
// decorations (tool bars and status bars at its edges), the MDI frame with
// its client, and MDI children.
#pragma once

#include <vector>

#include "owl/window.h"

namespace owl {

class StatusBar;

class FrameWindow : public Window {
 public:
  enum Location { kTop, kBottom, kLeft, kRight };

  FrameWindow(Window *parent, const char *title, Window *client = nullptr);
  ~FrameWindow() override;

  // The menu (resource), loaded when the window is made.
  void AssignMenu(const char *resource);
  void AssignMenu(int id) { AssignMenu(MAKEINTRESOURCEA(id)); }
  HMENU GetMenu() const { return hwnd_ ? ::GetMenu(hwnd_) : Attr.menu; }
  void SetAccelerators(const char *resource);
  void SetAccelerators(int id) { SetAccelerators(MAKEINTRESOURCEA(id)); }
  void SetIconResource(int id);
  Window *GetClientWindow() const { return client_; }
  void SetClientWindow(Window *client);

  // A decoration (a child of this frame) at an edge; Insert of one already
  // there moves it. Top decorations stack downwards and bottom ones upwards
  // in the order inserted; the client fills the rest.
  void Insert(Window *decoration, Location where);
  void Remove(Window *decoration);
  void Layout();
  // The status bar that shows menu and gadget hints (WM_MENUSELECT shows the
  // string numbered like the item; the hint goes when the menu closes).
  void SetHintBar(StatusBar *bar) { hintBar_ = bar; }
  StatusBar *GetHintBar() const { return hintBar_; }

  bool PreProcessMsg(MSG &m) override;
  bool Dispatch(Event &e) override;

 protected:
  void CommandChain(Chain &chain) override;
  bool IsMainWindow() const;

  Window *client_;
  HACCEL accel_ = nullptr;
  int iconId_ = 0;
  HICON icon_ = nullptr;
  struct Decoration {
    Window *w;
    Location where;
  };
  std::vector<Decoration> decorations_;
  StatusBar *hintBar_ = nullptr;
};

// A frame with decorations: a FrameWindow under the name the programs use.
class DecoratedFrame : public FrameWindow {
 public:
  using FrameWindow::FrameWindow;
};

// The MDI client: the area of an MDI frame that holds the children.
class MdiClient : public Window {
 public:
  static constexpr UINT kFirstChildId = 0xFF00;
  explicit MdiClient(Window *frame);
  const char *GetClassName() override { return "MDICLIENT"; }
  bool Create() override;
  // The active child's object, or null.
  Window *GetActiveChild() const;
  HWND GetActiveChildHandle() const;
  void CmCascade();
  void CmTile();
  void CmArrange();
  void CmCloseChildren();
  void CeChildAction(CommandEnabler &ce);
  void SetWindowMenu(HMENU m) { windowMenu_ = m; }
  bool Dispatch(Event &e) override;
  friend class MdiChild;


 private:
  HMENU windowMenu_ = nullptr;
  CLIENTCREATESTRUCT ccs_ = {};
  Window *active_ = nullptr;
};

// An MDI frame: its client holds the children; the Window pop-up of its menu
// (the one titled "Window", else the last but one) lists them.
class MdiFrame : public FrameWindow {
 public:
  MdiFrame(const char *title, int menuId);
  MdiClient *GetMdiClient() const { return mdiClient_; }
  LRESULT DefProc(UINT msg, WPARAM w, LPARAM l) override;
  bool PreProcessMsg(MSG &m) override;
  void SetupWindow() override;

 protected:
  void CommandChain(Chain &chain) override;
  MdiClient *mdiClient_;
};

class DecoratedMdiFrame : public MdiFrame {
 public:
  using MdiFrame::MdiFrame;
};

// An MDI child; made in the frame's client (its parent), deleted when its
// window is destroyed.
class MdiChild : public Window {
 public:
  MdiChild(MdiClient *client, const char *title);
  ~MdiChild() override;
  const char *GetClassName() override { return "OwlMdiChild"; }
  void GetWindowClass(WNDCLASSA &wc) override;
  bool Create() override;
  void Destroy(int retVal = 0) override;
  void CloseWindow(int retVal = 0) override;
  bool Dispatch(Event &e) override;
  MdiClient *GetMdiClient() const { return client_; }

 private:
  MdiClient *client_;
};

}  // namespace owl
