// duo32's application, frame, single instance and command line.
#include "app.h"

#include <shellapi.h>

#include <cstdio>
#include <cstring>

#include "child.h"
#include "cmdline.h"
#include "dialogs.h"
#include "qdelta32.h"
#include "toolbar.h"

// Starts the program in one of two roles: the first copy builds the frame window and runs it,
// while a later start passes its command line to the running frame and ends. The text travels
// through a shared memory block: the sender writes it and sends a registered message, and the
// frame copies it out and posts it to itself before running it. Command lines, dropped files and
// the Compare dialog meet in OpenComparison, which runs the engine and opens a window for the
// result. View settings and compare options are read in the frame's constructor and written back
// when it closes.
const char *const kFrameClass = "ZEB Duoscope";
const char *const kBlockName = "Duo_FileMapping";

namespace {

std::string g_title = "Duoscope";
char g_settingsPath[260];
std::string g_helpName = "duo.hlp";
std::string g_helpPath;
owl::Printer *g_printer;
DuoWnd *g_frame;
HANDLE g_block;

// Senders of a hand-over wait for one another, so that the block holds one
// command line at a time.
const char *const kHandOverLock = "Duo_FileMapping_Lock";

}  // namespace

const char *AppTitle() { return g_title.c_str(); }
const char *SettingsPath() { return g_settingsPath; }
const char *HelpPath() { return g_helpPath.c_str(); }
owl::Printer *ThePrinter() { return g_printer; }
DuoWnd *TheFrame() { return g_frame; }
HANDLE HandOverBlock() { return g_block; }

// Joins the directory and the file name; buf must hold 260 bytes. "C:\WINDOWS" (10 characters)
// gets a backslash and then "duo.ini", 18 characters in all. On false, buf may be untouched or
// hold just the directory, so it must not be used.
bool MakeSettingsPath(char *buf, const char *windowsDir, const char *name) {
  // The count stops at 260, so a longer directory shows up as 260 and is refused before the copy.
  size_t n = strnlen(windowsDir, 260);
  if (n > 259) return false;
  memcpy(buf, windowsDir, n);
  buf[n] = 0;
  if (n == 0 || buf[n - 1] != '\\') {
    // A directory of 259 characters without a closing backslash leaves no room for one beside the
    // terminator.
    if (n + 1 >= 260) return false;
    buf[n++] = '\\';
    buf[n] = 0;
  }
  size_t m = strlen(name);
  // n + m leaves out the terminator, so the longest path accepted has 259 characters.
  if (n + m >= 260) return false;
  memcpy(buf + n, name, m + 1);
  return true;
}

// Answers a copy, so the text outlives the vString. A null text becomes an empty string, because
// std::string may not be built from null.
std::string LoadText(unsigned id, const char *fallback) {
  vString s(id, fallback);
  return s.Text() ? s.Text() : "";
}

// Answers a pointer into path itself, valid only as long as path is. "C:\a\b.txt" gives "b.txt", a
// path that ends in a backslash gives an empty name, and a name without separators comes back
// whole.
const char *BaseName(const char *path) {
  if (!path) return "";
  const char *b = path;
  for (const char *p = path; *p; ++p)
    if (*p == '\\' || *p == '/') b = p + 1;
  return b;
}

int ShowMessageText(UINT type, const char *text) {
  // The box has no owner window, so without a modal flag the program's own windows would go on
  // taking input behind it.
  if (!(type & (MB_SYSTEMMODAL | MB_TASKMODAL))) type |= MB_TASKMODAL;
  if (owl::Application *app = owl::Application::Current()) app->EnableCtl3d(true);
  int r = MessageBoxA(nullptr, text ? text : "", AppTitle(), type);
  if (owl::Application *app = owl::Application::Current()) app->EnableCtl3d(false);
  return r;
}

// Formats as printf does, into a static buffer that cuts the result at 511 characters. Text from
// outside, such as the engine's, goes to ShowMessageText instead, where a percent sign has no
// meaning.
int ShowMessageBox(UINT type, const char *format, ...) {
  static char buffer[512];
  va_list ap;
  va_start(ap, format);
  vsnprintf(buffer, sizeof buffer, format ? format : "", ap);
  va_end(ap);
  buffer[sizeof buffer - 1] = 0;
  return ShowMessageText(type, buffer);
}

