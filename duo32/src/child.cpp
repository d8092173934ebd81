// The comparison window.
#include "child.h"

#include <cstdio>
#include <cstring>

#include "app.h"

namespace {

// Shows one comparison in an MDI child window: the two files side by side, either one alone or a
// combined list, with a summary of the differences and, on request, a merge list below a split
// bar. A difference chosen in the summary, a pane or the merge list is passed on to the others,
// with current_ holding its index. The window's own scroll bars drive the panes, and their
// positions are converted on the way. A change of view goes through ViewChanged, which informs the
// frame, lays the window out and shows the chosen difference again. The lists share one FileDiff,
// which the window deletes.
HBRUSH g_labelBrush[2];
// The control ids above and below the split bar; as no count is passed with them, -1 closes each
// list.
const int kSplitBefore[] = {IDC_PANE1, IDC_PANE2, IDC_COMBINED, IDC_HSCROLL, IDC_VSCROLL, -1};
const int kSplitAfter[] = {IDC_MERGELIST, -1};

// The call answers 0 on failure and the size needed when the buffer is too small; in both cases
// the name is kept as given.
std::string FullPath(const char *name) {
  char buf[MAX_PATH * 2];
  DWORD n = GetFullPathNameA(name, sizeof buf, buf, nullptr);
  return n && n < sizeof buf ? std::string(buf) : std::string(name);
}

std::string Cut(const char *s, size_t n) {
  std::string t = s ? s : "";
  if (t.size() > n) t.resize(n);
  return t;
}

}  // namespace

// ---------------------------------------------------------------- layout

PaneLayout ComputeLayout(int W, int H, int cy, int cx, int L, int view, bool merge, int splitPos) {
  // Starts with empty rectangles, so a control the view does not use keeps a size of zero.
  PaneLayout p = {};
  // Four rows of height cy lie above the panes and one, the horizontal bar, below. With H 600 and
  // cy 16 and no merge list, the panes run from 64 to 584 and the bar from there to 600.
  int T = 4 * cy;
  int P = H - 5 * cy;
  int mergeH = 0;
  if (merge) {
    // Taking off 5 * cy puts the split bar's top exactly at splitPos. Without a position the space
    // is halved: for H 600 and cy 16, P is 260, the split bar starts at 340 and the merge list
    // fills 344 to 600.
    P = (splitPos >= 0 && splitPos <= H) ? splitPos - 5 * cy : (H - 5 * cy) / 2;
    // The upper limit leaves the merge list a height of cy. The lower limit is applied after it,
    // so in a very small window the panes win.
    int most = H - 5 * cy - cy - 4;
    if (P > most) P = most;
    if (P < cy) P = cy;
    mergeH = H - 5 * cy - P - 4;
  }
  // No height goes below zero, however small the window.
  if (P < 0) P = 0;
  if (mergeH < 0) mergeH = 0;
  int V = (W - cx) / 2;
  if (V < 0) V = 0;
  auto rect = [](int x, int y, int w, int h) { return RECT{x, y, x + (w > 0 ? w : 0), y + (h > 0 ? h : 0)}; };
  // The height of 150 includes the list that drops down, not only the closed box.
  p.summary = rect(cx, cy - 4, W - 3 * cx, 150);
  p.previous = rect(W - 2 * cx, cy / 2, cx, cy);
  p.next = rect(W - 2 * cx, cy / 2 + cy, cx, cy);
  // The labels end one pixel above the panes: with T 64 and L 16 they run from 47 to 63.
  int ly = T - L - 1;
  if (view == 0) {
    p.label1 = rect(0, ly, V, L);
  } else if (view == 1) {
    p.label2 = rect(0, ly, V, L);
  } else {
    p.label1 = rect(0, ly, V, L);
    p.label2 = rect(V, ly, V, L);
  }
  switch (view) {
    case 0: p.pane1 = rect(0, T, W - cx, P); break;
    case 1: p.pane2 = rect(0, T, W - cx, P); break;
    case 2: p.combined = rect(0, T, W - cx, P); break;
    default:
      p.pane1 = rect(0, T, V, P);
      // The extra pixel covers what halving drops when W - cx is odd: W 801 and cx 16 give V 392,
      // and pane 2 ends at 785, just where the vertical bar begins.
      p.pane2 = rect(V, T, V + 1, P);
  }
  p.vbar = rect(W - cx, T, cx, P);
  p.hbar = rect(0, T + P, W - cx, cy);
  if (merge) {
    p.split = rect(0, T + P + cy, W, 4);
    p.merge = rect(0, T + P + cy + 4, W, mergeH);
  }
  p.status = rect(0, H, W, 0);
  return p;
}

