// The merge model and the merge list.
#include "merge.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// ---------------------------------------------------------------- model

MergeModel::MergeModel(FileDiff &diff, const char *title) : diff_(diff) {
  // The vectors hold pointers to records that stay the property of the FileDiff, so the diff must
  // outlive the model. Both keep the order of its lists, so a hunk's first1 and first2 serve
  // directly as indexes into lines_.
  for (auto *h = static_cast<DiffHunk *>(diff.Hunks().First()); h; h = static_cast<DiffHunk *>(diff.Hunks().Next()))
    hunks_.push_back(h);
  for (auto *l = static_cast<DiffLine *>(diff.Lines().First()); l; l = static_cast<DiffLine *>(diff.Lines().Next()))
    lines_.push_back(l);
  // The title in a 256-byte buffer, split at its first ":" (the blanks stay).
  char buf[256];
  lstrcpynA(buf, title ? title : "", sizeof buf);
  if (char *colon = strchr(buf, ':')) {
    name1_.assign(buf, static_cast<size_t>(colon - buf));
    name2_ = colon + 1;
  } else {
    name1_ = buf;
  }
}

// Rows go first, then the pool. FreeRow releases the text of marker rows only; edited lines are
// freed from the pool, and common and file lines are left to the FileDiff.
MergeModel::~MergeModel() {
  for (auto *m = static_cast<MergeLine *>(rows_.First()); m; m = static_cast<MergeLine *>(rows_.Next())) FreeRow(m);
  rows_.Clear();
  for (auto *l = static_cast<DiffLine *>(pool_.First()); l; l = static_cast<DiffLine *>(pool_.Next())) {
    free(l->text);
    free(l);
  }
  pool_.Clear();
}

// With owns set, FreeRow later frees the line as well. When this returns null the line has not
// been taken over and the caller must still free it. Build passes a hunk number for markers alone;
// other rows carry -1 and are traced through line->hunk.
MergeLine *MergeModel::NewRow(DiffLine *line, uint8_t kind, int32_t hunk, bool owns) {
  auto *m = static_cast<MergeLine *>(malloc(sizeof(MergeLine)));
  if (!m) return nullptr;
  m->line = line;
  m->kind = kind;
  m->selected = 0;
  m->hunk = hunk;
  m->ownsLine = owns ? 1 : 0;
  return m;
}

void MergeModel::FreeRow(MergeLine *m) {
  if (!m) return;
  if (m->ownsLine && m->line) {
    free(m->line->text);
    free(m->line);
  }
  free(m);
}

DiffLine *MergeModel::NewMarkerLine(int hunk) {
  // "--- " + the description + " ---", in a 256-byte buffer.
  char buf[256];
  snprintf(buf, sizeof buf, "--- %s ---", DescribeHunk(hunks_[static_cast<size_t>(hunk)], name1_.c_str(), name2_.c_str()));
  auto *l = static_cast<DiffLine *>(malloc(sizeof(DiffLine)));
  char *text = strdup(buf);
  // One test covers both allocations, because free accepts the null pointer of whichever failed.
  if (!l || !text) {
    free(l);
    free(text);
    return nullptr;
  }
  l->text = text;
  l->side = -1;
  l->op = hunks_[static_cast<size_t>(hunk)]->op;
  l->line = 0;
  l->hunk = hunk;
  return l;
}

// A position outside the list gives null, which TakeBlock and AddBlock treat as a failure before
// they change any row.
DiffLine *MergeModel::Line(int32_t position) const {
  return position >= 0 && position < static_cast<int32_t>(lines_.size()) ? lines_[static_cast<size_t>(position)]
                                                                         : nullptr;
}

MergeLine *MergeModel::Row(int i) { return static_cast<MergeLine *>(rows_.Get(i)); }

// Fenwick tree over the hunks' segments (marker, block, commons after it).
void MergeModel::Resize(int hunk, int delta) {
  // i & (~i + 1) is the lowest set bit of i. With 8 hunks, a change to hunk 2 visits i = 3, 4 and
  // 8, the nodes whose sums contain it. Each change in a block's row count must be matched by a
  // call here, or the markers of later hunks are computed wrongly.
  block_[static_cast<size_t>(hunk)] += delta;
  for (size_t i = static_cast<size_t>(hunk) + 1; i <= tree_.size(); i += i & (~i + 1)) tree_[i - 1] += delta;
}

