// The comparison window: one comparison in an MDI child, with its summary,
// arrow buttons, panes, labels, scroll bars, status line and, in merge mode,
// the split bar and the merge list.
#pragma once

#include <string>

#include "controls.h"
#include "merge.h"
#include "panes.h"

// Where LayoutPanes puts the controls (client coordinates; an empty
// rectangle for a control that is hidden).
struct PaneLayout {
  RECT summary, previous, next, label1, label2, pane1, pane2, combined, vbar, hbar, split, merge, status;
};

// W the client width, H the height above the status line, cy/cx the
// thumb sizes, L the label height, view 0-3, splitPos the split bar's
// stored position (-1: unset).
PaneLayout ComputeLayout(int W, int H, int cy, int cx, int L, int view, bool merge, int splitPos);
// The vertical bar's position for a leading pane of n rows, v visible, top t.
int ScrollPercent(int n, int v, int t);
// The top row of the vertical thumb's position pos (0-100).
int ThumbRow(int pos, int n, int v);

class DiffChild : public owl::MdiChild {
 public:
  DiffChild(owl::MdiClient *client, FileDiff *diff, const char *title, const char *file1, const char *file2,
            const char *label1, const char *label2, int viewMode, bool commonLines);
  ~DiffChild() override;
  const char *GetClassName() override { return "ZEB_DIFFKID"; }
  void GetWindowClass(WNDCLASSA &wc) override;
  void SetupWindow() override;
  void CleanupWindow() override;
  bool CanClose() override;

  void SetLineNumbers(bool on) { lineNumbers_ = on; }
  void SetDeleteMode(long mode) { deleteMode_ = mode >= 0 && mode < 4 ? static_cast<int>(mode) : 0; }
  int ViewMode() const { return viewMode_; }
  bool LineNumbers() const { return lineNumbers_; }
  bool CommonLines() const { return commonLines_; }
  bool MergeMode() const { return merge_ != nullptr; }
  // After the Colors dialog: the panes' background, a repaint.
  void ColoursChanged();
  void UpdateMergeMenu(bool on);
  // The Save and Print commands (save.cpp).
  void CmSave();
  void CmPrint();
  void CmPrintSummary();
  const std::string &Label1() const { return label1_; }
  const std::string &Label2() const { return label2_; }
  DiffList *Pane(int id) const;
  owl::ComboBox *Summary() const { return summary_; }
  MergeList *Merge() const { return merge_; }
  FileDiff *Diff() const { return diff_; }

  // The two brushes of the labels, shared by every comparison window.
  static void MakeLabelBrushes();

  OWL_MAP(DiffChild, owl::MdiChild)
    OWL_MESSAGE_REG(ShowBlockMessage(), EvShowBlock)
    OWL_MESSAGE(WM_MEASUREITEM, EvMeasureItem)
    OWL_MESSAGE(WM_SIZE, EvSize)
    OWL_MESSAGE(WM_MDIACTIVATE, EvMdiActivate)
    OWL_MESSAGE(WM_SETFONT, EvSetFont)
    OWL_MESSAGE(WM_HSCROLL, EvHScroll)
    OWL_MESSAGE(WM_VSCROLL, EvVScroll)
    OWL_MESSAGE(WM_GETMINMAXINFO, EvGetMinMaxInfo)
    OWL_MESSAGE(WM_CTLCOLORSTATIC, EvCtlColorStatic)
    OWL_NOTIFY(IDC_PANE1, LBN_SELCHANGE, SelChange1)
    OWL_NOTIFY(IDC_PANE2, LBN_SELCHANGE, SelChange2)
    OWL_NOTIFY(IDC_COMBINED, LBN_SELCHANGE, SelChangeCombined)
    OWL_NOTIFY(IDC_MERGELIST, LBN_DBLCLK, MergeDoubleClick)
    OWL_NOTIFY_ALL(IDC_SUMMARY, SummaryNotify)
    OWL_NOTIFY(IDC_PREVIOUS, BN_CLICKED, CmPrevious)
    OWL_NOTIFY(IDC_NEXT, BN_CLICKED, CmNext)
    OWL_COMMAND(CM_VIEWFILE1, CmViewFile1)
    OWL_COMMAND(CM_VIEWFILE2, CmViewFile2)
    OWL_COMMAND(CM_VIEWBOTH, CmViewBoth)
    OWL_COMMAND(CM_VIEWCOMBINED, CmViewCombined)
    OWL_COMMAND(CM_LINENUMBERS, CmLineNumbers)
    OWL_COMMAND(CM_DIFFSONLY, CmDiffsOnly)
    OWL_COMMAND(CM_MERGE, ToggleMerge)
    OWL_COMMAND(CM_SAVE, CmSave)
    OWL_COMMAND(CM_PRINT, CmPrint)
    OWL_COMMAND(CM_PRINTSUMMARY, CmPrintSummary)
    OWL_COMMAND(CM_ALLFILE1, CmAllFile1)
    OWL_COMMAND(CM_ALLFILE2, CmAllFile2)
    OWL_COMMAND(CM_SELECTFILE1, CmSelectFile1)
    OWL_COMMAND(CM_SELECTFILE2, CmSelectFile2)
    OWL_COMMAND(CM_SELECTBOTH, CmSelectBoth)
    OWL_COMMAND(CM_REMOVEBLOCKS, CmRemoveBlocks)
    OWL_COMMAND_ENABLE(CM_VIEWFILE1, CeCommand)
    OWL_COMMAND_ENABLE(CM_VIEWFILE2, CeCommand)
    OWL_COMMAND_ENABLE(CM_VIEWBOTH, CeCommand)
    OWL_COMMAND_ENABLE(CM_VIEWCOMBINED, CeCommand)
    OWL_COMMAND_ENABLE(CM_LINENUMBERS, CeCommand)
    OWL_COMMAND_ENABLE(CM_DIFFSONLY, CeCommand)
    OWL_COMMAND_ENABLE(CM_MERGE, CeCommand)
    OWL_COMMAND_ENABLE(CM_SAVE, CeCommand)
    OWL_COMMAND_ENABLE(CM_PRINT, CeCommand)
    OWL_COMMAND_ENABLE(CM_PRINTSUMMARY, CeCommand)
    OWL_COMMAND_ENABLE(CM_SELECTFILE1, CeCommand)
    OWL_COMMAND_ENABLE(CM_SELECTFILE2, CeCommand)
    OWL_COMMAND_ENABLE(CM_SELECTBOTH, CeCommand)
    OWL_COMMAND_ENABLE(CM_REMOVEBLOCKS, CeCommand)
    OWL_COMMAND_ENABLE(CM_EDITCOPY, CeCommand)
  OWL_END_MAP()

