// Windows bound to objects, message maps, command routing and the
// application's message loop.
#include "owl/window.h"

#include <algorithm>
#include <unordered_map>

namespace owl {

namespace {

// Ties windows to Window objects, passes their messages through handlers and runs the
// application's loop. WindowProc finds the object in g_objects and calls ReceiveMessage; Dispatch
// looks for a handler, and what nobody answers goes to the procedure the window had before.
// Objects are bound by a hook during window creation, so that the early messages reach them too.
// Commands and enablers travel from the focus window's object up to the receiving window. Guards
// let an object be deleted while its handlers run, and exceptions wait in the Application until
// the loop can throw them.
std::unordered_map<HWND, Window *> g_objects;
// The object that the next created window belongs to: set by ExpectCreation, taken by
// CreationHook.
Window *g_creating;
HHOOK g_cbtHook;
Application *g_app;
// The thread's focus window as the creation hook sees SetFocus (and the
// programs' windows see the focus go elsewhere): routing asks it for every
// command and enabler, and GetFocus is a round trip to the server.
HWND g_focus;
// False when the hook could not be installed; FocusWindow then asks the system.
bool g_focusKnown;

}  // namespace

// Set by the layer's WinMain (a console program keeps its own module).
HINSTANCE g_instance = GetModuleHandleA(nullptr);
std::string g_cmdLine;
int g_cmdShow = SW_SHOWNORMAL;

// ---------------------------------------------------------------- enablers

void MenuItemEnabler::Enable(bool on) {
  CommandEnabler::Enable(on);
  // Items are addressed by position, matching the index at which WM_INITMENUPOPUP found them.
  EnableMenuItem(menu_, pos_, MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
}

void MenuItemEnabler::SetText(const char *text) {
  MENUITEMINFOA mii = {};
  mii.cbSize = sizeof mii;
  mii.fMask = MIIM_STRING;
  mii.dwTypeData = const_cast<char *>(text ? text : "");
  SetMenuItemInfoA(menu_, pos_, TRUE, &mii);
}

void MenuItemEnabler::SetCheck(int state) {
  // Any state other than kChecked takes the mark away.
  CheckMenuItem(menu_, pos_, MF_BYPOSITION | (state == kChecked ? MF_CHECKED : MF_UNCHECKED));
}

// ---------------------------------------------------------------- map frames

MapFrame::MapFrame(EventHandler *h, Event &e, Next n)
    : handler(h), window(h->AsWindow()), event(e), next(n) {
  // While a handler runs, its frame tells DefaultProcessing which event is being handled and where
  // to go on. Frames of nested handlers are linked through outer. A handler that is no window gets
  // no frame.
  if (window) {
    window->Enter(guard);
    outer = window->frames_;
    window->frames_ = this;
  }
}

MapFrame::~MapFrame() {
  // If the guard is dead the window was deleted by its handler, and the pointer must not be used.
  // The frame comes off before Leave, because Leave may delete the window.
  if (window && guard.alive) {
    window->frames_ = outer;
    window->Leave(guard);
  }
}

// Ends the use begun by Enter. When the last one ends and a deletion is waiting, the object is
// deleted here; after a false result the caller must not touch its members.
bool Window::Leave(LiveGuard &g) {
  if (!g.alive) return false;
  guards_ = g.outer;
  if (--busy_ == 0 && deletePending_) {
    deletePending_ = false;
    delete this;
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- binding

LRESULT CALLBACK WindowProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  // A window can outlive its binding, so a handle without an object gets the default procedure.
  auto it = g_objects.find(h);
  if (it == g_objects.end()) return DefWindowProcA(h, msg, w, l);
  return it->second->ReceiveMessage(msg, w, l);
}

LRESULT CALLBACK CreationHook(int code, WPARAM w, LPARAM l) {
  if (code == HCBT_CREATEWND && g_creating) {
    Window *obj = g_creating;
    // Cleared at once, so that windows created while this one is being set up are not bound to the
    // same object.
    g_creating = nullptr;
    // The hook runs before the window gets its first message, so the object sees WM_NCCREATE and
    // WM_CREATE as well.
    obj->Bind(reinterpret_cast<HWND>(w));
  } else if (code == HCBT_SETFOCUS) {
    g_focus = reinterpret_cast<HWND>(w);
  }
  return CallNextHookEx(g_cbtHook, code, w, l);
}

void Window::ExpectCreation(Window *obj) {
  if (!g_cbtHook) {
    g_cbtHook = SetWindowsHookExA(WH_CBT, CreationHook, nullptr, GetCurrentThreadId());
    // The hook reports only changes, so the starting value has to be asked for.
    g_focus = GetFocus();
    g_focusKnown = g_cbtHook != nullptr;
  }
  g_creating = obj;
}

HWND Window::FocusWindow() {
  // A destroyed focus window is no object's and has no parent: routing then
  // starts at the receiving window.
  return g_focusKnown ? g_focus : GetFocus();
}

void Window::Bind(HWND h) {
  hwnd_ = h;
  g_objects[h] = this;
  prevProc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WindowProc)));
  // A window that already had WindowProc would otherwise call itself without end from DefProc.
  if (prevProc_ == WindowProc) prevProc_ = DefWindowProcA;
}