// Sums the segments of the hunks before this one and leaves its own out: Prefix(3) adds the nodes
// at i = 3 and i = 2, and Prefix(0) is 0.
int MergeModel::Prefix(int hunk) const {
  int s = 0;
  for (size_t i = static_cast<size_t>(hunk); i > 0; i -= i & (~i + 1)) s += tree_[i - 1];
  return s;
}

int MergeModel::MarkerPosition(int hunk) const {
  if (hunk < 0 || hunk >= HunkCount()) return -1;
  // Example: with 4 common lines at the head and hunk 0 holding 2 block rows and 3 commons after
  // them, its segment is 1 + 2 + 3 = 6, so the marker of hunk 1 is at row 10.
  return head_ + Prefix(hunk);
}

int MergeModel::BlockSize(int hunk) const {
  return hunk >= 0 && hunk < HunkCount() ? block_[static_cast<size_t>(hunk)] : 0;
}

// Starts the merge afresh: just markers and common lines become rows, and each block is empty
// until a side is taken or text is edited in. The observer is not told of these rows, so a list
// must fetch the count itself afterwards.
bool MergeModel::Build() {
  WaitCursorScope wait;
  for (auto *m = static_cast<MergeLine *>(rows_.First()); m; m = static_cast<MergeLine *>(rows_.Next())) FreeRow(m);
  rows_.Clear();
  size_t n = hunks_.size();
  block_.assign(n, 0);
  tail_.assign(n, 0);
  head_ = 0;
  // Each marker takes its hunk from the line records, one per hunk in order
  // (a hunk the list has no line of still gets its marker).
  int next = 0;  // the next hunk without a marker
  // The hunk whose marker came last. While it is -1, common lines count towards head_; after that
  // they belong to the tail of this hunk.
  int current = -1;
  auto marker = [&](int k) -> bool {
    DiffLine *l = NewMarkerLine(k);
    MergeLine *m = l ? NewRow(l, kMergeMarker, k, true) : nullptr;
    // The row owns its marker line, so FreeRow releases both. A line that never got a row has to
    // be freed on its own.
    if (!m || !rows_.AddTail(m)) {
      if (m) FreeRow(m);
      else if (l) {
        free(l->text);
        free(l);
      }
      return false;
    }
    current = k;
    return true;
  };
  for (DiffLine *l : lines_) {
    if (l->side == kSideCommon) {
      MergeLine *m = NewRow(l, kMergeCommon, -1, false);
      if (!m || !rows_.AddTail(m)) {
        free(m);
        return false;
      }
      if (current < 0)
        ++head_;
      else
        ++tail_[static_cast<size_t>(current)];
      continue;
    }
    // Lines of a hunk make no rows here, they only bring on its marker. The first line of hunk 0
    // moves next to 1, so its further lines add nothing; a line of hunk 2 arriving while next is 1
    // makes the markers of 1 and 2.
    while (l->hunk >= next && next < static_cast<int>(n))
      if (!marker(next++)) return false;
  }
  while (next < static_cast<int>(n))
    if (!marker(next++)) return false;
  tree_.assign(n, 0);
  for (size_t k = 0; k < n; ++k) {
    // Blocks are still empty, so a segment is the marker plus its common lines.
    int v = 1 + tail_[k];
    for (size_t i = k + 1; i <= n; i += i & (~i + 1)) tree_[i - 1] += v;
  }
  modified_ = false;
  return true;
}

// An unknown hunk has block size 0, so the loop does not run and the answer is false.
bool MergeModel::BlockHasEdited(int hunk) {
  int p = MarkerPosition(hunk) + 1, n = BlockSize(hunk);
  for (int i = 0; i < n; ++i)
    if (Row(p + i)->kind == kMergeEdited) return true;
  return false;
}