// Turns the top row t into a position from 0 to 100, for n rows of which v are visible. With 100
// rows and 20 visible, row 40 gives 49 and row 80 gives 100. The + 1 keeps 100 for the very end,
// and the first test also catches a list that fits whole, so the divisor stays positive.
int ScrollPercent(int n, int v, int t) {
  if (t >= n - v) return 100;
  if (t == 0) return 0;
  return t * 100 / (n - v + 1);
}

// The way back from a bar position to a top row: 50 with 100 rows and 20 visible gives row 40. The
// product is formed in 64 bits so that a long list cannot overflow it.
int ThumbRow(int pos, int n, int v) {
  int span = n - v;
  if (span <= 0) return 0;
  return static_cast<int>(static_cast<long long>(pos) * span / 100);
}

// ---------------------------------------------------------------- window

void DiffChild::MakeLabelBrushes() {
  for (int i = 0; i < 2; ++i) {
    // The brushes are shared by all comparison windows, so the old one is deleted before its
    // replacement is made.
    if (g_labelBrush[i]) DeleteObject(g_labelBrush[i]);
    COLORREF fg, bg;
    GetColourEntry(i == 0 ? FILE1_LINES : FILE2_LINES, fg, bg);
    g_labelBrush[i] = CreateSolidBrush(bg);
  }
}

// Takes over diff, which the destructor deletes. The controls are only objects here, and their
// sizes of 10 hold until LayoutPanes places the windows. A view mode outside 0 to 3 becomes 3.
DiffChild::DiffChild(owl::MdiClient *client, FileDiff *diff, const char *title, const char *file1, const char *file2,
                     const char *label1, const char *label2, int viewMode, bool commonLines)
    : owl::MdiChild(client, Cut(title, 515).c_str()),
      diff_(diff),
      label1_(label1 ? label1 : ""),
      label2_(label2 ? label2 : ""),
      viewMode_(viewMode >= 0 && viewMode <= 3 ? viewMode : 3),
      commonLines_(commonLines) {
  // The names to delete at close are made full now: the current directory
  // moves with the file dialogs.
  if (file1) file1_ = FullPath(file1);
  if (file2) file2_ = FullPath(file2);
  LONG base = GetDialogBaseUnits();
  // The low word is the average character width of the system font in pixels, the high word its
  // height.
  baseX_ = LOWORD(base);
  baseY_ = HIWORD(base);
  grey_ = CreateSolidBrush(RGB(192, 192, 192));
  Attr.style &= ~WS_CLIPCHILDREN;
  // A new comparison opens maximised when the active one is, so the MDI area keeps its state.
  if (client->GetActiveChildHandle() && IsZoomed(client->GetActiveChildHandle())) Attr.style |= WS_MAXIMIZE;
  previous_ = new SystemButton(this, IDC_PREVIOUS, IDB_PREVIOUS);
  next_ = new SystemButton(this, IDC_NEXT, IDB_NEXT);
  pane1_ = new DiffList(this, IDC_PANE1, diff_, commonLines_, kPaneFile1);
  if (!g_labelBrush[0]) MakeLabelBrushes();
  for (int i = 0; i < 2; ++i) {
    // The ids of the two labels must follow one another, as the second is reached by adding 1.
    labels_[i] = new owl::Static(this, IDC_LABEL1 + i, (i ? label2_ : label1_).c_str(), 0, 0, 10, 10);
    // SS_NOPREFIX shows an ampersand in a file name as it is instead of underlining the next
    // letter.
    labels_[i]->Attr.style |= WS_BORDER | SS_NOPREFIX;
  }
  pane2_ = new DiffList(this, IDC_PANE2, diff_, commonLines_, kPaneFile2);
  combined_ = new DiffList(this, IDC_COMBINED, diff_, commonLines_, kPaneCombined);
  summary_ = new owl::ComboBox(this, IDC_SUMMARY, 0, 0, 10, 150, CBS_DROPDOWNLIST);
  vbar_ = new owl::ScrollBar(this, IDC_VSCROLL, 0, 0, 10, 10, false);
  // The bar runs in percent, to match ScrollPercent and ThumbRow, because the panes can differ in
  // their number of rows.
  vbar_->SetRange(0, 100);
  hbar_ = new owl::ScrollBar(this, IDC_HSCROLL, 0, 0, 10, 10, true);
  int n = diff_->HunkCount();
  status_ = new StatusBar(this, IDC_STATUS, "");
  // The loaded text is a format that must take an integer and then a character. With the built-in
  // one, 1 gives " 1 Difference " and 3 gives " 3 Differences".
  status_->SetText(LoadText(IDS_DIFFCOUNT, " %d Difference%c").c_str(), n, n < 2 ? ' ' : 's');
}