// ---------------------------------------------------------------- application

ZEBApp::ZEBApp(const char *title) : owl::Application(title) {
  int points = 0;
  HFONT f = LoadDisplayFont(points);
  SetDisplayFont(f, points);
  LoadColours();
}

// The frame goes first, while the printer and the font it may still use exist. The main window
// pointer is then cleared so that nothing later reaches the deleted frame.
ZEBApp::~ZEBApp() {
  delete GetMainWindow();
  SetMainWindow(nullptr);
  delete g_printer;
  g_printer = nullptr;
  SetDisplayFont(nullptr, 0);
}

void ZEBApp::InitMainWindow() {
  EnableCtl3d(true);
  g_printer = new owl::Printer;
  // g_frame is set only after the constructor returns, so TheFrame() is null while the frame is
  // being built.
  g_frame = new DuoWnd(AppTitle());
  SetMainWindow(g_frame);
}

// Font and colours are saved each time closing is asked for, even when the base class then refuses
// to close.
bool ZEBApp::CanClose() {
  if (DisplayFont()) SaveDisplayFont(DisplayFont(), DisplayPointSize());
  SaveColours();
  return owl::Application::CanClose();
}

// The four plain statuses return from inside the switch. Only the questions with Yes and No reach
// the test at the end, where No posts the close.
void ZEBApp::Error(int status) {
  int answer = IDOK;
  switch (status) {
    case kDiffNoTempFile: ShowMessageText(MB_OK | MB_ICONEXCLAMATION, LoadText(IDS_OPENFAILED).c_str()); return;
    case kDiffReadFailed: ShowMessageText(MB_OK | MB_ICONEXCLAMATION, LoadText(IDS_READFAILED).c_str()); return;
    case kDiffBinary: ShowMessageText(MB_OK | MB_ICONEXCLAMATION, LoadText(IDS_BINARY).c_str()); return;
    case kDiffNoDifference: ShowMessageText(MB_OK | MB_ICONEXCLAMATION, LoadText(IDS_NODIFF).c_str()); return;
    case kDiffEngineTrouble: {
      // The engine's text is shown as it is, never used as a format.
      char err[120] = "";
      DiffError(err, sizeof err);
      err[sizeof err - 1] = 0;
      std::string text = err;
      // A text shorter than 99 characters gets the question on a line of its own; a longer one is
      // shown alone, though the box still has Yes and No.
      if (strlen(err) < 99) text += "\n" + LoadText(IDS_CONTINUE);
      answer = ShowMessageText(MB_YESNO | MB_ICONSTOP, text.c_str());
      break;
    }
    case owl::kStatusOutOfMemory:
      answer = ShowMessageText(MB_YESNO | MB_ICONSTOP, LoadText(IDS_NOMEMPROCEED).c_str());
      break;
    default:
      // Here the loaded text is itself the format and status its one argument, so the string-table
      // entry may hold one integer conversion at most.
      answer = ShowMessageBox(MB_YESNO | MB_ICONSTOP, LoadText(IDS_INVALIDWINDOW).c_str(), status);
  }
  // No ends the program through the frame's normal close, so that every
  // comparison window and the settings have their say.
  if (answer == IDNO && GetMainWindow() && GetMainWindow()->GetHandle()) GetMainWindow()->PostMessage(WM_CLOSE);
}

// ---------------------------------------------------------------- frame

DuoWnd::DuoWnd(const char *title) : owl::DecoratedMdiFrame(title, IDM_DUOSCOPE) {
  SetAccelerators(IDM_DUOSCOPE);
  // 0 shows file 1, 1 file 2, 2 the combined list and 3 both files side by side. A stored value
  // outside that range, such as 7, becomes 3.
  viewMode_ = ProfileInt(IDS_KEY_VIEW, IDS_KEY_VIEW, 3);
  if (viewMode_ < 0 || viewMode_ > 3) viewMode_ = 3;
  lineNumbers_ = ProfileInt(IDS_KEY_VIEW, IDS_KEY_LINENUMBERS, 1) != 0;
  commonLines_ = ProfileInt(IDS_KEY_VIEW, IDS_KEY_COMMONLINES, 1) != 0;
  // Any stored number but 0 counts as 1, so the engine's options and the values written back at
  // close stay 0 or 1.
  g_DiffInfo.IgnoreCase = ProfileInt(IDS_SEC_OPTIONS, IDS_KEY_IGNORECASE, 0) ? 1 : 0;
  g_DiffInfo.IgnoreBlanks = ProfileInt(IDS_SEC_OPTIONS, IDS_KEY_IGNOREBLANKS, 0) ? 1 : 0;
  g_DiffInfo.IgnoreWhiteSpace = ProfileInt(IDS_SEC_OPTIONS, IDS_KEY_IGNOREWHITESPACE, 0) ? 1 : 0;
  toolBar_ = BuildToolBar(this);
  if (toolBar_) Insert(toolBar_, kTop);
}