// Takes over the rows: on failure they are all freed and the vector is emptied, so callers must
// not touch them again. The block's size is not adjusted here; the caller does that with Resize.
bool MergeModel::Insert(int at, std::vector<MergeLine *> &rows) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows_.InsertAt(at + static_cast<int>(i), rows[i]) < 0) {
      // Out of memory half-way: what was inserted goes again.
      for (size_t j = 0; j < i; ++j) rows_.RemoveAt(at);
      for (MergeLine *m : rows) FreeRow(m);
      rows.clear();
      return false;
    }
  // Told after the change, so the observer finds the model's rows already in their new state.
  if (observer_ && !rows.empty()) observer_->RowsInserted(at, static_cast<int>(rows.size()));
  return true;
}

void MergeModel::Remove(int at, int n) {
  // The index stays the same because the following rows move up after each removal.
  for (int i = 0; i < n; ++i) FreeRow(static_cast<MergeLine *>(rows_.RemoveAt(at)));
  if (observer_ && n > 0) observer_->RowsRemoved(at, n);
}

bool MergeModel::TakeBlock(int side, int hunk) {
  if (hunk < 0 || hunk >= HunkCount()) return false;
  WaitCursorScope wait;
  const DiffHunk *h = hunks_[static_cast<size_t>(hunk)];
  // Side 0 means file 1 and other values file 2. For an added hunk count1 is 0, so taking side 0
  // leaves an empty block, which is the right merge for it.
  int n = side == 0 ? h->count1 : h->count2, f = side == 0 ? h->first1 : h->first2;
  // All new rows are made before the old block is touched, so a failed allocation here leaves the
  // merge unchanged.
  std::vector<MergeLine *> add;
  for (int i = 0; i < n; ++i) {
    DiffLine *l = Line(f + i);
    MergeLine *m = l ? NewRow(l, side == 0 ? kMergeFile1 : kMergeFile2, -1, false) : nullptr;
    if (!m) {
      for (MergeLine *x : add) FreeRow(x);
      return false;
    }
    add.push_back(m);
  }
  modified_ = true;
  int p = MarkerPosition(hunk) + 1;
  int old = BlockSize(hunk);
  // p stays valid throughout, since a marker's position depends only on earlier hunks. The old
  // size is taken off before the insertion, so that if Insert fails the counts still match the now
  // empty block.
  Remove(p, old);
  Resize(hunk, -old);
  if (!Insert(p, add)) return false;
  Resize(hunk, static_cast<int>(add.size()));
  return true;
}

bool MergeModel::AddBlock(int side, int hunk) {
  if (hunk < 0 || hunk >= HunkCount()) return false;
  const DiffHunk *h = hunks_[static_cast<size_t>(hunk)];
  int n = side == 0 ? h->count1 : h->count2, f = side == 0 ? h->first1 : h->first2;
  std::vector<MergeLine *> add;
  for (int i = 0; i < n; ++i) {
    DiffLine *l = Line(f + i);
    MergeLine *m = l ? NewRow(l, side == 0 ? kMergeFile1 : kMergeFile2, -1, false) : nullptr;
    if (!m) {
      for (MergeLine *x : add) FreeRow(x);
      return false;
    }
    add.push_back(m);
  }
  modified_ = true;
  // The lines go directly below the marker, above what the block already holds: adding file 2 and
  // then file 1 puts file 1's lines first. Nothing prevents the same side from being added twice.
  if (!Insert(MarkerPosition(hunk) + 1, add)) return false;
  Resize(hunk, static_cast<int>(add.size()));
  return true;
}

bool MergeModel::RemoveSide(int side, int hunk) {
  if (hunk < 0 || hunk >= HunkCount()) return false;
  modified_ = true;
  int p = MarkerPosition(hunk) + 1, n = BlockSize(hunk);
  // i advances only past a row that is kept, because a removal brings the next row to the same
  // index. For sides 0, 1, 0 and side 0 the first row goes, the second is passed, and the third
  // goes. Side -1 picks the edited lines.
  for (int i = 0; i < n;) {
    MergeLine *m = Row(p + i);
    if (m->line && m->line->side == side) {
      Remove(p + i, 1);
      Resize(hunk, -1);
      --n;
    } else {
      ++i;
    }
  }
  return true;
}