// UpdateMergeMenu does nothing without a window handle, so it has to run ahead of the base class
// cleanup.
void DiffChild::CleanupWindow() {
  // The merge items leave the Edit menu before the window goes.
  UpdateMergeMenu(false);
  owl::MdiChild::CleanupWindow();
}

DiffChild::~DiffChild() {
  // The panes and the merge list go with the window; the comparison first.
  delete diff_;
  diff_ = nullptr;
  // 1 deletes the first file, 2 the second and 3 both; other values leave them alone. The full
  // names from the constructor are used, so a changed current directory does not matter.
  if (deleteMode_ == 1 || deleteMode_ == 3) DeleteFileA(file1_.c_str());
  if (deleteMode_ == 2 || deleteMode_ == 3) DeleteFileA(file2_.c_str());
  DeleteObject(grey_);
  // Keeps the frame from holding a pointer to a deleted window.
  if (TheFrame() && TheFrame()->LastChild() == this) TheFrame()->SetLastChild(nullptr);
}

void DiffChild::GetWindowClass(WNDCLASSA &wc) {
  owl::MdiChild::GetWindowClass(wc);
  wc.hIcon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_DIFFCHILD));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(1);
}

void DiffChild::SetupWindow() {
  for (DiffList *p : {pane1_, pane2_, combined_}) p->Refresh(false);
  owl::MdiChild::SetupWindow();
  for (DiffList *p : {pane1_, pane2_, combined_}) p->SetLineNumbers(lineNumbers_);
  // The summary: one description per hunk, its record as the item data.
  const char *n1 = BaseName(label1_.c_str()), *n2 = BaseName(label2_.c_str());
  summary_->SendMessage(WM_SETREDRAW, FALSE);
  DLList &hunks = diff_->Hunks();
  // The box is made without sorting, so an entry's index equals its hunk's index; SelectHunk and
  // EvShowBlock depend on that.
  for (auto *h = static_cast<DiffHunk *>(hunks.First()); h; h = static_cast<DiffHunk *>(hunks.Next())) {
    int at = summary_->AddString(DescribeHunk(h, n1, n2));
    // A negative answer means the box took no more entries. The summary then ends early, while the
    // panes still show the whole comparison.
    if (at < 0) {
      ShowMessageText(MB_OK | MB_ICONSTOP, LoadText(IDS_SUMMARYFULL).c_str());
      break;
    }
    // The records still belong to diff_; the box only points to them.
    summary_->SetItemData(at, reinterpret_cast<uintptr_t>(h));
  }
  summary_->SendMessage(WM_SETREDRAW, TRUE);
  LayoutPanes();
}

bool DiffChild::CanClose() { return owl::MdiChild::CanClose(); }

DiffList *DiffChild::Pane(int id) const {
  return id == IDC_PANE1 ? pane1_ : id == IDC_PANE2 ? pane2_ : id == IDC_COMBINED ? combined_ : nullptr;
}

// The leading pane sets the position of the vertical bar, and its selection moves the summary.
// With both files shown it is that of file 1.
int DiffChild::LeadingPaneId() const {
  return viewMode_ == 1 ? IDC_PANE2 : viewMode_ == 2 ? IDC_COMBINED : IDC_PANE1;
}

