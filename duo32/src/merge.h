// The merge: the rows of the file being built from the two compared files
// (the common lines, a marker in place of each hunk, and under each marker
// the lines the user took for that hunk), and the list box that shows them.
#pragma once

#include <string>
#include <vector>

#include "dllist.h"
#include "panes.h"

// A row of the merge. Kinds: 0 common, 1 edited, 4 file-1 line, 5 file-2
// line, 7 marker; hunk is the marker's hunk (-1 for the other rows); a
// marker owns its line record.
struct MergeLine : ViewLine {
  int32_t ownsLine;
};

enum : uint8_t { kMergeCommon = 0, kMergeEdited = 1, kMergeFile1 = 4, kMergeFile2 = 5, kMergeMarker = 7 };

class MergeModel {
 public:
  // Told of every change of the rows, so that a list box can mirror them.
  struct Observer {
    virtual ~Observer() = default;
    virtual void RowsRemoved(int at, int n) = 0;
    virtual void RowsInserted(int at, int n) = 0;
  };

  // names: the comparison window's title, split at its first ":" for the
  // markers' descriptions.
  MergeModel(FileDiff &diff, const char *title);
  ~MergeModel();
  MergeModel(const MergeModel &) = delete;
  MergeModel &operator=(const MergeModel &) = delete;
  void SetObserver(Observer *o) { observer_ = o; }

  // The common lines with one marker per hunk; false when a row cannot be made.
  bool Build();
  int Count() const { return static_cast<int>(rows_.Count()); }
  MergeLine *Row(int i);
  int HunkCount() const { return static_cast<int>(hunks_.size()); }
  // The row of a hunk's marker, -1 for no such hunk.
  int MarkerPosition(int hunk) const;
  int BlockSize(int hunk) const;
  bool BlockHasEdited(int hunk);
  const char *Name1() const { return name1_.c_str(); }
  const char *Name2() const { return name2_.c_str(); }

  // The operations on the block under a hunk's marker (questions are the
  // caller's); each sets the modified flag.
  bool TakeBlock(int side, int hunk);
  bool AddBlock(int side, int hunk);
  // Removes the block's rows of one side (-1: edited lines).
  bool RemoveSide(int side, int hunk);
  bool ClearHunk(int hunk);
  // The block's text for the Edit Block dialog: each row and "\r\n".
  std::string BlockText(int hunk);
  // Replaces the block by edited lines: the text split at each "\r" (the
  // "\n" after it skipped); the new rows are made before the old ones go.
  bool EditBlock(int hunk, const char *text);

  bool Modified() const { return modified_; }
  void SetModified(bool on) { modified_ = on; }
  // Every row but the markers as "%s\n" in text mode; 1, or 0 when the file
  // cannot be opened or written (the flag then stays).
  int Save(const char *path);

 private:
  MergeLine *NewRow(DiffLine *line, uint8_t kind, int32_t hunk, bool owns);
  static void FreeRow(MergeLine *m);
  DiffLine *NewMarkerLine(int hunk);
  bool Insert(int at, std::vector<MergeLine *> &rows);
  void Remove(int at, int n);
  void Resize(int hunk, int delta);
  int Prefix(int hunk) const;
  DiffLine *Line(int32_t position) const;

  FileDiff &diff_;
  std::vector<DiffHunk *> hunks_;
  std::vector<DiffLine *> lines_;  // the comparison's line list by position
  std::string name1_, name2_;
  DLList rows_;   // MergeLine records in display order
  DLList pool_;   // edited line records
  // Where the markers are: the common rows before the first marker, and per
  // hunk its block's size and the common rows after it; a Fenwick tree of
  // (1 + block + commons) gives a marker's row in log time.
  int head_ = 0;
  std::vector<int> block_, tail_, tree_;
  Observer *observer_ = nullptr;
  bool modified_ = false;
};

// The merge list box (id 112): mirrors a MergeModel's rows.
class MergeList : public owl::ListBox, public MergeModel::Observer {
 public:
  MergeList(owl::Window *parent, int id, FileDiff *diff, const char *title, bool lineNumbers);
  ~MergeList() override;
  void SetupWindow() override;
  MergeModel &Model() { return model_; }

  bool TakeBlock(int side, int hunk, bool confirm);
  void AddBlock(int side, int hunk);
  bool RemoveSide(int side, int hunk, bool confirm);
  bool ClearHunk(int hunk, bool confirm);
  void EditBlock(int hunk);
  // Every hunk of the summary takes that side's block (each may ask).
  void TakeSideForAll(int side, int hunks);
  void ShowHunk(int hunk);
  int SaveMerge(const char *path) { return model_.Save(path); }
  bool CanClose() override;
  void SetLineNumbers(bool on);
  void Refresh(bool repaint);
  int ItemHeight() const { return itemHeight_; }
  int VisibleRows() const;
  // The hunk of the selected row (a marker's, a block row's), -1 otherwise.
  int SelectedHunk();

  void RowsRemoved(int at, int n) override;
  void RowsInserted(int at, int n) override;

  OWL_MAP(MergeList, owl::ListBox)
    OWL_MESSAGE(WM_MEASUREITEM, EvMeasureItem)
    OWL_MESSAGE(WM_DRAWITEM, EvDrawItem)
    OWL_MESSAGE(WM_VKEYTOITEM, EvVKeyToItem)
    OWL_MESSAGE(WM_VSCROLL, EvVScroll)
    OWL_MESSAGE(WM_SETFONT, EvSetFont)
  OWL_END_MAP()

 private:
  LRESULT EvMeasureItem(WPARAM, LPARAM);
  LRESULT EvDrawItem(WPARAM, LPARAM);
  LRESULT EvVKeyToItem(WPARAM, LPARAM);
  LRESULT EvVScroll(WPARAM, LPARAM);
  LRESULT EvSetFont(WPARAM, LPARAM);
  bool Confirm(unsigned question);
  void Measure();

  MergeModel model_;
  bool lineNumbers_;
  TEXTMETRICA tm_ = {};
  int itemHeight_ = 16;
  int lastHunk_ = -1;
  // Bulk changes: the list takes the model's count once at the end, the
  // selection followed meanwhile.
  bool batch_ = false;
  int batchSel_ = -1;
};

// Edit Block (4109): the block's text in a multi-line edit.
class EditMergeDlg : public ZEBDialog {
 public:
  EditMergeDlg(owl::Window *parent, std::string &text);
  void SetupWindow() override;
  void CmOk() override;

 private:
  std::string &text_;
};