// Empties the block but leaves its marker, so the hunk can be filled again.
bool MergeModel::ClearHunk(int hunk) {
  if (hunk < 0 || hunk >= HunkCount()) return false;
  modified_ = true;
  int p = MarkerPosition(hunk) + 1, n = BlockSize(hunk);
  Remove(p, n);
  Resize(hunk, -n);
  return true;
}

// Each line, the last included, ends in CR LF, as a multi-line edit control expects. EditBlock
// adds no line for the final one, so unchanged text gives back the same number of lines. An empty
// block, however, returns from the editor as one empty line.
std::string MergeModel::BlockText(int hunk) {
  std::string s;
  int p = MarkerPosition(hunk) + 1, n = BlockSize(hunk);
  for (int i = 0; i < n; ++i) {
    MergeLine *m = Row(p + i);
    if (m->line) s += m->line->text;
    s += "\r\n";
  }
  return s;
}

bool MergeModel::EditBlock(int hunk, const char *text) {
  if (hunk < 0 || hunk >= HunkCount() || !text) return false;
  // The pieces: split at "\r" with the "\n" after it skipped; a final line
  // end adds no line, an empty text is one empty line.
  std::vector<std::string> pieces;
  // "a\r\n\r\nb" gives "a", "" and "b"; "a\r\n" gives just "a", because the loop stops when
  // nothing follows the line end. A "\n" without "\r" before it does not split.
  const char *p = text;
  for (;;) {
    const char *cr = strchr(p, '\r');
    if (!cr) {
      if (*p || pieces.empty()) pieces.emplace_back(p);
      break;
    }
    pieces.emplace_back(p, static_cast<size_t>(cr - p));
    p = cr + 1;
    if (*p == '\n') ++p;
    if (!*p) break;
  }
  // New records and rows first: a failed allocation leaves the block as it was.
  std::vector<DiffLine *> made;
  std::vector<MergeLine *> add;
  bool ok = true;
  for (const std::string &piece : pieces) {
    auto *l = static_cast<DiffLine *>(malloc(sizeof(DiffLine)));
    char *t = static_cast<char *>(malloc(piece.size() + 1));
    MergeLine *m = (l && t) ? NewRow(l, kMergeEdited, -1, false) : nullptr;
    if (!m) {
      free(l);
      free(t);
      ok = false;
      break;
    }
    memcpy(t, piece.data(), piece.size());
    t[piece.size()] = 0;
    l->text = t;
    l->side = -1;
    l->op = 'e';
    l->line = 0;
    l->hunk = hunk;
    made.push_back(l);
    add.push_back(m);
  }
  if (ok) {
    // The pool keeps edited lines until the model is destroyed, and their rows do not own them.
    // Removing such a row therefore leaves its text allocated.
    for (DiffLine *l : made)
      if (!pool_.AddTail(l)) {
        ok = false;
        break;
      }
  }
  if (!ok) {
    for (MergeLine *m : add) free(m);
    for (DiffLine *l : made) {
      pool_.Remove(l);
      free(l->text);
      free(l);
    }
    return false;
  }
  modified_ = true;
  // Clearing brings the block's size to 0, so the Resize after the insertion needs to add just the
  // new rows.
  ClearHunk(hunk);
  if (!Insert(MarkerPosition(hunk) + 1, add)) return false;
  Resize(hunk, static_cast<int>(add.size()));
  return true;
}

int MergeModel::Save(const char *path) {
  // Text mode turns each "\n" into CR LF on Windows, so lines are written with "\n" alone.
  FILE *f = fopen(path, "w");
  if (!f) return 0;
  LineWriter out(f);
  for (auto *m = static_cast<MergeLine *>(rows_.First()); m && out.Ok(); m = static_cast<MergeLine *>(rows_.Next()))
    if (m->kind != kMergeMarker) {
      out.Put(m->line ? m->line->text : "");
      out.Put("\n");
    }
  // The flush must come before fclose. It empties the buffer, so the writer's destructor, which
  // runs after the file is closed, has nothing left to write to it.
  bool ok = out.Flush();
  if (ferror(f)) ok = false;
  if (fclose(f) != 0) ok = false;
  if (!ok) return 0;
  // The merge counts as saved only after the writes, the flush and the close have all succeeded,
  // as buffered data may fail as late as fclose.
  modified_ = false;
  return 1;
}