void DiffChild::LayoutPanes() {
  // A minimised window has no useful client area; EvSize lays it out again when it is restored.
  if (!GetHandle() || IsIconic(GetHandle())) return;
  RECT c = GetClientRect();
  int W = c.right, H = c.bottom - status_->Height();
  int cy = GetSystemMetrics(SM_CYVTHUMB), cx = GetSystemMetrics(SM_CXHTHUMB);
  // Without a split bar, -1 makes ComputeLayout halve the space.
  PaneLayout lay = ComputeLayout(W, H, cy, cx, baseY_, viewMode_, merge_ != nullptr, split_ ? split_->Position() : -1);
  // The moves are collected and carried out together, so the controls do not repaint one by one.
  // The number is only a first estimate, which Windows enlarges as needed.
  HDWP batch = BeginDeferWindowPos(14);
  auto place = [&](owl::Window *w, const RECT &r, bool show) {
    if (!w || !w->GetHandle()) return;
    // Each call may answer a different handle, and the next call must use that one.
    batch = DeferWindowPos(batch, w->GetHandle(), nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                           SWP_NOZORDER | SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
  };
  place(summary_, lay.summary, true);
  place(previous_, lay.previous, true);
  place(next_, lay.next, true);
  place(labels_[0], lay.label1, viewMode_ != 1);
  place(labels_[1], lay.label2, viewMode_ != 0);
  place(pane1_, lay.pane1, viewMode_ == 0 || viewMode_ == 3);
  place(pane2_, lay.pane2, viewMode_ == 1 || viewMode_ == 3);
  place(combined_, lay.combined, viewMode_ == 2);
  place(vbar_, lay.vbar, true);
  place(hbar_, lay.hbar, true);
  if (merge_) {
    place(split_, lay.split, true);
    place(merge_, lay.merge, true);
  }
  place(status_, RECT{0, H, W + 1, H + status_->Height() + 1}, true);
  EndDeferWindowPos(batch);
  for (DiffList *p : {pane1_, pane2_, combined_})
    if (p && IsWindowVisible(p->GetHandle())) p->Invalidate();
  if (merge_) merge_->Invalidate();
  // The horizontal bar in average characters: two thirds of the visible
  // width a page; the range the longer pane's extent beyond it.
  const RECT &shown = viewMode_ == 1 ? lay.pane2 : viewMode_ == 2 ? lay.combined : lay.pane1;
  int width = shown.right - shown.left;
  int quarter = baseX_ > 0 ? baseX_ : 8;
  int visible = width * 4 / quarter / 4;
  TEXTMETRICA tm = {};
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, DisplayFont());
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  int longest = pane1_->Model().Longest() > pane2_->Model().Longest() ? pane1_->Model().Longest()
                                                                       : pane2_->Model().Longest();
  // With a longest line of 100, a character width of 8, a pane 384 wide and baseX_ 8, the extent
  // is 848 and the range (848 - 384) * 4 / 8 / 4 = 58. A page is then 48 * 2 / 3 = 32.
  int extent = (longest + 6) * tm.tmMaxCharWidth;
  int range = (extent - width) * 4 / quarter / 4;
  if (range < 1) range = 1;
  hbar_->LineMagnitude = 1;
  hbar_->PageMagnitude = visible * 2 / 3 > 0 ? visible * 2 / 3 : 1;
  hbar_->SetRange(0, range);
  // The range may have changed, so panes and bar go back to the left edge together.
  for (DiffList *p : {pane1_, pane2_, combined_}) p->SendMessage(WM_HSCROLL, SB_LEFT);
  hbar_->SetPosition(0);
}

// The hidden panes are moved as well; only the leading one decides where the vertical bar stands.
void DiffChild::ShowInPanes(int hunk) {
  for (DiffList *p : {pane1_, pane2_, combined_}) p->ShowHunk(hunk);
  DiffList *lead = Pane(LeadingPaneId());
  vbar_->SetPosition(ScrollPercent(lead->RowCount(), lead->VisibleRows(), lead->GetTopIndex()));
  for (DiffList *p : {pane1_, pane2_, combined_}) p->SendMessage(WM_HSCROLL, SB_LEFT);
  hbar_->SetPosition(0);
}

// The summary's selection decides what is shown, and current_ is -1 while nothing is selected. The
// merge commands test for that.
void DiffChild::SelectHunk() {
  current_ = summary_->GetSelIndex();
  if (current_ < 0) return;
  ShowInPanes(current_);
  if (merge_) merge_->ShowHunk(current_);
}

