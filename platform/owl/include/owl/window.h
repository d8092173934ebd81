// The window-class layer's core: windows bound to C++ objects, message maps,
// command routing with enablers, and the application with its message loop.
//
// A Window object is bound to its HWND before the window's first message
// (a creation hook subclasses it as CreateWindowEx makes it), so a window
// handles everything from WM_NCCREATE on, and an owner-drawn list box can be
// measured inside its own CreateWindowEx. Messages go through the map of the
// most derived class first; a map entry's handler may call
// DefaultProcessing() to run the base classes' maps and then the window's
// default procedure. No message reaches an object after its WM_NCDESTROY,
// and an object that is deleted while one of its handlers runs (a window
// destroyed inside its own handler) is deleted when that handler returns.
//
// Commands (WM_COMMAND without a control: menus, accelerators, gadgets) go
// from the focus window up its parents to the window that received them,
// then, in an MDI frame, to the active child and the frame, and last to the
// application. Enablers (menu items as a pop-up opens, gadgets at idle) take
// the same way: the first object with an enabler for the command decides;
// one with only a handler leaves it enabled; a command nobody handles is
// disabled. Control notifications go to the control's own object first,
// then to the parent's map by id and code, then to the parent's command
// handler for that id.
#pragma once

#include <windows.h>

#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <vector>

namespace owl {

class Window;
class Application;
class CommandEnabler;

// Statuses of windows that could not be made (Application::Error).
enum : int {
  kStatusInvalidWindow = -1,
  kStatusInvalidChild = -2,
  kStatusInvalidClient = -3,
  kStatusInvalidMainWindow = -4,
  kStatusOutOfMemory = -6,
};

// Thrown when the layer cannot allocate; a std::bad_alloc, so one handler
// catches both.
struct OutOfMemory : std::bad_alloc {
  const char *what() const noexcept override { return "out of memory"; }
};

// Standard command numbers.
enum : UINT {
  kCmExit = 24310,
  kCmCascadeChildren = 24361,
  kCmTileChildren = 24362,
  kCmArrangeIcons = 24364,
  kCmCloseChildren = 24365,
  kCmEditCopy = 24323,
};

// One message or command on its way through the maps.
struct Event {
  enum Kind : uint8_t { kMessage, kCommand, kEnable, kNotify, kReflect };
  Kind kind = kMessage;
  UINT msg = 0;
  WPARAM wp = 0;
  LPARAM lp = 0;
  LRESULT result = 0;
  bool reflected = false;        // kMessage: a parent's message handed to its control
  UINT id = 0;                   // kCommand, kNotify: the command or control id
  UINT code = 0;                 // kNotify, kReflect: the notification code
  HWND ctl = nullptr;            // kNotify, kReflect: the control
  bool invoke = true;            // kCommand: false only asks whether there is a handler
  CommandEnabler *ce = nullptr;  // kEnable
};

class EventHandler;

// The objects a command or enabler visits, in order.
class Chain {
 public:
  void Add(EventHandler *h) {
    for (int i = 0; i < n_; ++i)
      if (items_[i] == h) return;
    if (n_ < kMax) items_[n_++] = h;
  }
  // Puts h before the last one.
  void InsertBeforeLast(EventHandler *h) {
    for (int i = 0; i < n_; ++i)
      if (items_[i] == h) return;
    if (n_ == 0 || n_ >= kMax) return Add(h);
    items_[n_] = items_[n_ - 1];
    items_[n_ - 1] = h;
    ++n_;
  }
  EventHandler *const *begin() const { return items_; }
  EventHandler *const *end() const { return items_ + n_; }

 private:
  static constexpr int kMax = 32;
  EventHandler *items_[kMax];
  int n_ = 0;
};

// The base of everything with a message map.
class EventHandler {
 public:
  virtual ~EventHandler() = default;
  // Runs the map's handler for the event; false when the map has none.
  virtual bool Dispatch(Event &) { return false; }
  virtual Window *AsWindow() { return nullptr; }
};

// Marks a handler or window procedure running on an object; the object's
// destructor clears alive, so the frame does not touch it afterwards.
struct LiveGuard {
  bool alive = true;
  LiveGuard *outer = nullptr;
};

// What an enabler asks of the object that answers for a command.
class CommandEnabler {
 public:
  enum { kUnchecked = 0, kChecked = 1, kIndeterminate = 2 };
  explicit CommandEnabler(UINT id) : id_(id) {}
  virtual ~CommandEnabler() = default;
  UINT Id() const { return id_; }
  virtual void Enable(bool on = true) {
    enabled_ = on;
    handled_ = true;
  }
  virtual void SetText(const char *) {}
  virtual void SetCheck(int) {}
  bool Handled() const { return handled_; }
  bool Enabled() const { return enabled_; }