DuoWnd::~DuoWnd() {
  // This runs before the base class destructor, so a comparison window destroyed from there finds
  // TheFrame() null and leaves the half-destroyed frame alone.
  if (g_frame == this) g_frame = nullptr;
}

void DuoWnd::GetWindowClass(WNDCLASSA &wc) {
  owl::DecoratedMdiFrame::GetWindowClass(wc);
  wc.hIcon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_DUOSCOPE));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE);  // the value 12, as it is
}

void DuoWnd::SetupWindow() {
  DragAcceptFiles(GetHandle(), TRUE);
  SetIconResource(IDI_DUOSCOPE);
  // [General] FrameCoordinates: up to four numbers, each but the last
  // followed by ","; missing ones are -1, and 0 counts as missing.
  char text[40];
  ProfileString(IDS_SEC_GENERAL, IDS_KEY_FRAMECOORDINATES, text, sizeof text,
                LoadText(IDS_FRAMEDEFAULT, "-1,-1,-1,-1").c_str());
  long v[4] = {-1, -1, -1, -1};
  const char *p = text;
  // For "100,50" the first pass stores 100 and steps over the comma. The second stores 50 and
  // stops at the end of the text, so width and height keep -1.
  for (int i = 0; i < 4; ++i) {
    char *end;
    v[i] = strtol(p, &end, 10);
    if (*end != ',') break;
    p = end + 1;
  }
  int ws = GetSystemMetrics(SM_CXSCREEN), hs = GetSystemMetrics(SM_CYSCREEN);
  // Each number must lie above 0 and below the screen size to be used. With none usable on a 1920
  // by 1080 screen, the frame is 1536 by 864 at 192,108. Size comes before position because
  // centring needs it.
  int w = (v[2] > 0 && v[2] < ws) ? static_cast<int>(v[2]) : ws * 4 / 5;
  int h = (v[3] > 0 && v[3] < hs) ? static_cast<int>(v[3]) : hs * 4 / 5;
  int x = (v[0] > 0 && v[0] < ws) ? static_cast<int>(v[0]) : (ws - w) / 2;
  int y = (v[1] > 0 && v[1] < hs) ? static_cast<int>(v[1]) : (hs - h) / 2;
  owl::DecoratedMdiFrame::SetupWindow();
  SetWindowPos(GetHandle(), nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  const char *cmd = owl::Application::GetCmdLine();
  // The command line runs last, when the base class has set the window up and the frame has its
  // place.
  if (cmd && *cmd) ProcessCommandLine(cmd);
}

// Only a frame in its normal state is saved; a maximised or minimised one leaves the earlier entry
// as it was. A rectangle from 100,50 to 900,650 is written as "100,50,800,600", the order
// SetupWindow reads. The handle is needed, so this precedes the base class cleanup.
void DuoWnd::CleanupWindow() {
  WINDOWPLACEMENT wp = {};
  // GetWindowPlacement fails unless the structure's length is set first.
  wp.length = sizeof wp;
  if (GetWindowPlacement(GetHandle(), &wp) && wp.showCmd == SW_SHOWNORMAL) {
    char b[64];
    const RECT &r = wp.rcNormalPosition;
    snprintf(b, sizeof b, "%d,%d,%d,%d", static_cast<int>(r.left), static_cast<int>(r.top),
             static_cast<int>(r.right - r.left), static_cast<int>(r.bottom - r.top));
    ProfileWrite(IDS_SEC_GENERAL, IDS_KEY_FRAMECOORDINATES, b);
  }
  owl::DecoratedMdiFrame::CleanupWindow();
}

void DuoWnd::CloseWindow(int retVal) {
  DragAcceptFiles(GetHandle(), FALSE);
  ProfileWriteInt(IDS_KEY_VIEW, IDS_KEY_VIEW, viewMode_);
  ProfileWriteInt(IDS_KEY_VIEW, IDS_KEY_LINENUMBERS, lineNumbers_ ? 1 : 0);
  ProfileWriteInt(IDS_KEY_VIEW, IDS_KEY_COMMONLINES, commonLines_ ? 1 : 0);
  ProfileWriteInt(IDS_SEC_OPTIONS, IDS_KEY_IGNORECASE, g_DiffInfo.IgnoreCase);
  ProfileWriteInt(IDS_SEC_OPTIONS, IDS_KEY_IGNOREBLANKS, g_DiffInfo.IgnoreBlanks);
  ProfileWriteInt(IDS_SEC_OPTIONS, IDS_KEY_IGNOREWHITESPACE, g_DiffInfo.IgnoreWhiteSpace);
  // Tells WinHelp that this window needs it no more; it has to be sent while the window handle
  // still exists.
  WinHelpA(GetHandle(), HelpPath(), HELP_QUIT, 0);
  owl::DecoratedMdiFrame::CloseWindow(retVal);
}

// Comparison windows call this when they are activated or change their view, so the next
// comparison and the saved settings follow the last one used.
void DuoWnd::TakeSettings(int viewMode, bool lineNumbers, bool commonLines) {
  viewMode_ = viewMode;
  lineNumbers_ = lineNumbers;
  commonLines_ = commonLines;
}

// A child counts only while it has a window, so one whose window is already gone does not keep the
// -n option from ending the program.
int DuoWnd::ComparisonCount() {
  int n = 0;
  for (owl::Window *c : GetMdiClient()->Children())
    if (dynamic_cast<DiffChild *>(c) && c->GetHandle()) ++n;
  return n;
}

// The FileDiff constructor does the whole comparison, so its status is known before any window is
// made. The FileDiff belongs to this method until a DiffChild has been built on it, and to that
// window afterwards. status is written only once the comparison has run; when memory runs out
// before that it keeps the caller's value.
bool DuoWnd::OpenComparison(const char *file1, const char *file2, const char *title, const char *label1,
                            const char *label2, bool maximised, long deleteMode, int *status) {
  FileDiff *diff = nullptr;
  DiffChild *child = nullptr;
  // The engine takes the Compare dialog's options.
  g_DiffOptions.IgnoreBlanks = g_DiffInfo.IgnoreBlanks;
  g_DiffOptions.IgnoreCase = g_DiffInfo.IgnoreCase;
  g_DiffOptions.IgnoreWhiteSpace = g_DiffInfo.IgnoreWhiteSpace;
  try {
    diff = new FileDiff(file1, file2);
    if (status) *status = diff->Status();
    if (diff->Status() != kDiffReady) {
      // The status is copied out because the object that holds it is deleted before the error is
      // shown.
      int s = diff->Status();
      delete diff;
      GetApplication()->Error(s);
      return false;
    }
    child = new DiffChild(GetMdiClient(), diff, title, file1, file2, label1, label2, viewMode_, commonLines_);
  } catch (const std::bad_alloc &) {
    // child is still null when either constructor threw, so the comparison is still this method's
    // to delete; if FileDiff itself threw, diff is null and the delete does nothing.
    if (!child) delete diff;
    ShowMessageText(MB_OK | MB_ICONSTOP, LoadText(IDS_NOMEMORY).c_str());
    return false;
  }
  child->SetLineNumbers(lineNumbers_);
  child->SetDeleteMode(deleteMode);
  if (maximised) child->Attr.style |= WS_MAXIMIZE;
  if (!child->Create()) {
    int s = child->Status();
    delete child;
    GetApplication()->Error(s);
    return false;
  }
  lastChild_ = child;
  return true;
}

int DuoWnd::ProcessCommandLine(const char *text) {
  BringWindowToTop(GetHandle());
  std::string copy = text ? text : "";
  CommandLine c = ScanCommandLine(copy);
  if (c.error) {
    ShowMessageText(MB_OK | MB_ICONSTOP, LoadText(IDS_CMDLINE).c_str());
    return 0;
  }
  // An empty command line opens nothing and counts as success.
  if (copy.empty()) return 1;
  // Without two files to compare, the names given go into the history and the Compare dialog asks
  // for the rest. The command is posted, so during start-up the dialog waits until SetupWindow has
  // finished.
  if (c.compareDialog || !c.haveFile[1]) {
    if (c.haveFile[0]) SetHistoryFile(g_DiffInfo.file1, c.file[0].c_str());
    if (c.compareDialog && c.haveFile[1]) SetHistoryFile(g_DiffInfo.file2, c.file[1].c_str());
    PostMessage(WM_COMMAND, CM_COMPARE);
    return 1;
  }
  // A given title stands in for its file's base name: file 1 "C:\a\old.txt" and the second title
  // "new" give "old.txt : new". The labels below fall back to the file name as given, not to the
  // base name.
  std::string title = (c.haveTitle[0] ? c.title[0] : std::string(BaseName(c.file[0].c_str()))) + " : " +
                      (c.haveTitle[1] ? c.title[1] : std::string(BaseName(c.file[1].c_str())));
  std::string label1 = c.haveTitle[0] ? c.title[0] : c.file[0];
  std::string label2 = c.haveTitle[1] ? c.title[1] : c.file[1];
  int status = 0;
  if (!OpenComparison(c.file[0].c_str(), c.file[1].c_str(), title.c_str(), label1.c_str(), label2.c_str(), true,
                      c.deleteMode, &status)) {
    // -n: the program ends (through its normal close) when nothing is open.
    if (status != 0 && c.endOnFailure && ComparisonCount() == 0) PostMessage(WM_CLOSE);
    return 0;
  }
  return 1;
}

// Windows gives the same number for the same string in every process of the session, so sender and
// frame agree on the message without sharing a constant.
UINT DuoWnd::HandOverMessage() {
  static UINT msg = RegisterWindowMessageA("DUO_WAS_HERE");
  return msg;
}

LRESULT DuoWnd::EvHandOver(WPARAM, LPARAM) {
  // The text is taken out at once (at most 779 characters) and the block
  // emptied; the command line runs from a posted message, so the sender
  // goes on and a second hand-over can come.
  char *text = nullptr;
  if (g_block) {
    if (char *view = static_cast<char *>(MapViewOfFile(g_block, FILE_MAP_WRITE, 0, 0, kBlockSize))) {
      // The search for the terminator stops after 779 characters, so it stays inside the block
      // even if none is there.
      size_t n = strnlen(view, kBlockSize - 1);
      text = static_cast<char *>(malloc(n + 1));
      if (text) {
        memcpy(text, view, n);
        text[n] = 0;
      }
      // An empty first byte is the sign a waiting sender looks for before it writes the next text.
      view[0] = 0;
      UnmapViewOfFile(view);
    }
  }
  // The allocated text now belongs to EvHandedOver, which frees it. A first parameter of 0 reports
  // that no text could be taken.
  PostMessage(WM_APP, text ? 1 : 0, reinterpret_cast<LPARAM>(text));
  return 1;
}

LRESULT DuoWnd::EvHandedOver(WPARAM w, LPARAM l) {
  char *text = reinterpret_cast<char *>(l);
  if (!w || !text) {
    ShowMessageText(MB_OK | MB_ICONEXCLAMATION, LoadText(IDS_CANTMAPVIEW).c_str());
    return 0;
  }
  std::string copy = text;
  // Freed before the command line runs, since that may show boxes and open windows; from here on
  // the copy is used.
  free(text);
  ProcessCommandLine(copy.c_str());
  return 0;
}

// One dropped file becomes file 1 in the Compare dialog; of two or more, the first two are
// compared and the rest ignored. The names are read before DragFinish, which frees the drop
// handle.
LRESULT DuoWnd::EvDropFiles(WPARAM w, LPARAM) {
  HDROP drop = reinterpret_cast<HDROP>(w);
  UINT n = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  auto name = [&](UINT i) {
    // The length leaves out the terminator, so the buffer is one longer and the string is then cut
    // back to the characters received.
    UINT len = DragQueryFileA(drop, i, nullptr, 0);
    std::string s(len + 1, 0);
    UINT got = DragQueryFileA(drop, i, &s[0], len + 1);
    s.resize(got <= len ? got : len);
    return s;
  };
  if (n == 0) {
    DragFinish(drop);
  } else if (n == 1) {
    SetHistoryFile(g_DiffInfo.file1, name(0).c_str());
    DragFinish(drop);
    PostMessage(WM_COMMAND, CM_COMPARE);
  } else {
    std::string a = name(0), b = name(1);
    DragFinish(drop);
    std::string title = std::string(BaseName(a.c_str())) + " : " + BaseName(b.c_str());
    OpenComparison(a.c_str(), b.c_str(), title.c_str(), a.c_str(), b.c_str(), false, 0);
  }
  return 0;
}

void DuoWnd::CmCompare() {
  SelectFilesDlg dlg(this);
  if (dlg.Execute() != IDOK) return;
  std::string a = SelectedFile(g_DiffInfo.file1), b = SelectedFile(g_DiffInfo.file2);
  std::string title = std::string(BaseName(a.c_str())) + " : " + BaseName(b.c_str());
  OpenComparison(a.c_str(), b.c_str(), title.c_str(), a.c_str(), b.c_str(), false, 0);
}

void DuoWnd::CmPrintSetup() {
  if (g_printer) g_printer->Setup(this);
}

void DuoWnd::CmColours() {
  ColourDlg dlg(this);
  if (dlg.Execute() != IDOK) return;
  for (owl::Window *c : GetMdiClient()->Children())
    if (auto *d = dynamic_cast<DiffChild *>(c)) d->ColoursChanged();
  RedrawWindow(GetHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void DuoWnd::CmFont() {
  owl::ChooseFontDialog::Data data;
  data.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_FORCEFONTEXIST;
  FontToLogFont(DisplayFont(), data.LogFont);
  data.Color = 0;
  data.FontType = REGULAR_FONTTYPE;
  data.PointSize = DisplayPointSize();
  DuoChooseFontDialog dlg(this, data);
  if (dlg.Execute() != IDOK) return;
  HFONT font = CreateFontIndirectA(&data.LogFont);
  if (!font) return;
  // The new font is set before the windows are told, because a comparison window lays itself out
  // on WM_SETFONT and measures with DisplayFont().
  SetDisplayFont(font, data.PointSize);
  for (owl::Window *c : GetMdiClient()->Children())
    if (c->GetHandle()) c->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

void DuoWnd::CmComments() {
  CommentDlg dlg(this);
  dlg.Execute();
}

void DuoWnd::CmHelpContents() { WinHelpA(GetHandle(), HelpPath(), HELP_CONTENTS, 0); }
void DuoWnd::CmHelpSearch() { WinHelpA(GetHandle(), HelpPath(), HELP_PARTIALKEY, reinterpret_cast<ULONG_PTR>("")); }
void DuoWnd::CmHelpUsing() { WinHelpA(GetHandle(), "winhelp.hlp", HELP_HELPONHELP, 0); }
void DuoWnd::CmHelpSupport() { WinHelpA(GetHandle(), HelpPath(), HELP_CONTEXT, 70); }

void DuoWnd::CmAbout() {
  AboutDlg dlg(this);
  dlg.Execute();
}

// The frame's own version keeps these commands grey, while the marks show what the next comparison
// would start with. The mark for differences only is the reverse of commonLines_.
void DuoWnd::CeView(owl::CommandEnabler &ce) {
  ce.Enable(false);
  bool check = false;
  switch (ce.Id()) {
    case CM_VIEWFILE1: check = viewMode_ == 0; break;
    case CM_VIEWFILE2: check = viewMode_ == 1; break;
    case CM_VIEWCOMBINED: check = viewMode_ == 2; break;
    case CM_VIEWBOTH: check = viewMode_ == 3; break;
    case CM_LINENUMBERS: check = lineNumbers_; break;
    case CM_DIFFSONLY: check = !commonLines_; break;
  }
  ce.SetCheck(check ? owl::CommandEnabler::kChecked : owl::CommandEnabler::kUnchecked);
}

// ---------------------------------------------------------------- hand-over

void HandOverCommandLine(HWND frame, const char *commandLine) {
  if (IsIconic(frame)) ShowWindow(frame, SW_RESTORE);
  SetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  HANDLE block = OpenFileMappingA(FILE_MAP_WRITE, FALSE, kBlockName);
  if (!block) {
    ShowMessageText(MB_OK | MB_ICONEXCLAMATION, LoadText(IDS_CANTOPENMAPPING).c_str());
    return;
  }
  char *view = static_cast<char *>(MapViewOfFile(block, FILE_MAP_WRITE, 0, 0, kBlockSize));
  if (!view) {
    ShowMessageText(MB_OK | MB_ICONEXCLAMATION, LoadText(IDS_CANTMAPVIEW).c_str());
    CloseHandle(block);
    return;
  }
  // Relative names are this instance's: made absolute for the other one.
  char dir[MAX_PATH];
  // When the buffer is too small the call answers the size needed, so a result of sizeof dir or
  // more counts as failure and no directory is passed on.
  DWORD n = GetCurrentDirectoryA(sizeof dir, dir);
  std::string text = AbsoluteOperands(commandLine ? commandLine : "", n && n < sizeof dir ? dir : "");
  HANDLE lock = CreateMutexA(nullptr, FALSE, kHandOverLock);
  // The wait ends after 15 seconds, so a sender that hangs cannot hold this one up for good.
  if (lock) WaitForSingleObject(lock, 15000);
  // The block is empty again once the running copy has taken a text.
  for (int i = 0; i < 300 && view[0]; ++i) Sleep(10);
  // Room is kept for the terminator: of a text of 1000 characters the first 779 are passed on and
  // the last 221 dropped.
  size_t len = text.size() > kBlockSize - 1 ? kBlockSize - 1 : text.size();
  memcpy(view, text.data(), len);
  view[len] = 0;
  UnmapViewOfFile(view);
  DWORD_PTR result = 0;
  // Sent rather than posted, so that EvHandOver has normally emptied the block before the lock is
  // released to the next sender. A hung frame ends the wait early.
  SendMessageTimeoutA(frame, DuoWnd::HandOverMessage(), 0, 0, SMTO_ABORTIFHUNG, 15000, &result);
  if (lock) {
    ReleaseMutex(lock);
    CloseHandle(lock);
  }
  CloseHandle(block);
}

// ---------------------------------------------------------------- entry

int OwlMain(int, char *[]) {
  ZEBApp *app = nullptr;
  int result = -1;
  try {
    g_helpName = LoadText(IDS_HELPFILE, "duo.hlp");
    char windows[MAX_PATH] = "";
    UINT n = GetWindowsDirectoryA(windows, 260);
    // The settings path is in place before the application object is built; without one the
    // program ends here with -1.
    if (n == 0 || n > 259 || !MakeSettingsPath(g_settingsPath, windows, LoadText(IDS_INIFILE, "duo.ini").c_str()))
      return -1;
    g_title = LoadText(IDS_TITLE, "Duoscope");
    app = new ZEBApp(AppTitle());
    HWND found = FindWindowA(kFrameClass, nullptr);
    DuoWnd::HandOverMessage();
    if (found) {
      HandOverCommandLine(found, owl::Application::GetCmdLine());
    } else {
      // The block is backed by the paging file, not by a file on disk. If it cannot be made the
      // program still runs, and EvHandOver copes with the missing handle.
      g_block = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kBlockSize, kBlockName);
      if (!g_block) {
        ShowMessageText(MB_OK | MB_ICONEXCLAMATION, LoadText(IDS_CANTCREATEMAPPING).c_str());
      } else if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(g_block);
        g_block = nullptr;
      }
      LoadComments();
      char self[MAX_PATH];
      DWORD len = GetModuleFileNameA(nullptr, self, sizeof self);
      // A length equal to the buffer size means the name was cut, so it is dropped and the help
      // file is named without a directory. Normally "C:\Duo\duo32.exe" gives "C:\Duo\duo.hlp".
      std::string path(self, len < sizeof self ? len : 0);
      size_t slash = path.find_last_of('\\');
      g_helpPath = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + g_helpName;
      app->Run();
    }
  } catch (const std::bad_alloc &) {
    ShowMessageText(MB_OK | MB_ICONSTOP, LoadText(IDS_NOMEMORY).c_str());
  }
  if (g_block) {
    CloseHandle(g_block);
    g_block = nullptr;
  }
  // The status has to be read before the application object, and the frame with it, is deleted. It
  // stays -1 when the object was never built.
  result = app ? app->Status() : -1;
  delete app;
  return result;
}