// ---------------------------------------------------------------- list

MergeList::MergeList(owl::Window *parent, int id, FileDiff *diff, const char *title, bool lineNumbers)
    : owl::ListBox(parent, id, 0, 0, 10, 10), model_(*diff, title), lineNumbers_(lineNumbers) {
  // No data, as the panes: the list mirrors the model's rows by index, so
  // that adding or removing a row costs no shift of a 100,000-item array.
  Attr.style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_OWNERDRAWFIXED |
               LBS_NOINTEGRALHEIGHT | LBS_WANTKEYBOARDINPUT | LBS_NODATA;
  ShowBlockMessage();
  // The rows exist before the window does; SetupWindow passes their number to the list box.
  model_.Build();
}

MergeList::~MergeList() { model_.SetObserver(nullptr); }

void MergeList::Measure() {
  HDC screen = GetDC(nullptr);
  // Metrics are those of the font selected in the device context, so the display font goes in
  // first and the old one is put back before the release.
  HGDIOBJ old = SelectObject(screen, DisplayFont());
  GetTextMetricsA(screen, &tm_);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  itemHeight_ = tm_.tmHeight > 0 ? tm_.tmHeight : 16;
}

void MergeList::SetupWindow() {
  owl::ListBox::SetupWindow();
  COLORREF fg, bg;
  GetColourEntry(EMPTY_LINES, fg, bg);
  SetBkgndColor(bg);
  Measure();
  SendMessage(WM_SETREDRAW, FALSE);
  // A list box without data takes its number of items in one message; a negative result means it
  // could not get the memory.
  if (SendMessage(LB_SETCOUNT, static_cast<WPARAM>(model_.Count()), 0) < 0)
    ShowMessageText(MB_OK | MB_ICONSTOP, LoadText(IDS_NOMEMORY).c_str());
  SendMessage(WM_SETREDRAW, TRUE);
  Invalidate();
  // Attached after the count is set, since later changes are sent as single insertions and
  // deletions on top of it.
  model_.SetObserver(this);
}

// In a batch the list box is left alone and just the selection is followed. Removing 2 rows at 5
// turns a selection of 9 into 7, one of 5 or 6 into -1, and leaves 3 as it is.
void MergeList::RowsRemoved(int at, int n) {
  if (!GetHandle()) return;
  if (batch_) {
    if (batchSel_ >= at + n) batchSel_ -= n;
    else if (batchSel_ >= at) batchSel_ = -1;
    return;
  }
  for (int i = 0; i < n; ++i) SendMessage(LB_DELETESTRING, static_cast<WPARAM>(at));
}

void MergeList::RowsInserted(int at, int n) {
  if (!GetHandle()) return;
  if (batch_) {
    if (batchSel_ >= at) batchSel_ += n;
    return;
  }
  for (int i = 0; i < n; ++i) SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(at + i), 0);
}

bool MergeList::Confirm(unsigned question) {
  MessageBeep(MB_ICONQUESTION);
  return ShowMessageText(MB_YESNO | MB_ICONQUESTION, LoadText(question).c_str()) == IDYES;
}

bool MergeList::TakeBlock(int side, int hunk, bool confirm) {
  // Asked exactly when edited lines would go.
  if (confirm && model_.BlockHasEdited(hunk) && !Confirm(IDS_REPLACEEDITED)) return false;
  return model_.TakeBlock(side, hunk);
}

void MergeList::AddBlock(int side, int hunk) { model_.AddBlock(side, hunk); }

bool MergeList::RemoveSide(int side, int hunk, bool confirm) {
  // Only edited lines bring up the question: lines of either file can be added again from the
  // diff, typed text cannot.
  if (confirm && side == -1 && model_.BlockHasEdited(hunk) && !Confirm(IDS_DELETEEDITED)) return false;
  return model_.RemoveSide(side, hunk);
}