 protected:
  UINT id_;
  bool handled_ = false;
  bool enabled_ = true;
};

// A menu item's enabler (WM_INITMENUPOPUP).
class MenuItemEnabler : public CommandEnabler {
 public:
  MenuItemEnabler(HMENU menu, UINT id, UINT position)
      : CommandEnabler(id), menu_(menu), pos_(position) {}
  void Enable(bool on = true) override;
  void SetText(const char *text) override;
  void SetCheck(int state) override;

 private:
  HMENU menu_;
  UINT pos_;
};

// Message map macros. In a class derived (directly or not) from Window or
// Application:
//   OWL_MAP(Self, Base)
//     OWL_MESSAGE(WM_SIZE, EvSize)        LRESULT EvSize(WPARAM, LPARAM)
//     OWL_MESSAGE_REG(number, EvX)         a registered message (a member or global holding its
//     number) OWL_COMMAND(1100, CmCompare)         void CmCompare() OWL_COMMAND_RANGE(1, 9, CmView)
//     void CmView(UINT id) OWL_COMMAND_ENABLE(1100, CeCompare)  void CeCompare(owl::CommandEnabler
//     &) OWL_NOTIFY(107, CBN_SELENDOK, Sel)   void Sel()      (a control's notification to its
//     parent) OWL_NOTIFY_ALL(107, Any)             void Any(UINT code) OWL_REFLECT(LBN_SELCHANGE,
//     Changed)  void Changed()  (a control's own notification, in the control)
//   OWL_END_MAP()
#define OWL_MAP(Self, Base)                                                     \
 public:                                                                        \
  using OwlMapBase = Base;                                                      \
  bool Dispatch(::owl::Event &e) override {                                     \
    ::owl::MapFrame::Next next = [](::owl::EventHandler *h, ::owl::Event &ev) { \
      return static_cast<Self *>(h)->OwlMapBase::Dispatch(ev);                  \
    };                                                                          \
    (void)next;                                                                 \
    switch (e.kind) {                                                           \
      default: break;                                                           \
    }

#define OWL_MESSAGE(m, fn)                                      \
  if (e.kind == ::owl::Event::kMessage && e.msg == (UINT)(m)) { \
    ::owl::MapFrame frame_(this, e, next);                      \
    e.result = fn(e.wp, e.lp);                                  \
    return true;                                                \
  }

#define OWL_MESSAGE_REG(m, fn)                                                    \
  if (e.kind == ::owl::Event::kMessage && (UINT)(m) != 0 && e.msg == (UINT)(m)) { \
    ::owl::MapFrame frame_(this, e, next);                                        \
    e.result = fn(e.wp, e.lp);                                                    \
    return true;                                                                  \
  }

#define OWL_COMMAND(cmd, fn)                                     \
  if (e.kind == ::owl::Event::kCommand && e.id == (UINT)(cmd)) { \
    if (e.invoke) {                                              \
      ::owl::MapFrame frame_(this, e, next);                     \
      fn();                                                      \
    }                                                            \
    return true;                                                 \
  }

#define OWL_COMMAND_RANGE(lo, hi, fn)                                                 \
  if (e.kind == ::owl::Event::kCommand && e.id >= (UINT)(lo) && e.id <= (UINT)(hi)) { \
    if (e.invoke) {                                                                   \
      ::owl::MapFrame frame_(this, e, next);                                          \
      fn(e.id);                                                                       \
    }                                                                                 \
    return true;                                                                      \
  }

#define OWL_COMMAND_ENABLE(cmd, fn)                                   \
  if (e.kind == ::owl::Event::kEnable && e.ce->Id() == (UINT)(cmd)) { \
    fn(*e.ce);                                                        \
    return true;                                                      \
  }

#define OWL_NOTIFY(ctl, ncode, fn)                                                         \
  if (e.kind == ::owl::Event::kNotify && e.id == (UINT)(ctl) && e.code == (UINT)(ncode)) { \
    ::owl::MapFrame frame_(this, e, next);                                                 \
    fn();                                                                                  \
    return true;                                                                           \
  }

#define OWL_NOTIFY_ALL(ctl, fn)                                 \
  if (e.kind == ::owl::Event::kNotify && e.id == (UINT)(ctl)) { \
    ::owl::MapFrame frame_(this, e, next);                      \
    fn(e.code);                                                 \
    return true;                                                \
  }

#define OWL_REFLECT(ncode, fn)                                       \
  if (e.kind == ::owl::Event::kReflect && e.code == (UINT)(ncode)) { \
    ::owl::MapFrame frame_(this, e, next);                           \
    fn();                                                            \
    return true;                                                     \
  }

#define OWL_END_MAP()             \
  return OwlMapBase::Dispatch(e); \
  }

// The handler being run, so that DefaultProcessing() can go on from there;
// while it runs its window is not deleted (a deletion waits for its end).
class MapFrame {
 public:
  using Next = bool (*)(EventHandler *, Event &);
  MapFrame(EventHandler *h, Event &e, Next next);
  ~MapFrame();
  MapFrame(const MapFrame &) = delete;
  MapFrame &operator=(const MapFrame &) = delete;
  EventHandler *handler;
  Window *window;
  Event &event;
  Next next;
  MapFrame *outer = nullptr;
  LiveGuard guard;
};

// A window and its C++ object.
class Window : public EventHandler {
 public:
  // What Create() makes; set before Create().
  struct Attributes {
    DWORD style = WS_CHILD | WS_VISIBLE;
    DWORD exStyle = 0;
    int x = CW_USEDEFAULT, y = 0, w = CW_USEDEFAULT, h = 0;
    int id = 0;  // a child's control id
    HMENU menu = nullptr;
    LPVOID param = nullptr;
  };