void Window::Unbind() {
  if (!hwnd_) return;
  // Put back only if WindowProc is still the current procedure; otherwise someone has subclassed
  // the window since and would be cut off. Messages that still arrive find no object and get the
  // default.
  if (reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hwnd_, GWLP_WNDPROC)) == WindowProc && prevProc_)
    SetWindowLongPtrA(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(prevProc_));
  auto it = g_objects.find(hwnd_);
  if (it != g_objects.end() && it->second == this) g_objects.erase(it);
  hwnd_ = nullptr;
}

Window *Window::FromHandle(HWND h) {
  auto it = g_objects.find(h);
  return it == g_objects.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------- life

Window::Window(Window *parent, const char *title) : parent_(parent), title_(title ? title : "") {
  // The parent deletes its children, so an object with a parent must come from new.
  if (parent_) parent_->AddChild(this);
}

Window::~Window() {
  // Handlers still running on this object must not touch it any more.
  for (LiveGuard *g = guards_; g; g = g->outer) g->alive = false;
  guards_ = nullptr;
  frames_ = nullptr;
  // Children are owned: they go first (each takes itself off the list).
  while (!children_.empty()) delete children_.back();
  if (hwnd_) {
    HWND h = hwnd_;
    // Unbound first, so that the messages DestroyWindow sends don't reach a half destroyed object.
    Unbind();
    DestroyWindow(h);
  }
  if (parent_) parent_->RemoveChild(this);
  if (bkBrush_) DeleteObject(bkBrush_);
}

void Window::AddChild(Window *w) { children_.push_back(w); }

void Window::RemoveChild(Window *w) {
  children_.erase(std::remove(children_.begin(), children_.end(), w), children_.end());
}

Window *Window::ChildWithId(int id) const {
  for (Window *c : children_)
    if (c->Attr.id == id) return c;
  return nullptr;
}

Application *Window::GetApplication() const { return g_app; }

const char *Window::GetClassName() { return "OwlWindow"; }

void Window::GetWindowClass(WNDCLASSA &wc) {
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = DefWindowProcA;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
}

bool Window::EnsureClass(bool system) {
  const char *cls = GetClassName();
  WNDCLASSA wc = {};
  // Classes of this module are tried first, then, if allowed, the system's own such as EDIT. Only
  // a class found in neither place is registered.
  if (GetClassInfoA(g_instance, cls, &wc) || (system && GetClassInfoA(nullptr, cls, &wc)))
    return true;
  wc = WNDCLASSA{};
  wc.hInstance = g_instance;
  wc.lpszClassName = cls;
  GetWindowClass(wc);
  if (RegisterClassA(&wc)) return true;
  status_ = kStatusInvalidWindow;
  return false;
}

bool Window::Created(HWND h, bool setup) {
  if (!h) {
    // The hook may have bound the window before its creation failed, so the dead handle is let go.
    if (hwnd_) Unbind();
    status_ = kStatusInvalidWindow;
    return false;
  }
  // Already bound if the hook did it; Attach, or a creation without the hook, binds here.
  if (!hwnd_) Bind(h);
  // WM_CREATE may have run the setup already. The flag makes SetupWindow run once for each object,
  // whichever way comes first.
  if (setup && !setupDone_) {
    setupDone_ = true;
    SetupWindow();
  }
  return true;
}

bool Window::Create() {
  if (hwnd_) return true;
  if (!EnsureClass(true)) return false;
  const char *cls = GetClassName();
  HWND parent = parent_ ? parent_->hwnd_ : nullptr;
  // For a child window the system takes the menu argument as the control's id.
  HMENU menu =
      (Attr.style & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<UINT_PTR>(Attr.id)) : Attr.menu;
  ExpectCreation(this);
  HWND h = CreateWindowExA(Attr.exStyle, cls, title_.c_str(), Attr.style, Attr.x, Attr.y, Attr.w,
                           Attr.h, parent, menu, g_instance, Attr.param);
  // If creation failed before the hook was called, the object would otherwise be bound to the next
  // window made.
  g_creating = nullptr;
  return Created(h, true);
}

bool Window::Attach(HWND h) {
  if (!h || hwnd_) return false;
  return Created(h, true);
}

bool Window::CreateChildren() {
  bool ok = true;
  // A child's SetupWindow may add children to this window: walk by index.
  for (size_t i = 0; i < children_.size(); ++i) {
    Window *c = children_[i];
    // Children whose window was destroyed are not created again, and one failure does not stop the
    // rest.
    if (!c->hwnd_ && !c->destroyed_ && !c->Create()) {
      ok = false;
      status_ = kStatusInvalidChild;
    }
  }
  return ok;
}

void Window::SetupWindow() { CreateChildren(); }

// The first child that refuses ends the search. Children without a window are not asked.
bool Window::CanClose() {
  for (size_t i = 0; i < children_.size(); ++i)
    if (children_[i]->hwnd_ && !children_[i]->CanClose()) return false;
  return true;
}

void Window::CloseWindow(int retVal) {
  // The main window goes through the application, so that an override there has its say; by
  // default that comes back to the window's own CanClose.
  bool ok = (g_app && g_app->GetMainWindow() == this) ? g_app->CanClose() : CanClose();
  if (ok) Destroy(retVal);
}

void Window::Destroy(int) {
  // The object stays for now; ReceiveMessage deals with its deletion at WM_NCDESTROY.
  if (hwnd_) DestroyWindow(hwnd_);
}

// ---------------------------------------------------------------- helpers

void Window::SetCaption(const char *title) {
  title_ = title ? title : "";
  if (hwnd_) SetWindowTextA(hwnd_, title_.c_str());
}

std::string Window::GetText() const {
  if (!hwnd_) return title_;
  int n = GetWindowTextLengthA(hwnd_);
  // The reported length leaves out the null, hence one more. It may also be larger than the text,
  // so the string is cut to what was copied.
  std::string s(static_cast<size_t>(n < 0 ? 0 : n) + 1, 0);
  int got = GetWindowTextA(hwnd_, &s[0], n + 1);
  s.resize(static_cast<size_t>(got < 0 ? 0 : got));
  return s;
}

void Window::Invalidate(bool erase) const {
  if (hwnd_) InvalidateRect(hwnd_, nullptr, erase);
}

void Window::Show(int cmd) const {
  if (hwnd_) ShowWindow(hwnd_, cmd);
}

void Window::Move(int x, int y, int w, int h, bool repaint) const {
  if (hwnd_) MoveWindow(hwnd_, x, y, w, h, repaint);
}

RECT Window::GetClientRect() const {
  RECT r = {0, 0, 0, 0};
  if (hwnd_) ::GetClientRect(hwnd_, &r);
  return r;
}

RECT Window::GetWindowRect() const {
  RECT r = {0, 0, 0, 0};
  if (hwnd_) ::GetWindowRect(hwnd_, &r);
  return r;
}

void Window::SetFocus() const {
  if (hwnd_) ::SetFocus(hwnd_);
}

void Window::SetBkgndColor(COLORREF c) {
  if (bkBrush_) DeleteObject(bkBrush_);
  bkBrush_ = nullptr;
  bkColor_ = c;
  // CLR_INVALID leaves no brush, and the background is then erased by the default procedure.
  if (c != CLR_INVALID) bkBrush_ = CreateSolidBrush(c);
}

// ---------------------------------------------------------------- messages

LRESULT Window::ReceiveMessage(UINT msg, WPARAM w, LPARAM l) {
  // The focus leaves the thread: no SetFocus of its own says so.
  if ((msg == WM_KILLFOCUS && g_focus == hwnd_) || (msg == WM_ACTIVATEAPP && !w))
    g_focus = reinterpret_cast<HWND>(w);
  // A handler may delete this object. The guard lives on the stack and is marked dead by the
  // destructor, so it can still be read when the members can't.
  LiveGuard g;
  Enter(g);
  LRESULT r = 0;
  try {
    r = HandleMessage(msg, w, l);
  } catch (...) {
    // An exception must not pass through the system's code that called the window procedure. It is
    // stored here and thrown again by ResumeThrow.
    if (g_app) g_app->SuspendThrow(std::current_exception());
    else std::terminate();
  }
  if (!g.alive) return r;
  // The last message a window gets, so the binding ends here. The object is not deleted directly:
  // Leave does so once the outermost handler on it has returned.
  if (msg == WM_NCDESTROY) {
    if (g_focus == hwnd_) g_focus = nullptr;
    Unbind();
    destroyed_ = true;
    if (deleteOnDestroy_) deletePending_ = true;
  }
  Leave(g);
  return r;
}

LRESULT Window::HandleMessage(UINT msg, WPARAM w, LPARAM l) {
  Event e;
  e.msg = msg;
  e.wp = w;
  e.lp = l;
  if (Dispatch(e)) return e.result;
  return hwnd_ ? DefProc(msg, w, l) : 0;
}

LRESULT Window::DefProc(UINT msg, WPARAM w, LPARAM l) {
  if (!hwnd_) return 0;
  return CallWindowProcA(prevProc_ ? prevProc_ : DefWindowProcA, hwnd_, msg, w, l);
}

LRESULT Window::DefaultProcessing() {
  // The innermost frame belongs to the handler that is calling; outside a handler there is nothing
  // to go on with.
  MapFrame *f = frames_;
  if (!f) return 0;
  Event &e = f->event;
  LiveGuard &g = f->guard;
  // The base maps see the event with the frame taken off, so that their own
  // DefaultProcessing goes on below them.
  frames_ = f->outer;
  bool handled = f->next(f->handler, e);
  if (!g.alive) return e.result;
  // Put back so that the handler may call again and the frame's destructor finds the expected
  // order.
  frames_ = f;
  if (handled) return e.result;
  // Commands, notifications and reflected messages have no window procedure to fall back on.
  if (e.kind != Event::kMessage || e.reflected) return 0;
  return DefProc(e.msg, e.wp, e.lp);
}

// The last stop for events that no map has answered. True means answered, with the answer in
// e.result; false sends a message on to DefProc.
bool Window::Dispatch(Event &e) {
  if (e.kind != Event::kMessage || e.reflected) return false;
  switch (e.msg) {
    case WM_CREATE: {
      // The former procedure goes first, so that a system control is ready before SetupWindow uses
      // it. -1 means that creation failed.
      e.result = DefProc(e.msg, e.wp, e.lp);
      if (e.result != -1 && !setupDone_) {
        setupDone_ = true;
        SetupWindow();
      }
      return true;
    }
    case WM_DESTROY:
      CleanupWindow();
      // Ends the message loop when the main window goes. The false below still lets the default
      // procedure see the message.
      if (g_app && g_app->GetMainWindow() == this) PostQuitMessage(0);
      return false;
    case WM_CLOSE:
      CloseWindow();
      e.result = 0;
      // True keeps the default procedure from destroying the window after CanClose has refused.
      return true;
    case WM_COMMAND: {
      UINT id = LOWORD(e.wp), code = HIWORD(e.wp);
      HWND ctl = reinterpret_cast<HWND>(e.lp);
      // A control's notification is offered first to the control's own object, then to this window
      // as a notification, and last, for a click, as a plain command. So a button and a menu item
      // with the same id can share one handler.
      if (ctl) {
        if (Window *c = FromHandle(ctl)) {
          Event r;
          r.kind = Event::kReflect;
          r.code = code;
          r.ctl = ctl;
          r.id = id;
          if (c->Dispatch(r)) return true;
        }
        Event n;
        n.kind = Event::kNotify;
        n.id = id;
        n.code = code;
        n.ctl = ctl;
        if (Dispatch(n)) return true;
        if (code == BN_CLICKED) {
          Event c;
          c.kind = Event::kCommand;
          c.id = id;
          if (Dispatch(c)) return true;
        }
        return false;
      }
      // From a menu or an accelerator: the focus window's objects get it before this one.
      return RouteCommand(id);
    }
    case WM_INITMENUPOPUP: {
      if (HIWORD(e.lp)) return false;  // the system menu
      HMENU m = reinterpret_cast<HMENU>(e.wp);
      int n = GetMenuItemCount(m);
      for (int i = 0; i < n; ++i) {
        MENUITEMINFOA mii = {};
        mii.cbSize = sizeof mii;
        mii.fMask = MIIM_ID | MIIM_FTYPE | MIIM_SUBMENU;
        if (!GetMenuItemInfoA(m, static_cast<UINT>(i), TRUE, &mii)) continue;
        // Ids from 0xF000 up belong to the system's commands and keep their state.
        if ((mii.fType & MFT_SEPARATOR) || mii.hSubMenu || mii.wID >= 0xF000) continue;
        MenuItemEnabler ce(m, mii.wID, static_cast<UINT>(i));
        // A command that nobody on the chain handles is greyed.
        if (!RouteEnable(ce)) ce.Enable(false);
      }
      e.result = DefProc(e.msg, e.wp, e.lp);
      return true;
    }
    case WM_MEASUREITEM: {
      auto *mis = reinterpret_cast<MEASUREITEMSTRUCT *>(e.lp);
      if (!mis || mis->CtlType == ODT_MENU) return false;
      // The control may not have its window yet (a list box measures inside
      // its own CreateWindowEx): found by id among the objects.
      Window *c = ChildWithId(static_cast<int>(mis->CtlID));
      if (!c) return false;
      // The copy is marked as reflected, so the child's map can tell it from the child's own
      // messages and the test at the top of Dispatch ends it there.
      Event r = e;
      r.reflected = true;
      if (!c->Dispatch(r)) return false;
      e.result = r.result;
      return true;
    }
    case WM_DRAWITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
      HWND ctl = nullptr;
      if (e.msg == WM_DRAWITEM) {
        auto *d = reinterpret_cast<DRAWITEMSTRUCT *>(e.lp);
        // For a menu item hwndItem holds a menu and not a window.
        if (d && d->CtlType != ODT_MENU) ctl = d->hwndItem;
      } else if (e.msg == WM_DELETEITEM) {
        auto *d = reinterpret_cast<DELETEITEMSTRUCT *>(e.lp);
        if (d) ctl = d->hwndItem;
      } else if (e.msg == WM_COMPAREITEM) {
        auto *d = reinterpret_cast<COMPAREITEMSTRUCT *>(e.lp);
        if (d) ctl = d->hwndItem;
      } else {
        ctl = reinterpret_cast<HWND>(e.lp);
      }
      Window *c = ctl ? FromHandle(ctl) : nullptr;
      if (!c || c == this) return false;
      Event r = e;
      r.reflected = true;
      if (c->Dispatch(r)) {
        e.result = r.result;
        return true;
      }
      // These message numbers are consecutive. The control supplies its own colour here; the brush
      // stays the control's, and the system only borrows it.
      if (e.msg >= WM_CTLCOLORMSGBOX && e.msg <= WM_CTLCOLORSTATIC && c->bkBrush_) {
        SetBkColor(reinterpret_cast<HDC>(e.wp), c->bkColor_);
        e.result = reinterpret_cast<LRESULT>(c->bkBrush_);
        return true;
      }
      return false;
    }
    case WM_HSCROLL:
    case WM_VSCROLL: {
      Window *c = e.lp ? FromHandle(reinterpret_cast<HWND>(e.lp)) : nullptr;
      // The position is signed: 0xFFFF in the high word arrives as -1.
      if (c && c != this && c->HandleScrollCode(LOWORD(e.wp), static_cast<short>(HIWORD(e.wp)))) {
        e.result = 0;
        return true;
      }
      return false;
    }
    case WM_ERASEBKGND:
      if (bkBrush_) {
        RECT r = GetClientRect();
        FillRect(reinterpret_cast<HDC>(e.wp), &r, bkBrush_);
        e.result = 1;
        return true;
      }
      return false;
    case WM_SYSCOLORCHANGE:
      // The system sends this to top level windows only, so it is handed down to the children.
      for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i]->hwnd_) children_[i]->SendMessage(WM_SYSCOLORCHANGE);
      return false;
  }
  return false;
}