bool MergeList::ClearHunk(int hunk, bool confirm) {
  if (confirm && model_.BlockHasEdited(hunk) && !Confirm(IDS_DELETEEDITED)) return false;
  return model_.ClearHunk(hunk);
}

// Row changes are gathered and the list box gets one new count at the end instead of a message per
// row. Each hunk with edited lines still asks its own question, and a No keeps that hunk alone as
// it was.
void MergeList::TakeSideForAll(int side, int hunks) {
  WaitCursorScope wait;
  SendMessage(WM_SETREDRAW, FALSE);
  batch_ = true;
  batchSel_ = GetSelIndex();
  for (int i = 0; i < hunks && i < model_.HunkCount(); ++i) TakeBlock(side, i, true);
  batch_ = false;
  SendMessage(LB_SETCOUNT, static_cast<WPARAM>(model_.Count()), 0);
  SetSelIndex(batchSel_);
  SendMessage(WM_SETREDRAW, TRUE);
  Invalidate();
}

void MergeList::EditBlock(int hunk) {
  if (hunk < 0 || hunk >= model_.HunkCount()) return;
  std::string text = model_.BlockText(hunk);
  EditMergeDlg dlg(Parent(), text);
  if (dlg.Execute() != IDOK) return;
  model_.EditBlock(hunk, text.c_str());
}

void MergeList::ShowHunk(int hunk) {
  int r = model_.MarkerPosition(hunk);
  if (r < 0) return;
  int top = GetTopIndex(), visible = VisibleRows();
  // Scrolls only when the marker is out of view: with top 10 and 20 visible rows, rows 10 to 29
  // stay where they are.
  if (r < top || r > top + visible - 1) SetTopIndex(r);
  SetSelIndex(r);
}

int MergeList::SelectedHunk() {
  MergeLine *m = model_.Row(GetSelIndex());
  if (!m) return -1;
  // A marker has the hunk number in the row itself, while file and edited rows have it in their
  // line. Common lines belong to no hunk.
  if (m->kind == kMergeMarker) return m->hunk;
  if (m->kind == kMergeCommon || !m->line) return -1;
  return m->line->hunk;
}

bool MergeList::CanClose() {
  if (!model_.Modified()) return true;
  MessageBeep(MB_ICONQUESTION);
  if (ShowMessageText(MB_YESNO | MB_ICONQUESTION, LoadText(IDS_MERGEMODIFIED).c_str()) == IDYES) {
    static char path[516];
    if (!SaveFileDialog(Parent(), LoadText(IDS_SAVEMERGE).c_str(), path, sizeof path)) return false;
    if (!model_.Save(path)) {
      // The merge is kept: the window stays, still modified.
      ShowMessageBox(MB_OK | MB_ICONEXCLAMATION, "%s\n%s", LoadText(IDS_OPENFAILED).c_str(), path);
      return false;
    }
  }
  // Reached after a successful save or when the user declines to save; clearing the flag keeps a
  // second close query from asking again. Cancelling the file dialog returns earlier and keeps the
  // window open.
  model_.SetModified(false);
  return true;
}

void MergeList::SetLineNumbers(bool on) {
  lineNumbers_ = on;
  Invalidate();
}

void MergeList::Refresh(bool repaint) {
  Measure();
  if (!GetHandle()) return;
  // In a fixed-height owner-drawn list the height set for item 0 holds for all items.
  SetItemHeight(0, itemHeight_);
  if (repaint) Invalidate();
}

// Counts whole rows, and no more than remain from the top one: 330 pixels at height 16 give 20, or
// 12 if only 12 rows are left.
int MergeList::VisibleRows() const {
  RECT r = GetClientRect();
  int v = itemHeight_ > 0 ? (r.bottom - r.top) / itemHeight_ : 0;
  int left = GetCount() - GetTopIndex();
  return v < left ? v : left;
}

LRESULT MergeList::EvMeasureItem(WPARAM, LPARAM l) {
  // Windows asks for the height while the list box is being created, before SetupWindow has
  // measured the font.
  Measure();
  reinterpret_cast<MEASUREITEMSTRUCT *>(l)->itemHeight = static_cast<UINT>(itemHeight_);
  return TRUE;
}