  explicit Window(Window *parent = nullptr, const char *title = nullptr);
  ~Window() override;
  Window(const Window &) = delete;
  Window &operator=(const Window &) = delete;

  HWND GetHandle() const { return hwnd_; }
  bool IsWindow() const { return hwnd_ && ::IsWindow(hwnd_); }
  Window *Parent() const { return parent_; }
  Application *GetApplication() const;
  // The object bound to a window, or null.
  static Window *FromHandle(HWND h);

  Attributes Attr;
  // The window's class; GetWindowClass fills the class record when the class
  // is registered (first Create()): the defaults are an arrow cursor, the
  // window colour as background and no icon.
  virtual const char *GetClassName();
  virtual void GetWindowClass(WNDCLASSA &wc);

  // Makes the window (and, through SetupWindow, its children); false when
  // it cannot be made (Status() then says why).
  virtual bool Create();
  // Binds the object to an existing window (a dialog's control) and
  // subclasses it; SetupWindow runs.
  bool Attach(HWND h);
  int Status() const { return status_; }

  // Runs when the window exists: makes the children that have no window yet.
  virtual void SetupWindow();
  // Runs at WM_DESTROY.
  virtual void CleanupWindow() {}
  // Whether the window may close: every child's CanClose.
  virtual bool CanClose();
  // Closes when CanClose() agrees (WM_CLOSE comes here).
  virtual void CloseWindow(int retVal = 0);
  // Destroys the window (the object stays).
  virtual void Destroy(int retVal = 0);
  // The object deletes itself when its window is destroyed.
  void SetDeleteOnDestroy(bool on) { deleteOnDestroy_ = on; }

  // The children, in the order they were made.
  const std::vector<Window *> &Children() const { return children_; }
  Window *ChildWithId(int id) const;

  // Handy calls on the window.
  LRESULT SendMessage(UINT msg, WPARAM w = 0, LPARAM l = 0) const {
    return ::SendMessageA(hwnd_, msg, w, l);
  }
  bool PostMessage(UINT msg, WPARAM w = 0, LPARAM l = 0) const {
    return ::PostMessageA(hwnd_, msg, w, l) != 0;
  }
  void SetCaption(const char *title);
  std::string GetText() const;
  void Invalidate(bool erase = true) const;
  void Show(int cmd) const;
  void Move(int x, int y, int w, int h, bool repaint = true) const;
  RECT GetClientRect() const;
  RECT GetWindowRect() const;
  void SetFocus() const;
  // A background colour of the window's own: WM_ERASEBKGND fills with it,
  // and a control answers its parent's WM_CTLCOLOR* with it. CLR_INVALID
  // goes back to the class's.
  void SetBkgndColor(COLORREF c);

  // Runs the base classes' maps for the current message, then the window's
  // default procedure; answers the result.
  LRESULT DefaultProcessing();
  // The window's default procedure (the one the class had).
  virtual LRESULT DefProc(UINT msg, WPARAM w, LPARAM l);

  bool Dispatch(Event &e) override;
  Window *AsWindow() override { return this; }
  // The object's whole handling of one message (as the window procedure does).
  LRESULT HandleMessage(UINT msg, WPARAM w = 0, LPARAM l = 0);

