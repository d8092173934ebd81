// vxsched's application, main frame, message boxes and program-wide values.
#pragma once

#include <string>
#include <vector>

#include "owl/owl.h"
#include "resource.h"
#include "runlist.h"
#include "settings.h"

namespace vxsched {

// "ZEB Quire Scheduler": the application's name, the frame's caption and
// every message box's caption.
extern const char *const kAppTitle;
extern const char *const kFrameClass;
extern const char *const kHandOverName;
// Control ids of the frame's bars (the list is 1, a tip -1).
constexpr int kStatusBarId = 2, kToolBarId = 3;

// A string of the string table (at most 254 characters; empty when absent).
std::string LoadText(int id);

// Every message box of the program goes through Box: a test may answer
// them instead (the hook gets the owner, text and type, and answers the
// button).
using BoxHook = int (*)(HWND owner, const char *text, UINT type);
void SetBoxHook(BoxHook hook);
// A box captioned with the title, task-modal; no owner: MessageBoxExA.
int Box(HWND owner, const char *text, UINT type);
// The string numbered id, and when given a carriage return and appended; a
// beep of the type first when beep is set.
int ShowMessage(HWND owner, int id, const char *appended, UINT type, bool beep);

// The tool-bar and window settings of [Startup].
struct SettingsRecord {
  int BarButton = 17;
  int BarLocation = 1;
  int X = CW_USEDEFAULT, Y = CW_USEDEFAULT, W = 0, H = 0;
};

// The minimised frame's clock: icon face at (0, 0), the hour and minute
// hands of now in black and, when next is today, the event hand of next in
// red.
void DrawClock(HDC dc, TTime now, TTime next, bool nextToday, HICON face, POINT centre, int radius,
               HPEN black, HPEN red);

class MyStatus;
class MainFrame;

class wcApp : public owl::Application {
 public:
  wcApp();
  ~wcApp() override;

  void InitMainWindow() override;
  bool CanClose() override;
  int Run() override;

  void LoadSettings();
  void SaveSettings();
  // The status pane, the minimised caption and clock (after checks and
  // commands).
  void UpdateDisplay();
  void SetPausedState(bool on);
  bool Paused() const { return paused_ != 0; }
  void BuildToolbar();
  void PlaceToolbar();
  void ParseCommandLine(const char *text);

  RunList *List() const { return list_; }
  MainFrame *Frame() const { return frame_; }
  MyStatus *Status() const { return status_; }
  IniFile &Ini() { return *ini_; }
  SettingsRecord &Settings() { return settings_; }
  UINT HandOverMessage() const { return handOver_; }
  const char *SettingsPath() const { return settingsPath_; }
  const char *HelpPath() const { return helpPath_; }
  // WinHelpA on the help file, owned by owner. A missing file is said in a
  // box of our own ("File was not found." and the path) instead: Wine's
  // help viewer would ask about it while WinHelpA holds this thread, and
  // the schedule would not be checked until someone answered. False when
  // the file is missing.
  bool Help(HWND owner, UINT command, ULONG_PTR data);

  OWL_MAP(wcApp, owl::Application)
    OWL_COMMAND(CM_ADDITEM, CmAddItem)
    OWL_COMMAND(CM_DELETEITEM, CmDeleteItem)
    OWL_COMMAND(CM_PROPERTIES, CmProperties)
    OWL_COMMAND(CM_SCHEDULE, CmSchedule)
    OWL_COMMAND(CM_RUN, CmRun)
    OWL_COMMAND(CM_PAUSE, CmPause)
    OWL_COMMAND(CM_TOOLBAR, CmToolbar)
    OWL_COMMAND(CM_HELPCONTENTS, CmHelpContents)
    OWL_COMMAND(CM_HELPSEARCH, CmHelpSearch)
    OWL_COMMAND(CM_ABOUT, CmAbout)
    OWL_COMMAND_ENABLE(CM_DELETEITEM, CeSelected)
    OWL_COMMAND_ENABLE(CM_PROPERTIES, CeSelected)
    OWL_COMMAND_ENABLE(CM_SCHEDULE, CeSelected)
    OWL_COMMAND_ENABLE(CM_RUN, CeSelected)
    OWL_COMMAND_ENABLE(CM_PAUSE, CePause)
    OWL_MESSAGE(WM_TIMER, EvTimer)
    OWL_MESSAGE(WM_DROPFILES, EvDropFiles)
  OWL_END_MAP()