// At the first difference the index stays 0 and it is shown again; with nothing selected the
// command does nothing.
void DiffChild::CmPrevious() {
  int sel = summary_->GetSelIndex();
  if (sel > 0) --sel;
  if (sel < 0) return;
  summary_->SetSelIndex(sel);
  SelectHunk();
}

void DiffChild::CmNext() {
  int sel = summary_->GetSelIndex(), n = summary_->GetCount();
  // With nothing selected, -1 becomes 0, so the command starts at the first difference. At the
  // last one the index stays put.
  if (sel < n - 1) ++sel;
  if (sel < 0 || n == 0) return;
  summary_->SetSelIndex(sel);
  SelectHunk();
}

void DiffChild::SummaryNotify(UINT code) {
  // This code comes only from a choice the user confirms. Setting the selection from the program
  // does not send it, so CmNext and the others cannot start a loop.
  if (code == CBN_SELENDOK) SelectHunk();
}

void DiffChild::PaneSelChange(int id) {
  DiffList *p = Pane(id);
  // The two file panes keep the same top row, so that matching rows stay level.
  if (id == IDC_PANE1)
    pane2_->SetTopIndex(pane1_->GetTopIndex());
  else if (id == IDC_PANE2)
    pane1_->SetTopIndex(pane2_->GetTopIndex());
  DiffList *lead = Pane(LeadingPaneId());
  vbar_->SetPosition(ScrollPercent(lead->RowCount(), lead->VisibleRows(), lead->GetTopIndex()));
  // The merge follows clicks only: a selection the keyboard moves changes no block.
  if (!merge_ || !p->Clicking()) return;
  int side, hunk;
  int answer = p->HunkAtSelection(side, hunk);
  // The sign bit of the result is set while the key is down, hence the test for a negative value.
  bool shift = GetAsyncKeyState(VK_SHIFT) < 0, ctrl = GetAsyncKeyState(VK_CONTROL) < 0;
  // With Shift, a click on a selected row takes that pane's side for all differences, even on a
  // row that belongs to none (answer 0). A negative side rules this out.
  if (shift && side >= 0 && (answer == 1 || (answer == 0 && p->GetSelIndex() >= 0))) {
    TakeSideForAll(side);
    // With Ctrl as well, taking the side for all is all.
    if (ctrl) return;
  }
  if (answer == 1) {
    // Ctrl adds the clicked block to what the merge already has for this hunk; a plain click takes
    // it through TakeBlock instead.
    if (ctrl)
      merge_->AddBlock(side, hunk);
    else
      merge_->TakeBlock(side, hunk, true);
    merge_->ShowHunk(hunk);
  } else if (answer == 2) {
    merge_->ClearHunk(hunk, true);
    merge_->ShowHunk(hunk);
  }
}

void DiffChild::MergeDoubleClick() {
  if (merge_) merge_->EditBlock(merge_->SelectedHunk());
}

LRESULT DiffChild::EvShowBlock(WPARAM w, LPARAM l) {
  int hunk = static_cast<int>(l);
  if (hunk < 0) return 0;
  int from = static_cast<int>(w);
  // Only the leading pane and the merge list move the summary. A report from the merge list then
  // moves the panes, and one from a pane moves the merge list, so it is not sent back to where it
  // came from.
  if (from == LeadingPaneId() || (merge_ && from == IDC_MERGELIST)) {
    summary_->SetSelIndex(hunk);
    // Read back rather than copied from hunk, because a summary that was filled only in part may
    // have no such entry, which leaves the selection at -1.
    current_ = summary_->GetSelIndex();
  }
  if (!merge_) return 0;
  if (from == IDC_MERGELIST)
    ShowInPanes(hunk);
  else
    merge_->ShowHunk(hunk);
  return 0;
}