  // Routes a command or an enabler from this window (see above).
  bool RouteCommand(UINT id);
  bool RouteEnable(CommandEnabler &ce);
  // Idle work (gadget enablers): the children's; true asks for more.
  virtual bool IdleAction(long count);
  // The size a frame gives this window as a decoration (the height of a
  // top or bottom one, the width of a side one): its Attr size.
  virtual SIZE GetDesiredSize() { return SIZE{Attr.w, Attr.h}; }
  // A message of the loop before it is dispatched (accelerators); true
  // when it was taken.
  virtual bool PreProcessMsg(MSG &) { return false; }
  // A scroll bar's own handling of its WM_HSCROLL/WM_VSCROLL (the parent
  // hands them on); true when taken.
  virtual bool HandleScrollCode(UINT code, int pos) {
    (void)code;
    (void)pos;
    return false;
  }

 protected:
  // The objects a command or enabler visits, in order.
  virtual void CommandChain(Chain &chain);
  // The thread's focus window (kept as it moves, see window.cpp).
  static HWND FocusWindow();
  // Called with every message before the maps: an MDI frame uses it.
  friend LRESULT CALLBACK WindowProc(HWND, UINT, WPARAM, LPARAM);
  friend LRESULT CALLBACK CreationHook(int, WPARAM, LPARAM);
  friend class Dialog;

  void Bind(HWND h);
  void Unbind();
  // Registers the object's window class unless it exists (or, with system,
  // a system class of that name does); false, with the status set, when it
  // cannot be registered.
  bool EnsureClass(bool system);
  // The end of a creation: the handle bound (unless the creation hook did)
  // and, with setup, SetupWindow run once; without a handle the object is
  // marked invalid and the answer is false.
  bool Created(HWND h, bool setup);
  void AddChild(Window *w);
  void RemoveChild(Window *w);
  bool CreateChildren();
  LRESULT ReceiveMessage(UINT msg, WPARAM w, LPARAM l);
  // The creation hook binds the next window made on this thread to obj.
  static void ExpectCreation(Window *obj);

  HWND hwnd_ = nullptr;
  Window *parent_;
  std::string title_;
  std::vector<Window *> children_;
  WNDPROC prevProc_ = nullptr;
  int status_ = 0;
  bool setupDone_ = false;
  bool deleteOnDestroy_ = false;
  int busy_ = 0;
  bool deletePending_ = false;
  bool destroyed_ = false;
  MapFrame *frames_ = nullptr;
  LiveGuard *guards_ = nullptr;
  COLORREF bkColor_ = CLR_INVALID;
  HBRUSH bkBrush_ = nullptr;
  friend class MapFrame;
  void Enter(LiveGuard &g) {
    g.outer = guards_;
    guards_ = &g;
    ++busy_;
  }
  // False when the object was deleted meanwhile (nothing of it is touched).
  bool Leave(LiveGuard &g);
};

// The program's one application object: its main window and the message loop.
class Application : public EventHandler {
 public:
  explicit Application(const char *name = nullptr);
  ~Application() override;
  Application(const Application &) = delete;
  Application &operator=(const Application &) = delete;

  static Application *Current();
  const char *GetName() const { return name_.c_str(); }
  HINSTANCE GetInstance() const;
  // The command line as Windows gave it, without the program name.
  static const char *GetCmdLine();
  static int GetCmdShow();

  // Makes the main window (InitMainWindow), shows it and runs the message
  // loop; answers the status: WM_QUIT's wParam, or the status of a main
  // window that could not be made.
  virtual int Run();
  virtual void InitMainWindow() {}
  void SetMainWindow(Window *w) { main_ = w; }
  Window *GetMainWindow() const { return main_; }
  // Whether the program may end: the main window's CanClose.
  virtual bool CanClose();
  // A status of a window that could not be made (or of the program's own);
  // the default shows nothing.
  virtual void Error(int status) { (void)status; }
  // Idle work; true asks for more.
  virtual bool IdleAction(long count);
  int Status() const { return status_; }
  void SetStatus(int s) { status_ = s; }

  // Modeless dialogs that must see their keys.
  void AddModeless(HWND dlg);
  void RemoveModeless(HWND dlg);
  // The 3-D control look: nothing to do on these systems.
  void EnableCtl3d(bool = true) {}

  // An exception thrown inside a window procedure is kept and thrown again
  // from the message loop (it cannot pass through the system's frames).
  void SuspendThrow(std::exception_ptr e);
  void ResumeThrow();

  // One message of the loop: accelerators, MDI keys, modeless dialogs.
  bool ProcessMessage(MSG &m);
  // Runs until WM_QUIT; answers its wParam.
  int MessageLoop();

 protected:
  std::string name_;
  Window *main_ = nullptr;
  int status_ = 0;
  std::vector<HWND> modeless_;
  std::exception_ptr pending_;
};

}  // namespace owl

// The program's entry, called from the layer's WinMain.
int OwlMain(int argc, char *argv[]);
