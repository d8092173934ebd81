// vxsched's application object, main frame, commands, message boxes, the
// minimised clock, drag and drop, and the program's entry.
#include "app.h"

#include <shellapi.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "cmdline.h"
#include "dialogs.h"
#include "toolbar.h"

namespace vxsched {

const char *const kAppTitle = "ZEB Quire Scheduler";
const char *const kFrameClass = "ZEBVX_SCHEDULER_CLASS";
// Run registers this text for a message number that is the same in every process registering it.
// EvCopyData takes only blocks marked with that number, so sender and receiver must agree on the
// spelling.
const char *const kHandOverName = "ZEB_SCHEDULEPARSE";

namespace {

wcApp *g_app = nullptr;
BoxHook g_boxHook = nullptr;
// Set by OwlMain before the application is built; while it is 0, LoadSettings asks the system
// itself.
LONG g_baseUnits = 0;

const char kStartup[] = "Startup";

}  // namespace

wcApp *TheApp() { return g_app; }

// Text beyond 254 characters is cut; a negative id or a missing string gives an empty text.
std::string LoadText(int id) {
  char text[255] = "";
  if (id >= 0) LoadStringA(GetModuleHandleA(nullptr), static_cast<UINT>(id), text, sizeof text);
  return text;
}

void SetBoxHook(BoxHook hook) { g_boxHook = hook; }

// With a hook set no window appears, and the hook's result stands for the button pressed.
// MB_TASKMODAL matters when owner is null: it disables the thread's other top-level windows while
// the box is open.
int Box(HWND owner, const char *text, UINT type) {
  if (g_boxHook) return g_boxHook(owner, text ? text : "", type);
  if (!owner) return MessageBoxExA(nullptr, text ? text : "", kAppTitle, type | MB_TASKMODAL, 0);
  return MessageBoxA(owner, text ? text : "", kAppTitle, type | MB_TASKMODAL);
}

int ShowMessage(HWND owner, int id, const char *appended, UINT type, bool beep) {
  std::string text = LoadText(id);
  if (appended) {
    text += '\r';
    text += appended;
  }
  if (beep) MessageBeep(type);
  return Box(owner, text.c_str(), type);
}

// ---------------------------------------------------------------- clock

void DrawClock(HDC dc, TTime now, TTime next, bool nextToday, HICON face, POINT c, int R, HPEN black, HPEN red) {
  if (face) DrawIcon(dc, 0, 0, face);
  // Angles are radians clockwise from twelve, so x uses the sine and y subtracts the cosine, as y
  // grows downwards. The hour hand moves on with the minutes: 3:30 gives a quarter turn plus half
  // of a twelfth, or 105 degrees.
  const float twoPi = 6.283184f;
  const float m = twoPi * static_cast<float>(now.Minute()) / 60.0f;
  const float h = twoPi * static_cast<float>(now.Hour() % 12) / 12.0f + m / 12.0f;
  const float e = twoPi * static_cast<float>(next.Hour() % 12) / 12.0f +
                  (twoPi * static_cast<float>(next.Minute()) / 60.0f) / 12.0f;
  auto x = [&](float a, float l) { return static_cast<int>(static_cast<float>(c.x) + std::sin(a) * l); };
  auto y = [&](float a, float l) { return static_cast<int>(static_cast<float>(c.y) - std::cos(a) * l); };
  HGDIOBJ old = SelectObject(dc, red ? red : GetStockObject(BLACK_PEN));
  // Drawn first, so that the black hands lie over it where they meet. With R = 12 this hand is 9
  // long and the hour hand 8.
  if (nextToday && red) {
    const float l = static_cast<float>(R * 75 / 100);
    MoveToEx(dc, c.x, c.y, nullptr);
    LineTo(dc, x(e, l), y(e, l));
  }
  SelectObject(dc, black ? black : GetStockObject(BLACK_PEN));
  const float hl = static_cast<float>((R + 4) / 2);
  MoveToEx(dc, c.x, c.y, nullptr);
  LineTo(dc, x(h, hl), y(h, hl));
  MoveToEx(dc, c.x, c.y, nullptr);
  LineTo(dc, x(m, static_cast<float>(R - 2)), y(m, static_cast<float>(R)));
  // The caller owns both pens; the old one must be back in dc before they can be deleted.
  SelectObject(dc, old);
}

// ---------------------------------------------------------------- application

wcApp::wcApp() : owl::Application(kAppTitle) {
  g_app = this;
  LoadSettings();
}

wcApp::~wcApp() {
  // The frame goes before ini_, because the list created for it was given that pointer. The main
  // window is then cleared so that the base class is not left with a deleted one.
  delete GetMainWindow();
  SetMainWindow(nullptr);
  delete ini_;
  if (g_app == this) g_app = nullptr;
}

void wcApp::LoadSettings() {
  char module[MAX_PATH + 1] = "";
  DWORD n = GetModuleFileNameA(nullptr, module, 260);
  // A path that does not fit returns n = 260, and the terminator then goes to index 259.
  module[n < 260 ? n : 259] = '\0';
  MakePaths(module, settingsPath_, helpPath_, sizeof settingsPath_);
  ini_ = new IniFile(settingsPath_);
  // A failed write (a read-only directory, a full disk) is said once.
  ini_->OnWriteFailure([this]() {
    ShowMessage(nullptr, IDS_WRITEFAILED, settingsPath_, MB_OK | MB_ICONWARNING, false);
  });
  // The low word is the width of an average character and the high word its height, so the default
  // window is 75 characters by 25 lines: units of 8 and 16 give 600 by 400.
  const LONG units = g_baseUnits ? g_baseUnits : GetDialogBaseUnits();
  settings_.X = ini_->GetInt(kStartup, "X", CW_USEDEFAULT);
  settings_.Y = ini_->GetInt(kStartup, "Y", CW_USEDEFAULT);
  settings_.W = ini_->GetInt(kStartup, "W", 75 * LOWORD(units));
  settings_.H = ini_->GetInt(kStartup, "H", 25 * HIWORD(units));
  settings_.BarButton = ini_->GetInt(kStartup, "BarButton", 17);
  settings_.BarLocation = ini_->GetInt(kStartup, "BarLocation", 1);
}

// Without a frame window the values loaded or last set are written back as they are.
void wcApp::SaveSettings() {
  ini_->Refresh();
  if (frame_ && frame_->GetHandle()) {
    WINDOWPLACEMENT wp = {};
    wp.length = sizeof wp;
    if (GetWindowPlacement(frame_->GetHandle(), &wp)) {
      // The normal position is the restored rectangle even while the window is minimised or
      // maximised, so closing it as an icon does not lose its size.
      const RECT &r = wp.rcNormalPosition;
      settings_.X = r.left;
      settings_.Y = r.top;
      settings_.W = r.right - r.left;
      settings_.H = r.bottom - r.top;
    }
  }
  ini_->WriteInt(kStartup, "X", settings_.X);
  ini_->WriteInt(kStartup, "Y", settings_.Y);
  ini_->WriteInt(kStartup, "W", settings_.W);
  ini_->WriteInt(kStartup, "H", settings_.H);
  ini_->WriteInt(kStartup, "BarButton", settings_.BarButton);
  ini_->WriteInt(kStartup, "BarLocation", settings_.BarLocation);
  ini_->Flush();
}

int wcApp::Run() {
  // Registered before the message loop starts, since EvCopyData compares incoming blocks with this
  // number.
  handOver_ = RegisterWindowMessageA(kHandOverName);
  return owl::Application::Run();
}

// Builds the frame and its children as objects; position and size go into Attr before the windows
// exist. The toolbar is filled before it is inserted, and SetMainWindow comes last, giving the
// destructor the frame to delete.
void wcApp::InitMainWindow() {
  list_ = nullptr;
  frame_ = new MainFrame(kAppTitle, nullptr);
  list_ = new RunList(frame_, ini_);
  list_->Attr.style |= WS_BORDER | LBS_NOTIFY | WS_CLIPSIBLINGS;
  frame_->SetClientWindow(list_);
  frame_->Attr.x = settings_.X;
  frame_->Attr.y = settings_.Y;
  frame_->Attr.w = settings_.W;
  frame_->Attr.h = settings_.H;
  frame_->AssignMenu(IDM_MAIN);
  frame_->SetAccelerators(IDM_MAIN);
  status_ = new MyStatus(frame_);
  status_->Attr.id = kStatusBarId;
  frame_->Insert(status_, owl::FrameWindow::kBottom);
  frame_->SetHintBar(status_);
  toolbar_ = new owl::ControlBar(frame_);
  toolbar_->Attr.id = kToolBarId;
  toolbar_->SetHintMode(owl::GadgetWindow::kEnterHints);
  BuildToolbar();
  PlaceToolbar();
  SetMainWindow(frame_);
  EnableCtl3d(true);
}

bool wcApp::CanClose() {
  // Saved here because the frame still has a handle from which to read its position. This happens
  // even if the base class then refuses to close.
  SaveSettings();
  WinHelpA(frame_ ? frame_->GetHandle() : nullptr, helpPath_, HELP_QUIT, 0);
  return owl::Application::CanClose();
}

void wcApp::BuildToolbar() {
  if (toolbar_) FillToolbar(toolbar_, settings_.BarButton);
}

void wcApp::PlaceToolbar() {
  if (toolbar_ && frame_)
    frame_->Insert(toolbar_, settings_.BarLocation == 1 ? owl::FrameWindow::kTop : owl::FrameWindow::kBottom);
}

// The common refresh after edits and on each list timer tick: finds the next event and passes it
// to the frame, the status bar and, when minimised, the caption and clock. It does nothing until
// both windows exist.
void wcApp::UpdateDisplay() {
  if (!list_ || !list_->GetHandle() || !frame_ || !frame_->GetHandle()) return;
  RunFile scratch;
  const TTime now = TTime::Now();
  const TTime t = list_->NextEventAfter(now, scratch);
  const bool today = t.Seconds() != kNoEvent && TDate(t) == TDate(now);
  frame_->SetNextEvent(t, today);
  if (status_) status_->SetEventText(list_->StatusText(t));
  // The icon's caption names the next event of today, as in "backup@9:05"; an event on a later day
  // counts as "No events". EvSize puts the normal title back on restoring.
  if (IsIconic(frame_->GetHandle())) {
    char caption[64];
    if (today)
      snprintf(caption, sizeof caption, "%.30s@%d:%2.2d", scratch.WhoAmI(), t.Hour(), t.Minute());
    else
      snprintf(caption, sizeof caption, "No events");
    if (lstrcmpiA(caption, frame_->GetText().c_str()) != 0) frame_->SetCaption(caption);
    // While paused the icon shows another picture, which the clock must not cover.
    if (!paused_) {
      HDC dc = GetWindowDC(frame_->GetHandle());
      frame_->DrawClock(dc, now);
      ReleaseDC(frame_->GetHandle(), dc);
    }
  }
}

// The one place that changes the paused state, keeping application, list, frame and title in step.
void wcApp::SetPausedState(bool on) {
  paused_ = on ? 1 : 0;
  if (list_) list_->SetPaused(on);
  if (frame_ && frame_->GetHandle()) {
    frame_->SetPaused(on);
    std::string caption = std::string(kAppTitle) + (on ? " - [Paused]" : "");
    frame_->SetCaption(caption.c_str());
  }
}

// Returns -1 after telling the user that nothing is selected, so callers can simply return.
int wcApp::Selected() {
  const int i = list_ ? list_->GetSelIndex() : -1;
  if (i < 0) ShowMessage(frame_ ? frame_->GetHandle() : nullptr, IDS_NOSELECTION, nullptr, MB_OK, false);
  return i;
}

// Called after cancelled dialogs too. The next event is worked out again, then the status bar
// shows the selected item's time, or nothing when there is none.
void wcApp::AfterEdit(int index) {
  (void)index;
  if (list_) list_->Invalidate();
  UpdateDisplay();
  if (list_ && status_) {
    const char *when = list_->SelectedEventText();
    std::string text = when ? std::string("Event on ") + when : std::string();
    status_->SetText(text.c_str());
  }
}

void wcApp::CmAddItem() {
  RunFile command;
  Schedule schedule;
  PropertiesDlg dlg(frame_, command, schedule);
  if (dlg.Execute() == IDOK) list_->AddItem(command, schedule);
  UpdateDisplay();
}

void wcApp::CmDeleteItem() {
  if (list_->DeleteSelected() < 0)
    ShowMessage(frame_->GetHandle(), IDS_NOSELECTION, nullptr, MB_OK, false);
  UpdateDisplay();
}

void wcApp::CmProperties() {
  const int i = Selected();
  if (i < 0) return;
  RunFile command;
  Schedule schedule;
  list_->GetRunFile(i, command);
  list_->GetSchedule(i, schedule);
  // The dialog works on the local copies; the list changes only on OK.
  PropertiesDlg dlg(frame_, command, schedule);
  if (dlg.Execute() == IDOK) {
    list_->SetSchedule(i, schedule);
    list_->SetRunFile(i, command);
  }
  AfterEdit(i);
}

void wcApp::CmSchedule() {
  const int i = Selected();
  if (i < 0) return;
  Schedule schedule;
  list_->GetSchedule(i, schedule);
  SchedDlg dlg(frame_, schedule);
  if (dlg.Execute() == IDOK) list_->SetSchedule(i, schedule);
  AfterEdit(i);
}

void wcApp::CmRun() {
  if (list_->RunSelected() < 0) ShowMessage(frame_->GetHandle(), IDS_NOSELECTION, nullptr, MB_OK, false);
}

void wcApp::CmPause() { SetPausedState(!paused_); }

void wcApp::CmToolbar() {
  // Edited as a copy, so that Cancel leaves the current settings alone. On OK the bar is refilled
  // and placed before Layout arranges the frame around it.
  SettingsRecord copy = settings_;
  TBOptionsDlg dlg(frame_, copy);
  if (dlg.Execute() != IDOK) return;
  settings_ = copy;
  BuildToolbar();
  PlaceToolbar();
  frame_->Layout();
  if (toolbar_) toolbar_->Invalidate();
  list_->Invalidate();
}

// Checks for the file first, so that a missing one is reported by name. False tells the caller not
// to send further help commands.
bool wcApp::Help(HWND owner, UINT command, ULONG_PTR data) {
  if (GetFileAttributesA(helpPath_) == INVALID_FILE_ATTRIBUTES) {
    ShowMessage(owner, SE_ERR_FNF, helpPath_, MB_OK | MB_ICONEXCLAMATION, false);
    return false;
  }
  WinHelpA(owner, helpPath_, command, data);
  return true;
}

void wcApp::CmHelpContents() { Help(frame_->GetHandle(), HELP_CONTENTS, 0); }

void wcApp::CmHelpSearch() {
  if (Help(frame_->GetHandle(), HELP_FORCEFILE, 0))
    WinHelpA(frame_->GetHandle(), helpPath_, HELP_PARTIALKEY, reinterpret_cast<ULONG_PTR>(""));
}

void wcApp::CmAbout() {
  wcAboutDlg dlg(frame_);
  dlg.Execute();
}

void wcApp::CeSelected(owl::CommandEnabler &ce) { ce.Enable(list_ && list_->GetSelIndex() >= 0); }

void wcApp::CePause(owl::CommandEnabler &ce) {
  ce.Enable(true);
  ce.SetCheck(paused_ ? owl::CommandEnabler::kChecked : owl::CommandEnabler::kUnchecked);
}

LRESULT wcApp::EvTimer(WPARAM w, LPARAM) {
  // Timers with other numbers are ignored.
  if (w != RunList::kTimerId) return 0;
  UpdateDisplay();
  // Picks up command lines that had to wait while the list was busy; the frame decides whether
  // there is anything to run.
  if (frame_ && list_ && !list_->Busy()) frame_->RunQueuedCommandLines();
  return 0;
}

LRESULT wcApp::EvDropFiles(WPARAM w, LPARAM) {
  HDROP drop = reinterpret_cast<HDROP>(w);
  const UINT n = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  std::vector<RunFile> files;
  for (UINT i = 0; i < n; ++i) {
    // The length excludes the NUL, so a name of 12 characters needs a buffer of 13; resize then
    // takes the NUL off again.
    const UINT len = DragQueryFileA(drop, i, nullptr, 0);
    std::string name(len + 1, '\0');
    const UINT got = DragQueryFileA(drop, i, &name[0], len + 1);
    name.resize(got <= len ? got : len);
    files.emplace_back(name.c_str());
    files.back().Resolve();
  }
  // Frees the drop handle. The names have been copied by now, and the list is changed only
  // afterwards.
  DragFinish(drop);
  for (const RunFile &f : files) list_->AddItem(f);
  UpdateDisplay();
  return 0;
}

// ---------------------------------------------------------------- frame

MainFrame::MainFrame(const char *title, owl::Window *client) : owl::DecoratedFrame(nullptr, title, client) {}

MainFrame::~MainFrame() {
  // The handles stay null if SetupWindow never ran. Both icons were loaded without LR_SHARED and
  // so belong to the frame; the class icon from LoadIcon is shared and is not destroyed.
  if (black_) DeleteObject(black_);
  if (red_) DeleteObject(red_);
  if (pausedIcon_) DestroyIcon(pausedIcon_);
  if (clockIcon_) DestroyIcon(clockIcon_);
}

void MainFrame::GetWindowClass(WNDCLASSA &wc) {
  owl::DecoratedFrame::GetWindowClass(wc);
  wc.hIcon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_APP));
}

