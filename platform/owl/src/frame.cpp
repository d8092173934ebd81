// Frames with decorations, the MDI frame, its client and its children.
#include "owl/frame.h"

#include <algorithm>

#include "owl/gadget.h"

namespace owl {

// Arranges a frame window's decorations around its client and routes messages, commands and menu
// hints between the frame, the application and, for MDI, the client and its children. Inserting,
// removing, resizing and window creation lead to Layout, which acts only once the window handle
// exists. MdiFrame puts an MdiClient in the client slot, and an MdiChild is created and destroyed
// through messages to that client's window, so the client must exist first. The children record
// themselves in the client's active_ as they are activated and destroyed, and MdiFrame's command
// chain reads it so that the active child can answer commands.
extern HINSTANCE g_instance;

// ---------------------------------------------------------------- frame

FrameWindow::FrameWindow(Window *parent, const char *title, Window *client) : Window(parent, title), client_(client) {
  Attr.style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  Attr.x = Attr.y = Attr.w = Attr.h = CW_USEDEFAULT;
  Attr.y = Attr.h = CW_USEDEFAULT;
  if (client_) SetClientWindow(client_);
}

// The frame owns both handles: accel_ from SetAccelerators and icon_ from SetIconResource.
FrameWindow::~FrameWindow() {
  if (accel_) DestroyAcceleratorTable(accel_);
  if (icon_) DestroyIcon(icon_);
}

void FrameWindow::AssignMenu(const char *resource) {
  HMENU m = LoadMenuA(g_instance, resource);
  if (!m) return;  // a missing menu: the frame has none
  // With a window the menu is swapped at once; before that it waits in Attr.menu, replacing one
  // assigned earlier.
  if (hwnd_) {
    HMENU old = ::GetMenu(hwnd_);
    ::SetMenu(hwnd_, m);
    // SetMenu does not destroy the menu it replaces, so the detached one is freed here, after the
    // swap.
    if (old) DestroyMenu(old);
    DrawMenuBar(hwnd_);
  } else {
    if (Attr.menu) DestroyMenu(Attr.menu);
    Attr.menu = m;
  }
}

void FrameWindow::SetAccelerators(const char *resource) {
  // The old table goes first, so if the load fails accel_ is null and PreProcessMsg translates
  // nothing.
  if (accel_) DestroyAcceleratorTable(accel_);
  accel_ = LoadAcceleratorsA(g_instance, resource);
}

void FrameWindow::SetIconResource(int id) {
  // The id is kept even without a window; Dispatch calls this method again on WM_CREATE to load
  // the icon then.
  iconId_ = id;
  if (!hwnd_) return;
  HICON big = static_cast<HICON>(LoadImageA(g_instance, MAKEINTRESOURCEA(id), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
  if (!big) return;
  SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  // The old icon is destroyed only after WM_SETICON has put the new one in place, so the window
  // does not refer to a dead handle. A failed load returns earlier and keeps the old icon.
  if (icon_) DestroyIcon(icon_);
  icon_ = big;
}

void FrameWindow::SetClientWindow(Window *client) {
  client_ = client;
  if (client_ && client_->Parent() != this) return;  // a client is made as a child of the frame
  if (client_) client_->Attr.style |= WS_CHILD | WS_VISIBLE;
  if (hwnd_) Layout();
}

// A window already in the list only changes its edge and keeps its place in the order, so it
// cannot be listed twice.
void FrameWindow::Insert(Window *d, Location where) {
  for (auto &x : decorations_)
    if (x.w == d) {
      x.where = where;
      if (hwnd_) Layout();
      return;
    }
  decorations_.push_back(Decoration{d, where});
  if (hwnd_) {
    // Layout skips windows without a handle, so a decoration added to a live frame is created
    // before it.
    if (!d->GetHandle()) d->Create();
    Layout();
  }
}

// Only takes the window out of the layout; it is neither hidden nor destroyed here.
void FrameWindow::Remove(Window *d) {
  decorations_.erase(std::remove_if(decorations_.begin(), decorations_.end(),
                                    [d](const Decoration &x) { return x.w == d; }),
                     decorations_.end());
  if (hwnd_) Layout();
}

// Each decoration cuts a strip off the remaining rectangle, in list order, and the client gets the
// rest. In a 400 by 300 area a top bar 28 high takes y 0 to 28, a bottom bar 20 high takes y 280
// to 300, and the client is moved to 0, 28 with size 400 by 252. Order matters: a left bar listed
// after the top bar starts below it.
void FrameWindow::Layout() {
  if (!hwnd_ || IsIconic(hwnd_)) return;
  RECT r = GetClientRect();
  for (auto &d : decorations_) {
    // A hidden decoration takes no room. IsWindowVisible is also false while the frame itself is
    // hidden, so the client then gets the whole area.
    if (!d.w->GetHandle() || !IsWindowVisible(d.w->GetHandle())) continue;
    SIZE s = d.w->GetDesiredSize();
    switch (d.where) {
      case kTop:
        d.w->Move(r.left, r.top, r.right - r.left, s.cy);
        r.top += s.cy;
        break;
      case kBottom:
        d.w->Move(r.left, r.bottom - s.cy, r.right - r.left, s.cy);
        r.bottom -= s.cy;
        break;
      case kLeft:
        d.w->Move(r.left, r.top, s.cx, r.bottom - r.top);
        r.left += s.cx;
        break;
      case kRight:
        d.w->Move(r.right - s.cx, r.top, s.cx, r.bottom - r.top);
        r.right -= s.cx;
        break;
    }
    // Keeps later sizes from going negative. In a height of 30, two top bars of 20 leave r.top at
    // 40; r.bottom is raised to 40 and the rest gets height 0.
    if (r.bottom < r.top) r.bottom = r.top;
    if (r.right < r.left) r.right = r.left;
  }
  if (client_ && client_->GetHandle()) client_->Move(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// TranslateAccelerator sends the matching command to the frame itself, so true means the key has
// already been handled.
bool FrameWindow::PreProcessMsg(MSG &m) {
  return accel_ && hwnd_ && TranslateAcceleratorA(hwnd_, accel_, &m);
}

bool FrameWindow::IsMainWindow() const {
  Application *app = GetApplication();
  return app && app->GetMainWindow() == this;
}

// The application comes after the windows, so it is offered a command only behind them.
void FrameWindow::CommandChain(Chain &chain) {
  Window::CommandChain(chain);
  if (IsMainWindow()) chain.Add(GetApplication());
}

bool FrameWindow::Dispatch(Event &e) {
  // Exit closes the main window (through the application's CanClose).
  if (e.kind == Event::kCommand && e.id == kCmExit && IsMainWindow()) {
    // Without invoke the caller only asks whether the command has a handler, and true answers
    // that. The close is posted, so it runs after this dispatch has returned.
    if (e.invoke) PostMessage(WM_CLOSE);
    return true;
  }
  if (e.kind == Event::kMessage && !e.reflected) {
    switch (e.msg) {
      case WM_CREATE:
        // An icon id set before the window existed is loaded now, after the base class has handled
        // the creation.
        if (iconId_ && !icon_) {
          Window::Dispatch(e);
          SetIconResource(iconId_);
          // A result of -1 makes the window's creation fail, so there is nothing to lay out.
          if (e.result != -1) Layout();
          return true;
        }
        if (Window::Dispatch(e)) {
          if (e.result != -1) Layout();
          return true;
        }
        return false;
      // Handled completely here: neither the application nor Window::Dispatch gets a frame's
      // WM_SIZE.
      case WM_SIZE:
        if (e.wp != SIZE_MINIMIZED) Layout();
        e.result = 0;
        return true;
      // The frame passes the focus on, so that keys go to the client.
      case WM_SETFOCUS:
        if (client_ && client_->GetHandle()) {
          client_->SetFocus();
          e.result = 0;
          return true;
        }
        break;
      case WM_MENUSELECT:
        if (hintBar_) {
          UINT item = LOWORD(e.wp), flags = HIWORD(e.wp);
          // Flags of 0xFFFF with no menu handle mean that the menu has closed.
          if (flags == 0xFFFF && !e.lp) {
            hintBar_->SetHintText(nullptr);
          } else if (!(flags & (MF_POPUP | MF_SEPARATOR | MF_SYSMENU))) {
            // Starts empty, so a command without a string resource shows a blank hint. Pop-ups are
            // excluded above because their low word is a position, not a command id.
            char text[256] = "";
            LoadStringA(g_instance, item, text, sizeof text);
            hintBar_->SetHintText(text);
          } else {
            hintBar_->SetHintText(nullptr);
          }
        }
        break;
      case WM_EXITMENULOOP:
        if (hintBar_) hintBar_->SetHintText(nullptr);
        break;
    }
    // The main window offers what its own maps leave to the application's.
    if (IsMainWindow() && e.msg != WM_CREATE && e.msg != WM_DESTROY && e.msg != WM_NCDESTROY &&
        e.msg != WM_COMMAND && GetApplication()->Dispatch(e))
      return true;
  }
  return Window::Dispatch(e);
}

// ---------------------------------------------------------------- MDI

MdiClient::MdiClient(Window *frame) : Window(frame) {
  Attr.style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_VSCROLL | WS_HSCROLL;
  Attr.exStyle = WS_EX_CLIENTEDGE;
  Attr.x = Attr.y = 0;
  // The size stays zero until FrameWindow::Layout gives the client the room the decorations leave.
  Attr.w = Attr.h = 0;
}

bool MdiClient::Create() {
  // The window menu is copied into the creation data here, so it must be set before Create.
  // Windows numbers the children upwards from kFirstChildId, so command ids have to stay clear of
  // that range.
  ccs_.hWindowMenu = windowMenu_;
  ccs_.idFirstChild = kFirstChildId;
  Attr.param = &ccs_;
  return Window::Create();
}

HWND MdiClient::GetActiveChildHandle() const {
  return hwnd_ ? reinterpret_cast<HWND>(::SendMessageA(hwnd_, WM_MDIGETACTIVE, 0, 0)) : nullptr;
}

Window *MdiClient::GetActiveChild() const {
  // Kept from the children's WM_MDIACTIVATE; the client is asked only for a
  // child without an object.
  if (active_ && active_->GetHandle()) return active_;
  return FromHandle(GetActiveChildHandle());
}

void MdiClient::CmCascade() { SendMessage(WM_MDICASCADE); }
void MdiClient::CmTile() { SendMessage(WM_MDITILE, MDITILE_VERTICAL); }
void MdiClient::CmArrange() { SendMessage(WM_MDIICONARRANGE); }

void MdiClient::CmCloseChildren() {
  // Works on a copy because destroying a child can change children_. All are asked before one is
  // destroyed, so a single refusal leaves every child open.
  std::vector<Window *> kids;
  for (Window *c : children_)
    if (c->GetHandle()) kids.push_back(c);
  for (Window *c : kids)
    if (!c->CanClose()) return;
  // Closing one child may take another with it; the pointer is looked up in children_ before it is
  // used.
  for (Window *c : kids)
    if (std::find(children_.begin(), children_.end(), c) != children_.end()) c->Destroy();
}

void MdiClient::CeChildAction(CommandEnabler &ce) { ce.Enable(GetActiveChildHandle() != nullptr); }

bool MdiClient::Dispatch(Event &e) {
  if (e.kind == Event::kCommand) {
    // Returns true even when invoke is false, which reports a handler without running it.
    auto run = [&](void (MdiClient::*fn)()) {
      if (e.invoke) (this->*fn)();
      return true;
    };
    switch (e.id) {
      case kCmCascadeChildren: return run(&MdiClient::CmCascade);
      case kCmTileChildren: return run(&MdiClient::CmTile);
      case kCmArrangeIcons: return run(&MdiClient::CmArrange);
      case kCmCloseChildren: return run(&MdiClient::CmCloseChildren);
    }
  } else if (e.kind == Event::kEnable) {
    switch (e.ce->Id()) {
      case kCmCascadeChildren:
      case kCmTileChildren:
      case kCmArrangeIcons:
      case kCmCloseChildren: CeChildAction(*e.ce); return true;
    }
  } else if (e.kind == Event::kMessage && !e.reflected) {
    switch (e.msg) {
      case WM_SIZE:
      case 0x003F:  // WM_MDICALCCHILDSCROLL
      case WM_MDIMAXIMIZE:
      case WM_MDIRESTORE:
      case WM_MDICREATE:
      case WM_MDIACTIVATE: {
        // The default handling comes first because it can change the active child and show the
        // scroll bars again; the test below needs the state after it.
        e.result = DefProc(e.msg, e.wp, e.lp);
        // A maximised child fills the client: no scroll bars then.
        HWND active = GetActiveChildHandle();
        if (active && IsZoomed(active)) ShowScrollBar(hwnd_, SB_BOTH, FALSE);
        return true;
      }
    }
  }
  return Window::Dispatch(e);
}

MdiFrame::MdiFrame(const char *title, int menuId) : FrameWindow(nullptr, title) {
  AssignMenu(menuId);
  mdiClient_ = new MdiClient(this);
  // Set directly, without SetClientWindow: MdiClient's constructor already gives it the child and
  // visible styles, and there is no window to lay out yet.
  client_ = mdiClient_;
}

void MdiFrame::SetupWindow() {
  // The Window pop-up: the one titled "Window", else the last but one.
  HMENU menu = ::GetMenu(hwnd_);
  HMENU window = nullptr;
  int n = menu ? GetMenuItemCount(menu) : 0;
  for (int i = 0; i < n && !window; ++i) {
    char text[64] = "";
    GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    std::string t;
    // Drops the mnemonic marks, so "&Window" matches; the comparison also ignores case.
    for (char *p = text; *p; ++p)
      if (*p != '&') t += *p;
    if (!lstrcmpiA(t.c_str(), "Window")) window = GetSubMenu(menu, i);
  }
  // With four items and no match, position 2 is taken. GetSubMenu gives null if that item opens no
  // pop-up.
  if (!window && n >= 2) window = GetSubMenu(menu, n - 2);
  // Must come before the client is created, because MdiClient::Create copies the menu.
  mdiClient_->SetWindowMenu(window);
  FrameWindow::SetupWindow();
}

LRESULT MdiFrame::DefProc(UINT msg, WPARAM w, LPARAM l) {
  if (!hwnd_) return 0;
  // The decorations lay the client out (FrameWindow::Layout): the default
  // procedure's own sizing of it would cover them.
  HWND client = mdiClient_ ? mdiClient_->GetHandle() : nullptr;
  if (msg == WM_SIZE) return 0;
  // DefFrameProc replaces DefWindowProc in an MDI frame; it needs the client's handle to handle
  // such things as choices from the list of children.
  return DefFrameProcA(hwnd_, client, msg, w, l);
}

bool MdiFrame::PreProcessMsg(MSG &m) {
  // The MDI keys, such as Ctrl+F4 and Ctrl+F6, are tried before the frame's own accelerator table.
  if (mdiClient_ && mdiClient_->GetHandle() && TranslateMDISysAccel(mdiClient_->GetHandle(), &m)) return true;
  return FrameWindow::PreProcessMsg(m);
}

// Calls Window's version, not FrameWindow's, because the frame must still be last when the active
// child is inserted before it. With the application already added, the child would land behind the
// frame. The resulting order is active child, frame, application.
void MdiFrame::CommandChain(Chain &chain) {
  Window::CommandChain(chain);  // the focus window up to this frame
  if (Window *active = mdiClient_ ? mdiClient_->GetActiveChild() : nullptr) chain.InsertBeforeLast(active);
  if (IsMainWindow()) chain.Add(GetApplication());
}

MdiChild::MdiChild(MdiClient *client, const char *title) : Window(client, title), client_(client) {
  Attr.style = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS;
  Attr.exStyle = WS_EX_MDICHILD;
  Attr.x = Attr.y = Attr.w = Attr.h = CW_USEDEFAULT;
  SetDeleteOnDestroy(true);
}

bool MdiChild::Dispatch(Event &e) {
  if (e.kind == Event::kMessage && !e.reflected && client_) {
    // Both the child losing activation and the one gaining it get this message, with the gaining
    // window in lParam. The loser clears active_ only if it still points to itself, so it cannot
    // wipe out the new child's entry.
    if (e.msg == WM_MDIACTIVATE) {
      if (reinterpret_cast<HWND>(e.lp) == hwnd_)
        client_->active_ = this;
      else if (client_->active_ == this)
        client_->active_ = nullptr;
    } else if (e.msg == WM_NCDESTROY && client_->active_ == this) {
      client_->active_ = nullptr;
    }
  }
  return Window::Dispatch(e);
}

MdiChild::~MdiChild() {
  if (client_ && client_->active_ == this) client_->active_ = nullptr;
  if (hwnd_ && client_ && client_->GetHandle()) {
    HWND h = hwnd_;
    // Unbound before the window is destroyed, so that its last messages do not reach an object
    // already in its destructor. The handle is copied first because it is still needed.
    Unbind();
    ::SendMessageA(client_->GetHandle(), WM_MDIDESTROY, reinterpret_cast<WPARAM>(h), 0);
  }
}

void MdiChild::GetWindowClass(WNDCLASSA &wc) {
  Window::GetWindowClass(wc);
  // MDI children need this procedure in place of DefWindowProc for activation, maximising and
  // their menu keys.
  wc.lpfnWndProc = DefMDIChildProcA;
}

// Has the client create the window through WM_MDICREATE, so that the client knows it as one of its
// children. Calling it again on a live child does nothing.
bool MdiChild::Create() {
  if (hwnd_) return true;
  if (!client_ || !client_->GetHandle()) {
    status_ = kStatusInvalidClient;
    return false;
  }
  const char *cls = GetClassName();
  WNDCLASSA wc = {};
  // The class is registered by the first child that uses it; later ones find it here.
  if (!GetClassInfoA(g_instance, cls, &wc)) {
    wc = WNDCLASSA{};
    wc.hInstance = g_instance;
    wc.lpszClassName = cls;
    GetWindowClass(wc);
    if (!RegisterClassA(&wc)) {
      status_ = kStatusInvalidWindow;
      return false;
    }
  }
  MDICREATESTRUCTA mcs = {};
  mcs.szClass = cls;
  mcs.szTitle = title_.c_str();
  mcs.hOwner = g_instance;
  mcs.x = Attr.x;
  mcs.y = Attr.y;
  mcs.cx = Attr.w;
  mcs.cy = Attr.h;
  mcs.style = Attr.style & ~WS_CHILD;
  mcs.lParam = reinterpret_cast<LPARAM>(Attr.param);
  // The new window gets messages before SendMessage returns, so the object may be bound during the
  // call. The tests of hwnd_ below cover both cases, and a failed creation unbinds it again.
  ExpectCreation(this);
  HWND h = reinterpret_cast<HWND>(
      ::SendMessageA(client_->GetHandle(), WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
  ExpectCreation(nullptr);
  if (!h) {
    if (hwnd_) Unbind();
    status_ = kStatusInvalidWindow;
    return false;
  }
  if (!hwnd_) Bind(h);
  // The flag keeps SetupWindow from running twice for the same object.
  if (!setupDone_) {
    setupDone_ = true;
    SetupWindow();
  }
  return true;
}

// Goes through the client, because DestroyWindow on an MDI child would bypass the client's own
// record of its children.
void MdiChild::Destroy(int) {
  if (hwnd_ && client_ && client_->GetHandle())
    ::SendMessageA(client_->GetHandle(), WM_MDIDESTROY, reinterpret_cast<WPARAM>(hwnd_), 0);
}

void MdiChild::CloseWindow(int retVal) {
  if (CanClose()) Destroy(retVal);
}

}  // namespace owl