 private:
  void CmAddItem();
  void CmDeleteItem();
  void CmProperties();
  void CmSchedule();
  void CmRun();
  void CmPause();
  void CmToolbar();
  void CmHelpContents();
  void CmHelpSearch();
  void CmAbout();
  void CeSelected(owl::CommandEnabler &ce);
  void CePause(owl::CommandEnabler &ce);
  LRESULT EvTimer(WPARAM, LPARAM);
  LRESULT EvDropFiles(WPARAM, LPARAM);
  // The selected index, or -1 after "No item selected".
  int Selected();
  void AfterEdit(int index);

  IniFile *ini_ = nullptr;
  SettingsRecord settings_;
  char settingsPath_[260] = "";
  char helpPath_[260] = "";
  int paused_ = 0;
  UINT handOver_ = 0;
  RunList *list_ = nullptr;
  MainFrame *frame_ = nullptr;
  MyStatus *status_ = nullptr;
  owl::ControlBar *toolbar_ = nullptr;
};

wcApp *TheApp();

class MainFrame : public owl::DecoratedFrame {
 public:
  MainFrame(const char *title, owl::Window *client);
  ~MainFrame() override;
  const char *GetClassName() override { return kFrameClass; }
  void GetWindowClass(WNDCLASSA &wc) override;
  void SetupWindow() override;

  // Told by the display update.
  void SetNextEvent(TTime t, bool today);
  void SetPaused(bool on);
  void DrawClock(HDC dc, TTime now);
  // Redraws the minimised frame (frame, erase, invalidate).
  void RedrawIcon();
  // A command line handed over by a second start, parsed from the loop.
  void QueueCommandLine(std::string text);
  void RunQueuedCommandLines();

  OWL_MAP(MainFrame, owl::DecoratedFrame)
    OWL_NOTIFY(RunList::kId, LBN_DBLCLK, EvListDoubleClick)
    OWL_NOTIFY(RunList::kId, LBN_SELCHANGE, EvListSelChange)
    OWL_MESSAGE(WM_SIZE, EvSize)
    OWL_MESSAGE(WM_PAINT, EvPaint)
    OWL_MESSAGE(WM_SYSCOMMAND, EvSysCommand)
    OWL_MESSAGE(WM_COPYDATA, EvCopyData)
    OWL_MESSAGE_REG(TheApp()->HandOverMessage(), EvHandOver)
    OWL_MESSAGE(WM_APP, EvParseQueued)
  OWL_END_MAP()

 private:
  void EvListDoubleClick();
  void EvListSelChange();
  LRESULT EvSize(WPARAM, LPARAM);
  LRESULT EvPaint(WPARAM, LPARAM);
  LRESULT EvSysCommand(WPARAM, LPARAM);
  LRESULT EvCopyData(WPARAM, LPARAM);
  LRESULT EvHandOver(WPARAM, LPARAM);
  LRESULT EvParseQueued(WPARAM, LPARAM);

  TTime next_{kNoEvent};
  bool nextToday_ = false;
  bool paused_ = false;
  HPEN black_ = nullptr, red_ = nullptr;
  HICON pausedIcon_ = nullptr, clockIcon_ = nullptr;
  POINT centre_ = {16, 16};
  int radius_ = 12;
  int busy_ = 0;
  std::vector<std::string> queued_;
  bool firstLine_ = true;
};

}  // namespace vxsched