void Window::CommandChain(Chain &chain) {
  // From the focus window up to this one: the objects' own parents, and the
  // windows' where the focus is in a window without an object.
  HWND f = FocusWindow();
  if (f && f != hwnd_) {
    Window *w = FromHandle(f);
    for (HWND h = f; !w && h; h = ::GetParent(h)) w = FromHandle(h);
    Window *start = w;
    // A trial walk: if the focus lies in a tree that does not lead up to this window, none of it
    // joins the chain. With the focus in an edit control inside a pane of this frame, the chain is
    // edit, pane, frame.
    for (; w && w != this; w = w->parent_) {}
    if (w == this)
      for (w = start; w != this; w = w->parent_) chain.Add(w);
  }
  chain.Add(this);
}

bool Window::RouteCommand(UINT id) {
  Chain chain;
  CommandChain(chain);
  for (EventHandler *h : chain) {
    Event c;
    c.kind = Event::kCommand;
    c.id = id;
    if (h->Dispatch(c)) return true;
  }
  return false;
}

bool Window::RouteEnable(CommandEnabler &ce) {
  Chain chain;
  CommandChain(chain);
  for (EventHandler *h : chain) {
    Event en;
    en.kind = Event::kEnable;
    en.ce = &ce;
    if (h->Dispatch(en)) return true;
    Event c;
    c.kind = Event::kCommand;
    c.id = ce.Id();
    // Asks only whether a handler exists, without running it. An item with a command handler and
    // no enabler is thus enabled.
    c.invoke = false;
    if (h->Dispatch(c)) {
      ce.Enable(true);
      return true;
    }
  }
  return false;
}

