// duo32's application and its MDI frame.
#pragma once

#include <string>

#include "duo.h"

class ZEBTipControlBar;

class ZEBApp : public owl::Application {
 public:
  explicit ZEBApp(const char *title);
  ~ZEBApp() override;
  void InitMainWindow() override;
  bool CanClose() override;
  // A comparison's or a window's status, in a box; No ends the program.
  void Error(int status) override;
};

class DuoWnd : public owl::DecoratedMdiFrame {
 public:
  explicit DuoWnd(const char *title);
  ~DuoWnd() override;
  const char *GetClassName() override { return kFrameClass; }
  void GetWindowClass(WNDCLASSA &wc) override;
  void SetupWindow() override;
  void CleanupWindow() override;
  void CloseWindow(int retVal = 0) override;

  int ViewMode() const { return viewMode_; }
  bool LineNumbers() const { return lineNumbers_; }
  bool CommonLines() const { return commonLines_; }
  void TakeSettings(int viewMode, bool lineNumbers, bool commonLines);
  DiffChild *LastChild() const { return lastChild_; }
  void SetLastChild(DiffChild *c) { lastChild_ = c; }
  ZEBTipControlBar *ToolBar() const { return toolBar_; }
  // Opens a comparison window; false when the comparison fails (its status
  // went to ZEBApp::Error) or a window cannot be made.
  bool OpenComparison(const char *file1, const char *file2, const char *title, const char *label1,
                      const char *label2, bool maximised, long deleteMode, int *status = nullptr);
  // Runs a command line (the program's own or one handed over); 1 when it
  // ran without error.
  int ProcessCommandLine(const char *text);
  int ComparisonCount();

  OWL_MAP(DuoWnd, owl::DecoratedMdiFrame)
    OWL_MESSAGE_REG(HandOverMessage(), EvHandOver)
    OWL_MESSAGE(WM_APP, EvHandedOver)
    OWL_MESSAGE(WM_DROPFILES, EvDropFiles)
    OWL_COMMAND(CM_COMPARE, CmCompare)
    OWL_COMMAND(CM_PRINTSETUP, CmPrintSetup)
    OWL_COMMAND(CM_COLOURS, CmColours)
    OWL_COMMAND(CM_FONT, CmFont)
    OWL_COMMAND(CM_COMMENTS, CmComments)
    OWL_COMMAND(CM_HELPCONTENTS, CmHelpContents)
    OWL_COMMAND(CM_HELPSEARCH, CmHelpSearch)
    OWL_COMMAND(CM_HELPUSING, CmHelpUsing)
    OWL_COMMAND(CM_HELPSUPPORT, CmHelpSupport)
    OWL_COMMAND(CM_ABOUT, CmAbout)
    OWL_COMMAND_ENABLE(CM_VIEWFILE1, CeView)
    OWL_COMMAND_ENABLE(CM_VIEWFILE2, CeView)
    OWL_COMMAND_ENABLE(CM_VIEWBOTH, CeView)
    OWL_COMMAND_ENABLE(CM_VIEWCOMBINED, CeView)
    OWL_COMMAND_ENABLE(CM_LINENUMBERS, CeView)
    OWL_COMMAND_ENABLE(CM_DIFFSONLY, CeView)
  OWL_END_MAP()

  static UINT HandOverMessage();

 private:
  LRESULT EvHandOver(WPARAM, LPARAM);
  LRESULT EvHandedOver(WPARAM, LPARAM);
  LRESULT EvDropFiles(WPARAM, LPARAM);
  void CmCompare();
  void CmPrintSetup();
  void CmColours();
  void CmFont();
  void CmComments();
  void CmHelpContents();
  void CmHelpSearch();
  void CmHelpUsing();
  void CmHelpSupport();
  void CmAbout();
  void CeView(owl::CommandEnabler &ce);

  int viewMode_;
  bool lineNumbers_;
  bool commonLines_;
  DiffChild *lastChild_ = nullptr;
  ZEBTipControlBar *toolBar_ = nullptr;
};

// The hand-over block's name, size and the message's name.
extern const char *const kBlockName;
constexpr int kBlockSize = 780;
// The first instance's block (none when it could not be made).
HANDLE HandOverBlock();
// A second start: the running frame comes to the front and gets the
// command line; answers when it has been taken.
void HandOverCommandLine(HWND frame, const char *commandLine);