LRESULT DiffChild::EvMeasureItem(WPARAM, LPARAM l) {
  auto *mis = reinterpret_cast<MEASUREITEMSTRUCT *>(l);
  if (mis->CtlType == ODT_MENU) return DefaultProcessing();
  TEXTMETRICA tm = {};
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, DisplayFont());
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  if (mis->CtlID == IDC_PANE1 || mis->CtlID == IDC_PANE2 || mis->CtlID == IDC_COMBINED ||
      mis->CtlID == IDC_MERGELIST) {
    // The lists take their row height from the display font; 16 stands in if the font gives none.
    mis->itemHeight = static_cast<UINT>(tm.tmHeight > 0 ? tm.tmHeight : 16);
    return TRUE;
  }
  return DefaultProcessing();
}

LRESULT DiffChild::EvSize(WPARAM w, LPARAM) {
  // The MDI default handling has to see the size message too, so it runs before the controls are
  // placed.
  LRESULT r = DefaultProcessing();
  if (w != SIZE_MINIMIZED) LayoutPanes();
  return r;
}

LRESULT DiffChild::EvMdiActivate(WPARAM, LPARAM l) {
  // The second parameter is the window being activated. On activation the frame takes over this
  // window's settings, and the Edit menu gains the merge items if there is a merge list; on
  // deactivation they go.
  bool on = reinterpret_cast<HWND>(l) == GetHandle();
  if (on && TheFrame()) TheFrame()->TakeSettings(viewMode_, lineNumbers_, commonLines_);
  UpdateMergeMenu(on);
  return DefaultProcessing();
}

LRESULT DiffChild::EvSetFont(WPARAM w, LPARAM l) {
  for (owl::Static *s : labels_) s->Invalidate();
  for (DiffList *p : {pane1_, pane2_, combined_}) p->SendMessage(WM_SETFONT, w, l);
  if (merge_) merge_->SendMessage(WM_SETFONT, w, l);
  // The new font changes the text's width, so the range of the horizontal bar has to be worked out
  // again.
  LayoutPanes();
  return 0;
}

LRESULT DiffChild::EvHScroll(WPARAM w, LPARAM l) {
  if (reinterpret_cast<HWND>(l) != hbar_->GetHandle()) return DefaultProcessing();
  LRESULT r = DefaultProcessing();  // the bar moves its own thumb
  // The panes follow the bar, whose units are the dialog base unit.
  int px = hbar_->GetPosition() * (baseX_ > 0 ? baseX_ : 8);
  if (px > 32767) px = 32767;
  for (DiffList *p : {pane1_, pane2_, combined_})
    p->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, px), 0);
  (void)w;
  return r;
}

void DiffChild::SendVScroll(WPARAM w) {
  UINT code = LOWORD(w);
  for (DiffList *p : {pane1_, pane2_, combined_}) {
    WPARAM pw = w;
    // Only thumb messages carry a position, and it is worked out per pane: 50 means row 40 in a
    // pane of 100 rows with 20 visible, but row 100 in one of 220 rows. Line and page steps pass
    // unchanged.
    if (code == SB_THUMBPOSITION || code == SB_THUMBTRACK)
      pw = MAKEWPARAM(code, ThumbRow(static_cast<short>(HIWORD(w)), p->RowCount(), p->VisibleRows()));
    p->SendMessage(WM_VSCROLL, pw, 0);
  }
}

LRESULT DiffChild::EvVScroll(WPARAM w, LPARAM l) {
  if (reinterpret_cast<HWND>(l) != vbar_->GetHandle()) return DefaultProcessing();
  SendVScroll(w);
  DiffList *lead = Pane(LeadingPaneId());
  // The thumb is placed from where the leading pane really ended up, so it also follows line and
  // page steps and stops with the pane.
  vbar_->SetPosition(ScrollPercent(lead->RowCount(), lead->VisibleRows(), lead->GetTopIndex()));
  return 0;
}

LRESULT DiffChild::EvGetMinMaxInfo(WPARAM, LPARAM l) {
  // The default handling fills in the sizes an MDI child needs, such as the maximised one; only
  // the minimum is then replaced. A base unit of 8 by 16 gives 120 by 160.
  LRESULT r = DefaultProcessing();
  auto *mmi = reinterpret_cast<MINMAXINFO *>(l);
  mmi->ptMinTrackSize.x = 15 * baseX_;
  mmi->ptMinTrackSize.y = 10 * baseY_;
  return r;
}