// Every child with a window gets its turn, even after one has asked for more time.
bool Window::IdleAction(long count) {
  bool more = false;
  for (size_t i = 0; i < children_.size(); ++i)
    if (children_[i]->hwnd_ && children_[i]->IdleAction(count)) more = true;
  return more;
}

// ---------------------------------------------------------------- application

Application::Application(const char *name) : name_(name ? name : "") { g_app = this; }

Application::~Application() {
  // A newer application may have taken the place, which is then left alone.
  if (g_app == this) g_app = nullptr;
}

Application *Application::Current() { return g_app; }
HINSTANCE Application::GetInstance() const { return g_instance; }
const char *Application::GetCmdLine() { return g_cmdLine.c_str(); }
int Application::GetCmdShow() { return g_cmdShow; }

int Application::Run() {
  InitMainWindow();
  if (!main_) {
    status_ = kStatusInvalidMainWindow;
    Error(status_);
    return status_;
  }
  if (!main_->Create()) {
    // Prefers the window's own reason for the failure, if it has one.
    status_ = main_->Status() ? main_->Status() : kStatusInvalidMainWindow;
    Error(status_);
    return status_;
  }
  // Throws what a handler threw while the windows were being created, before anything is shown.
  ResumeThrow();
  main_->Show(g_cmdShow);
  if (main_->GetHandle()) UpdateWindow(main_->GetHandle());
  status_ = MessageLoop();
  return status_;
}