LRESULT MergeList::EvDrawItem(WPARAM, LPARAM l) {
  auto *d = reinterpret_cast<DRAWITEMSTRUCT *>(l);
  // An item number of -1 is sent for an empty list box that has the focus.
  if (d->itemID == static_cast<UINT>(-1)) return TRUE;
  MergeLine *m = model_.Row(static_cast<int>(d->itemID));
  if (!m) return TRUE;
  // A change of focus alone draws nothing. DrawFocusRect works by XOR, so a second call on the
  // same row would erase the rectangle.
  if (d->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
    bool sel = (d->itemState & ODS_SELECTED) != 0;
    DrawRow(d->hDC, d->rcItem, m, lineNumbers_, sel);
    if (sel) DrawFocusRect(d->hDC, &d->rcItem);
  }
  return TRUE;
}

LRESULT MergeList::EvVKeyToItem(WPARAM w, LPARAM) {
  if (LOWORD(w) != VK_DELETE) return DefaultProcessing();
  MergeLine *m = model_.Row(GetSelIndex());
  if (m && m->kind != kMergeMarker && m->kind != kMergeCommon && m->line && m->line->hunk >= 0)
    RemoveSide(m->line->side, m->line->hunk, true);
  return -1;
}

LRESULT MergeList::EvVScroll(WPARAM w, LPARAM) {
  // The list box scrolls first, so that the top index read below is the new one.
  LRESULT r = DefaultProcessing();
  int top = GetTopIndex(), visible = VisibleRows(), row;
  // Picks the row the scrolling heads for. With top 10 and 20 visible rows, line down gives 30,
  // page down 49 and page up -10, which is then limited to 0.
  switch (LOWORD(w)) {
    case SB_LINEUP: row = top - 1; break;
    case SB_LINEDOWN: row = top + visible; break;
    case SB_PAGEUP: row = top - visible; break;
    case SB_PAGEDOWN: row = top + 2 * visible - 1; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: row = static_cast<short>(HIWORD(w)); break;
    default: return r;
  }
  int n = model_.Count();
  if (n <= 0) return r;
  if (row < 0) row = 0;
  if (row > n - 1) row = n - 1;
  MergeLine *m = model_.Row(row);
  int hunk = !m ? -1 : m->kind == kMergeMarker ? m->hunk : (m->line && m->kind != kMergeCommon) ? m->line->hunk : -1;
  // The parent hears of a hunk only when it differs from the last one reported, so dragging within
  // one block sends no repeats. A common line is reported as -1.
  if (hunk != lastHunk_) {
    lastHunk_ = hunk;
    if (Parent() && Parent()->GetHandle())
      ::SendMessageA(Parent()->GetHandle(), ShowBlockMessage(), static_cast<WPARAM>(Attr.id), hunk);
  }
  return r;
}

LRESULT MergeList::EvSetFont(WPARAM, LPARAM) {
  // The font handed over is not used; row heights follow the display font.
  Refresh(true);
  return 0;
}

// ---------------------------------------------------------------- Edit Block

EditMergeDlg::EditMergeDlg(owl::Window *parent, std::string &text) : ZEBDialog(parent, IDD_EDITBLOCK, 33), text_(text) {}

void EditMergeDlg::SetupWindow() {
  ZEBDialog::SetupWindow();
  // No limit of the edit's own: a block may be long.
  SendDlgItemMessageA(GetHandle(), IDC_BLOCKTEXT, EM_LIMITTEXT, 0, 0);
  SetDlgItemTextA(GetHandle(), IDC_BLOCKTEXT, text_.c_str());
}

void EditMergeDlg::CmOk() {
  HWND e = GetDlgItem(GetHandle(), IDC_BLOCKTEXT);
  // The reported length may exceed the real one, so the string is cut to the number of characters
  // copied. The extra byte takes the terminating zero.
  int n = GetWindowTextLengthA(e);
  std::string t(static_cast<size_t>(n < 0 ? 0 : n) + 1, 0);
  int got = GetWindowTextA(e, &t[0], n + 1);
  t.resize(static_cast<size_t>(got < 0 ? 0 : got));
  text_ = t;
  Destroy(IDOK);
}