void MainFrame::SetupWindow() {
  // Pens, icons and clock measures must be ready before the base call below, as the list's first
  // check can already lead to drawing. For an icon of 32 by 32 the centre is 16,16 and the radius
  // 12.
  black_ = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  red_ = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  const HINSTANCE inst = GetModuleHandleA(nullptr);
  pausedIcon_ = static_cast<HICON>(LoadImageA(inst, MAKEINTRESOURCEA(IDI_PAUSED), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
  clockIcon_ = static_cast<HICON>(LoadImageA(inst, MAKEINTRESOURCEA(IDI_CLOCK), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
  const int cx = GetSystemMetrics(SM_CXICON) / 2, cy = GetSystemMetrics(SM_CYICON) / 2;
  centre_ = POINT{cx, cy};
  radius_ = 3 * (cx < cy ? cx : cy) / 4;
  // The children: the list loads its items and makes its first check.
  owl::DecoratedFrame::SetupWindow();
  DragAcceptFiles(GetHandle(), TRUE);
  // The program's own command line runs once the frame is up and the list
  // holds its items.
  PostMessage(WM_APP);
}

void MainFrame::SetNextEvent(TTime t, bool today) {
  // Redrawing only on a change keeps the icon from flickering at each timer tick.
  const bool changed = t != next_ || today != nextToday_;
  next_ = t;
  nextToday_ = today;
  if (changed && IsIconic(GetHandle())) RedrawIcon();
}

void MainFrame::SetPaused(bool on) {
  paused_ = on;
  if (IsIconic(GetHandle())) {
    // The Pause entry is added to the system menu by EvSize on minimising, so there is nothing to
    // check in the normal state.
    CheckMenuItem(GetSystemMenu(GetHandle(), FALSE), CM_PAUSE, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
    RedrawIcon();
  }
}

void MainFrame::RedrawIcon() {
  RedrawWindow(GetHandle(), nullptr, nullptr, RDW_FRAME | RDW_ERASE | RDW_INVALIDATE);
}

void MainFrame::DrawClock(HDC dc, TTime now) {
  // The qualification is needed: inside the class the plain name would find this member, not the
  // free function.
  vxsched::DrawClock(dc, now, next_, nextToday_, clockIcon_, centre_, radius_, black_, red_);
}

// Posted, not sent, so the list finishes handling the double click before the dialog opens.
void MainFrame::EvListDoubleClick() { PostMessage(WM_COMMAND, CM_SCHEDULE); }

void MainFrame::EvListSelChange() {
  wcApp *app = TheApp();
  if (!app || !app->List() || !app->Status()) return;
  const char *when = app->List()->SelectedEventText();
  std::string text = when ? std::string("Event on ") + when : std::string();
  app->Status()->SetText(text.c_str());
}

LRESULT MainFrame::EvSize(WPARAM w, LPARAM) {
  wcApp *app = TheApp();
  if (w == SIZE_MINIMIZED) {
    HMENU sys = GetSystemMenu(GetHandle(), FALSE);
    // GetMenuState gives -1 for an entry that is absent, so minimising again does not add a second
    // Pause.
    if (sys && GetMenuState(sys, CM_PAUSE, MF_BYCOMMAND) == static_cast<UINT>(-1)) {
      AppendMenuA(sys, MF_SEPARATOR, 0, nullptr);
      AppendMenuA(sys, MF_STRING | (paused_ ? MF_CHECKED : MF_UNCHECKED), CM_PAUSE, "P&ause");
    }
    // Sets the icon's caption at once instead of at the next timer tick.
    if (app) app->UpdateDisplay();
  } else {
    // TRUE resets the system menu to its default, which removes the Pause entry and separator.
    GetSystemMenu(GetHandle(), TRUE);
    std::string caption = std::string(kAppTitle) + (paused_ ? " - [Paused]" : "");
    if (GetText() != caption) SetCaption(caption.c_str());
  }
  return DefaultProcessing();
}

LRESULT MainFrame::EvPaint(WPARAM, LPARAM) {
  if (!IsIconic(GetHandle())) return DefaultProcessing();
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(GetHandle(), &ps);
  if (paused_)
    DrawIcon(dc, 0, 0, pausedIcon_);
  else
    DrawClock(dc, TTime::Now());
  EndPaint(GetHandle(), &ps);
  return 0;
}

LRESULT MainFrame::EvSysCommand(WPARAM w, LPARAM) {
  if (w != CM_PAUSE) return DefaultProcessing();
  // Sent, not posted: the state has changed by the time it returns, and the check mark below shows
  // the new one.
  SendMessage(WM_COMMAND, CM_PAUSE);
  wcApp *app = TheApp();
  CheckMenuItem(GetSystemMenu(GetHandle(), FALSE), CM_PAUSE,
                MF_BYCOMMAND | (app && app->Paused() ? MF_CHECKED : MF_UNCHECKED));
  return 0;
}

LRESULT MainFrame::EvHandOver(WPARAM, LPARAM) {
  // A global memory handle does not cross processes: only WM_COPYDATA
  // brings a command line, and nothing is locked or freed here.
  return 0;
}

// Answers 1 when the command line was taken and 0 when it was refused.
LRESULT MainFrame::EvCopyData(WPARAM, LPARAM l) {
  const auto *cds = reinterpret_cast<const COPYDATASTRUCT *>(l);
  wcApp *app = TheApp();
  if (!cds || !app || cds->dwData != app->HandOverMessage() || !cds->lpData || cds->cbData == 0) return 0;
  // One hand-over at a time: while a command line is being parsed (its
  // dialog open) or waits for its turn, the sender hears "busy".
  if (busy_ || !queued_.empty()) return 0;
  // The block holds a text and its NUL; any other block is no command line.
  const char *data = static_cast<const char *>(cds->lpData);
  const size_t n = strnlen(data, cds->cbData);
  // No NUL was found within the block. The text "a b" is taken with cbData 4 and refused with 3.
  if (n == cds->cbData) return 0;
  // Copied, because the sender's block is valid only during this call.
  QueueCommandLine(std::string(data, n));
  return 1;
}

void MainFrame::QueueCommandLine(std::string text) {
  queued_.push_back(std::move(text));
  PostMessage(WM_APP);
}

void MainFrame::RunQueuedCommandLines() {
  if (!queued_.empty() && !busy_) PostMessage(WM_APP);
}

// Runs one command line per message, the program's own before the queued ones.
LRESULT MainFrame::EvParseQueued(WPARAM, LPARAM) {
  wcApp *app = TheApp();
  if (!app || busy_) return 0;
  // A check waiting on a question box runs first; the list's next
  // WM_TIMER to the frame brings the command line back.
  if (app->List() && app->List()->Busy()) return 0;
  std::string text;
  if (firstLine_) {
    firstLine_ = false;
    text = owl::Application::GetCmdLine();
  } else if (!queued_.empty()) {
    // The entry stays in the queue while it is parsed and is removed afterwards.
    text = queued_.front();
  } else {
    return 0;
  }
  // Parsing may open a dialog whose message loop delivers further messages; the flag turns those
  // away.
  busy_ = 1;
  app->ParseCommandLine(text.c_str());
  busy_ = 0;
  if (!queued_.empty() && text == queued_.front()) queued_.erase(queued_.begin());
  if (!queued_.empty()) PostMessage(WM_APP);
  return 0;
}

}  // namespace vxsched

// ---------------------------------------------------------------- entry

int OwlMain(int, char *[]) {
  using namespace vxsched;
  g_baseUnits = GetDialogBaseUnits();
  // The spin-button library comes from the program's own directory.
  char module[MAX_PATH + 1] = "";
  DWORD n = GetModuleFileNameA(nullptr, module, MAX_PATH);
  module[n < MAX_PATH ? n : MAX_PATH] = '\0';
  std::string dir = module;
  size_t cut = dir.find_last_of("\\/");
  // Keeps the final separator: C:\Tools\a.exe gives C:\Tools\, ready for the library's name.
  dir = cut == std::string::npos ? std::string() : dir.substr(0, cut + 1);
  HMODULE spin = LoadLibraryA((dir + "muscrl32.dll").c_str());
  if (!spin) {
    MessageBoxExA(nullptr, "Unable to load spin button control", kAppTitle, MB_ICONERROR, 0);
    return 1;
  }
  int status = 1;
  HANDLE instance = nullptr;
  try {
    // True means that a running copy took the command line, so this process ends with status 0 and
    // never builds an application.
    if (HandOverToRunning(instance)) {
      status = 0;
    } else {
      // Local to this block, so the application and its windows are gone before the instance
      // handle is closed and the library freed.
      wcApp app;
      status = app.Run();
    }
  } catch (const std::bad_alloc &) {
    MessageBoxExA(nullptr, LoadText(IDS_NOMEMORY).c_str(), kAppTitle, MB_ICONERROR, 0);
    status = 1;
  }
  if (instance) CloseHandle(instance);
  FreeLibrary(spin);
  return status;
}