bool Application::CanClose() { return !main_ || main_->CanClose(); }

bool Application::IdleAction(long count) {
  return main_ && main_->GetHandle() && main_->IdleAction(count);
}

void Application::AddModeless(HWND dlg) { modeless_.push_back(dlg); }

void Application::RemoveModeless(HWND dlg) {
  modeless_.erase(std::remove(modeless_.begin(), modeless_.end(), dlg), modeless_.end());
}

void Application::SuspendThrow(std::exception_ptr e) {
  // Keeps the first exception; later ones are dropped until it has been thrown.
  if (!pending_) pending_ = e;
}

void Application::ResumeThrow() {
  if (pending_) {
    std::exception_ptr e = pending_;
    // Cleared before the throw, so that a caller who catches it can go on without meeting it
    // again.
    pending_ = nullptr;
    std::rethrow_exception(e);
  }
}

bool Application::ProcessMessage(MSG &m) {
  // Modeless dialogs come first, to get Tab, Enter and Esc. Handles whose dialog is already gone
  // are passed over.
  for (HWND d : modeless_)
    if (::IsWindow(d) && IsDialogMessageA(d, &m)) return true;
  if (main_ && main_->GetHandle() && main_->PreProcessMsg(m)) return true;
  TranslateMessage(&m);
  DispatchMessageA(&m);
  return true;
}

int Application::MessageLoop() {
  long idle = 0;
  MSG m;
  for (;;) {
    // Idle work is done only when the queue is empty.
    if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      // The value given to PostQuitMessage becomes the result of Run.
      if (m.message == WM_QUIT) return static_cast<int>(m.wParam);
      ProcessMessage(m);
      ResumeThrow();
      idle = 0;
      continue;
    }
    // The count rises while there is more to do and starts again at 0 after a message. When
    // IdleAction returns false, WaitMessage sleeps until the next message instead of spinning.
    bool more = IdleAction(idle++);
    ResumeThrow();
    if (!more) {
      WaitMessage();
      idle = 0;
    }
  }
}

}  // namespace owl
