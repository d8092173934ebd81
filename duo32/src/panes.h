// The difference panes: the rows of one view of a comparison (file 1, file 2
// or combined), with fillers that line the two file panes up and an anchor
// row per hunk; and the owner-drawn list box that shows them.
#pragma once

#include <cstdint>
#include <vector>

#include "dllist.h"
#include "duo.h"

enum PaneKind { kPaneFile1 = 0, kPaneFile2 = 1, kPaneCombined = 2 };

enum RowKind : uint8_t {
  kRowNormal = 0,
  kRowChanged = 1,
  kRowAdded = 2,
  kRowDeleted = 3,
  kRowFile1 = 4,
  kRowFile2 = 5,
  kRowFiller = 6,
  kRowMarker = 7,  // merge list: a hunk's marker
};

// One row of a pane (or of the merge list). A filler has no line; its hunk
// is the hunk it stands in.
struct ViewLine {
  DiffLine *line;
  uint8_t kind;
  uint8_t selected;
  int32_t hunk;
};

// The rows of one view of a FileDiff.
class ViewModel {
 public:
  ViewModel();
  ~ViewModel();
  ViewModel(const ViewModel &) = delete;
  ViewModel &operator=(const ViewModel &) = delete;

  // Builds the rows; stops where a row cannot be allocated.
  void Build(FileDiff &diff, int paneKind, bool showCommon);
  int Count() const { return static_cast<int>(rows_.size()); }
  ViewLine *Row(int i) { return i >= 0 && i < Count() ? &rows_[static_cast<size_t>(i)] : nullptr; }
  const ViewLine *Row(int i) const { return i >= 0 && i < Count() ? &rows_[static_cast<size_t>(i)] : nullptr; }
  // The row of hunk k, -1 when it has none.
  int Anchor(int k) const {
    return k >= 0 && k < static_cast<int>(anchors_.size()) ? anchors_[static_cast<size_t>(k)] : -1;
  }
  int AnchorCount() const { return static_cast<int>(anchors_.size()); }
  // The longest text of a row made from a line, in characters.
  int Longest() const { return longest_; }
  // The hunk a row stands for (the filler's, the line's; -1 for a common line).
  static int HunkOf(const ViewLine *v) { return v->line ? v->line->hunk : v->hunk; }

 private:
  bool Append(DiffLine *line, uint8_t kind, int32_t hunk);
  // The rows by index, held in the vector itself: a pane's rows are made
  // once, so one block serves where a record and a list node a row would
  // cost two allocations each.
  std::vector<ViewLine> rows_;
  std::vector<int32_t> anchors_;
  int longest_ = 0;
};

// A row's text as a pane draws it: "%.5ld:" and the text with line numbers
// on, else the text alone; nothing for a filler. "     " for an edited line
// and nothing for a marker's number, as the merge list draws them.
std::string RowText(const ViewLine *v, bool lineNumbers);

// Draws a row in a rectangle: the kind's (or, selected, the highlight's)
// colours, the display font, one line, vertically centred, tabs expanded.
void DrawRow(HDC dc, const RECT &r, const ViewLine *v, bool lineNumbers, bool selected);

// The registered message by which panes announce the hunk in view.
UINT ShowBlockMessage();

class DiffList : public owl::ListBox {
 public:
  DiffList(owl::Window *parent, int id, FileDiff *diff, bool showCommon, int paneKind);
  ~DiffList() override;
  void SetupWindow() override;

  void SetLineNumbers(bool on);
  void SetMergeMode(bool on) { mergeMode_ = on; }
  bool ShowsCommon() const { return showCommon_; }
  int PaneKind() const { return kind_; }
  const ViewModel &Model() const { return model_; }
  // Measures the display font, sets the extent and item height.
  void Refresh(bool repaint);
  int ItemHeight() const { return itemHeight_; }
  int RowCount() const { return model_.Count(); }
  int VisibleRows() const;
  void ShowHunk(int k);
  // (side, hunk, answer): answer 0 outside merge mode, without a selection
  // or on a common line; 1 on a hunk line; 2 on a filler (side -1).
  int HunkAtSelection(int &side, int &hunk) const;
  void CopySelection();
  // Whether a mouse click is changing the selection now.
  bool Clicking() const { return clicking_; }

  OWL_MAP(DiffList, owl::ListBox)
    OWL_MESSAGE(WM_LBUTTONDOWN, EvLButtonDown)
    OWL_MESSAGE(WM_LBUTTONDBLCLK, EvLButtonDown)
    OWL_MESSAGE(WM_LBUTTONUP, EvLButtonUp)
    OWL_MESSAGE(WM_MEASUREITEM, EvMeasureItem)
    OWL_MESSAGE(WM_DRAWITEM, EvDrawItem)
    OWL_MESSAGE(WM_VSCROLL, EvVScroll)
    OWL_MESSAGE(WM_KILLFOCUS, EvKillFocus)
    OWL_MESSAGE(WM_SETFONT, EvSetFont)
    OWL_COMMAND(CM_EDITCOPY, CopySelection)
  OWL_END_MAP()

 protected:
  LRESULT EvMeasureItem(WPARAM, LPARAM);
  LRESULT EvDrawItem(WPARAM, LPARAM);
  LRESULT EvVScroll(WPARAM, LPARAM);
  LRESULT EvKillFocus(WPARAM, LPARAM);
  LRESULT EvSetFont(WPARAM, LPARAM);
  LRESULT EvLButtonDown(WPARAM, LPARAM);
  LRESULT EvLButtonUp(WPARAM, LPARAM);
  void Measure();

  FileDiff *diff_;
  int kind_;
  bool showCommon_;
  bool lineNumbers_ = true;
  bool mergeMode_ = false;
  ViewModel model_;
  TEXTMETRICA tm_ = {};
  int itemHeight_ = 16;
  int lastHunk_ = -1;
  bool navigating_ = false;
  bool clicking_ = false;
  int marked_ = -1;
};