LRESULT DiffChild::EvCtlColorStatic(WPARAM w, LPARAM l) {
  HDC dc = reinterpret_cast<HDC>(w);
  HWND ctl = reinterpret_cast<HWND>(l);
  for (int i = 0; i < 2; ++i)
    if (ctl == labels_[i]->GetHandle()) {
      COLORREF fg, bg;
      GetColourEntry(i == 0 ? FILE1_LINES : FILE2_LINES, fg, bg);
      SetTextColor(dc, fg);
      // The text is drawn without a background of its own, so the label's brush shows through
      // behind it.
      SetBkMode(dc, TRANSPARENT);
      return reinterpret_cast<LRESULT>(g_labelBrush[i]);
    }
  SetBkColor(dc, RGB(192, 192, 192));
  return reinterpret_cast<LRESULT>(grey_);
}

// The layout comes before SelectHunk, because it settles how many rows a pane shows and moves the
// panes to the left edge.
void DiffChild::ViewChanged() {
  if (TheFrame()) TheFrame()->TakeSettings(viewMode_, lineNumbers_, commonLines_);
  LayoutPanes();
  SelectHunk();
}

void DiffChild::SetView(int mode) {
  viewMode_ = mode;
  ViewChanged();
}

void DiffChild::CmLineNumbers() {
  lineNumbers_ = !lineNumbers_;
  for (DiffList *p : {pane1_, pane2_, combined_}) p->SetLineNumbers(lineNumbers_);
  if (merge_) merge_->SetLineNumbers(lineNumbers_);
  ViewChanged();
}

// A DiffList is told at construction whether to show common lines, so a change there means new
// panes. They lose their scroll position and the old pointers are invalid, which is why
// CmDiffsOnly calls ViewChanged afterwards.
void DiffChild::MakePanes() {
  delete pane1_;
  delete pane2_;
  delete combined_;
  pane1_ = new DiffList(this, IDC_PANE1, diff_, commonLines_, kPaneFile1);
  pane2_ = new DiffList(this, IDC_PANE2, diff_, commonLines_, kPaneFile2);
  combined_ = new DiffList(this, IDC_COMBINED, diff_, commonLines_, kPaneCombined);
  for (DiffList *p : {pane1_, pane2_, combined_}) {
    p->Refresh(false);
    p->SetLineNumbers(lineNumbers_);
    p->SetMergeMode(merge_ != nullptr);
    p->Create();
  }
}

void DiffChild::CmDiffsOnly() {
  commonLines_ = !commonLines_;
  MakePanes();
  ViewChanged();
}

void DiffChild::ToggleMerge() {
  if (!merge_) {
    try {
      merge_ = new MergeList(this, IDC_MERGELIST, diff_, GetText().c_str(), lineNumbers_);
      split_ = new SplitBar(this, IDC_SPLITBAR, SplitBar::kHorizontal, kSplitBefore, kSplitAfter, true);
    } catch (const std::bad_alloc &) {
      // Merge list and split bar exist together or not at all. Whichever was made is deleted, and
      // deleting a null pointer does nothing.
      delete merge_;
      merge_ = nullptr;
      delete split_;
      split_ = nullptr;
      return;
    }
    merge_->Refresh(false);
    merge_->Create();
    split_->Create();
    // UpdateMergeMenu looks at merge_, so it is called after the pointer has changed, both here
    // and when the merge list goes.
    UpdateMergeMenu(true);
    for (DiffList *p : {pane1_, pane2_, combined_}) p->SetMergeMode(true);
  } else {
    // The merge list may refuse to close; then nothing has changed yet and merging goes on.
    if (!merge_->CanClose()) return;
    delete merge_;
    merge_ = nullptr;
    delete split_;
    split_ = nullptr;
    UpdateMergeMenu(false);
    for (DiffList *p : {pane1_, pane2_, combined_}) p->SetMergeMode(false);
  }
  ViewChanged();
}

void DiffChild::TakeSideForAll(int side) {
  if (!merge_) return;
  merge_->TakeSideForAll(side, summary_->GetCount());
  if (current_ >= 0) merge_->ShowHunk(current_);
}

void DiffChild::CmSelectFile1() {
  if (merge_ && current_ >= 0) merge_->TakeBlock(0, current_, true);
}

void DiffChild::CmSelectFile2() {
  if (merge_ && current_ >= 0) merge_->TakeBlock(1, current_, true);
}