  // For tests and the merge: the current hunk and the hunk selection.
  int CurrentHunk() const { return current_; }
  void SelectHunk();
  void LayoutPanes();

 protected:
  LRESULT EvShowBlock(WPARAM, LPARAM);
  LRESULT EvMeasureItem(WPARAM, LPARAM);
  LRESULT EvSize(WPARAM, LPARAM);
  LRESULT EvMdiActivate(WPARAM, LPARAM);
  LRESULT EvSetFont(WPARAM, LPARAM);
  LRESULT EvHScroll(WPARAM, LPARAM);
  LRESULT EvVScroll(WPARAM, LPARAM);
  LRESULT EvGetMinMaxInfo(WPARAM, LPARAM);
  LRESULT EvCtlColorStatic(WPARAM, LPARAM);
  void SelChange1() { PaneSelChange(IDC_PANE1); }
  void SelChange2() { PaneSelChange(IDC_PANE2); }
  void SelChangeCombined() { PaneSelChange(IDC_COMBINED); }
  void PaneSelChange(int id);
  void MergeDoubleClick();
  void SummaryNotify(UINT code);
  void CmPrevious();
  void CmNext();
  void SetView(int mode);
  void CmViewFile1() { SetView(0); }
  void CmViewFile2() { SetView(1); }
  void CmViewBoth() { SetView(3); }
  void CmViewCombined() { SetView(2); }
  void CmLineNumbers();
  void CmDiffsOnly();
  void ToggleMerge();
  void TakeSideForAll(int side);
  void CmAllFile1() { TakeSideForAll(0); }
  void CmAllFile2() { TakeSideForAll(1); }
  void CmSelectFile1();
  void CmSelectFile2();
  void CmSelectBoth();
  void CmRemoveBlocks();
  void CeCommand(owl::CommandEnabler &ce);
  void ViewChanged();
  void MakePanes();
  void ShowInPanes(int hunk);
  int LeadingPaneId() const;
  void SendVScroll(WPARAM w);

  FileDiff *diff_;
  std::string file1_, file2_;    // full paths, for the delete-on-close mode
  std::string label1_, label2_;
  int viewMode_;
  bool lineNumbers_ = true;
  bool commonLines_;
  int current_ = -1;
  int deleteMode_ = 0;
  int baseX_, baseY_;  // dialog base units
  HBRUSH grey_;
  SystemButton *previous_, *next_;
  DiffList *pane1_ = nullptr, *pane2_ = nullptr, *combined_ = nullptr;
  owl::Static *labels_[2];
  owl::ComboBox *summary_;
  owl::ScrollBar *vbar_, *hbar_;
  StatusBar *status_;
  SplitBar *split_ = nullptr;
  MergeList *merge_ = nullptr;
};