void DiffChild::CmSelectBoth() {
  // File 1's block is taken first and file 2's added after it, so they stand in that order. If the
  // first step is turned down, the second is not tried.
  if (merge_ && current_ >= 0 && merge_->TakeBlock(0, current_, true)) merge_->AddBlock(1, current_);
}

void DiffChild::CmRemoveBlocks() {
  if (!merge_ || current_ < 0) return;
  merge_->RemoveSide(0, current_, true);
  merge_->RemoveSide(1, current_, true);
}

void DiffChild::CeCommand(owl::CommandEnabler &ce) {
  UINT id = ce.Id();
  bool on = true;
  // Relies on the command numbers from CM_SELECTFILE1 to CM_REMOVEBLOCKS being consecutive. These
  // commands work on the selected difference, so they need one.
  if (id >= CM_SELECTFILE1 && id <= CM_REMOVEBLOCKS) on = summary_->GetSelIndex() >= 0;
  if (id == CM_EDITCOPY) on = merge_ == nullptr;
  ce.Enable(on);
  // -1 marks a command that has no check mark, which is then left untouched.
  int check = -1;
  switch (id) {
    case CM_VIEWFILE1: check = viewMode_ == 0; break;
    case CM_VIEWFILE2: check = viewMode_ == 1; break;
    case CM_VIEWCOMBINED: check = viewMode_ == 2; break;
    case CM_VIEWBOTH: check = viewMode_ == 3; break;
    case CM_LINENUMBERS: check = lineNumbers_; break;
    case CM_DIFFSONLY: check = !commonLines_; break;
    case CM_MERGE: check = merge_ != nullptr; break;
  }
  if (check >= 0) ce.SetCheck(check ? owl::CommandEnabler::kChecked : owl::CommandEnabler::kUnchecked);
  if (id == CM_SAVE) ce.SetText(LoadText(merge_ ? IDS_SAVEMERGEMENU : IDS_SAVEDIFFS).c_str());
  if (id == CM_PRINT) ce.SetText(LoadText(merge_ ? IDS_PRINTMERGE : IDS_PRINTDIFF).c_str());
}

void DiffChild::UpdateMergeMenu(bool on) {
  DuoWnd *frame = TheFrame();
  if (!frame || !frame->GetHandle() || !GetHandle()) return;
  HMENU bar = ::GetMenu(frame->GetHandle());
  if (!bar) return;
  // A maximised MDI child puts its system menu at the front of the bar, which moves the Edit menu
  // from position 1 to 2.
  HMENU edit = GetSubMenu(bar, IsZoomed(GetHandle()) ? 2 : 1);
  if (!edit) return;
  int n = GetMenuItemCount(edit);
  // The menu has one item of its own, and a separator and six commands are added, 8 in all. The
  // tests for fewer than 2 and more than 7 keep a repeated call from adding or removing them
  // twice.
  if (on && merge_ && n < 2) {
    AppendMenuA(edit, MF_SEPARATOR, 0, nullptr);
    static const unsigned ids[] = {CM_ALLFILE1, CM_ALLFILE2, CM_SELECTFILE1, CM_SELECTFILE2, CM_SELECTBOTH,
                                   CM_REMOVEBLOCKS};
    static const unsigned texts[] = {IDS_ALLFILE1,    IDS_ALLFILE2,   IDS_SELECTFILE1,
                                     IDS_SELECTFILE2, IDS_SELECTBOTH, IDS_REMOVEBLOCKS};
    for (int i = 0; i < 6; ++i) AppendMenuA(edit, MF_STRING, ids[i], LoadText(texts[i]).c_str());
  } else if (!on || !merge_) {
    if (n > 7)
      for (int i = n - 1; i >= 1; --i) DeleteMenu(edit, static_cast<UINT>(i), MF_BYPOSITION);
  }
  DrawMenuBar(frame->GetHandle());
}

void DiffChild::ColoursChanged() {
  COLORREF fg, bg;
  // Only the background for empty lines is used here, and it fills the part of a list without
  // text.
  GetColourEntry(EMPTY_LINES, fg, bg);
  for (DiffList *p : {pane1_, pane2_, combined_}) p->SetBkgndColor(bg);
  if (merge_) merge_->SetBkgndColor(bg);
  if (GetHandle()) RedrawWindow(GetHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}
