// The difference panes.
#include "panes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// ---------------------------------------------------------------- rows

ViewModel::ViewModel() = default;

ViewModel::~ViewModel() = default;

// A failed push_back leaves rows_ as it was, so after false the rows already made are still valid
// and Build just stops there. Fillers have no line and don't count towards longest_.
bool ViewModel::Append(DiffLine *line, uint8_t kind, int32_t hunk) {
  try {
    rows_.push_back(ViewLine{line, kind, 0, hunk});
  } catch (const std::bad_alloc &) {
    return false;
  }
  if (line) {
    int n = static_cast<int>(strlen(line->text));
    if (n > longest_) longest_ = n;
  }
  return true;
}

// Both file panes walk the same line list, and each puts a filler where only the other file has a
// line, so one index means the same place in both panes. Hunks must come in the order of their
// lines.
void ViewModel::Build(FileDiff &diff, int paneKind, bool showCommon) {
  WaitCursorScope wait;
  rows_.clear();
  anchors_.clear();
  longest_ = 0;
  DLList &hunks = diff.Hunks();
  std::vector<DiffHunk *> hs;
  for (auto *h = static_cast<DiffHunk *>(hunks.First()); h; h = static_cast<DiffHunk *>(hunks.Next())) hs.push_back(h);
  size_t next = 0;  // the next hunk not yet anchored

  // The anchor rule, after each row that takes part in it.
  auto anchor = [&](const DiffLine *l) {
    // next moves only on a match, which keeps anchors_ indexed by hunk number.
    if (next >= hs.size() || !l) return;
    const DiffHunk *h = hs[next];
    bool file2 = l->side == kSideFile2;
    if (l->line != (file2 ? h->start2 : h->start1)) return;
    int count = file2 ? h->count2 : h->count1;
    anchors_.push_back(Count() - 1 + (count == 0 ? 1 : 0));
    ++next;
  };

  DLList &lines = diff.Lines();
  if (paneKind == kPaneCombined) {
    for (auto *l = static_cast<DiffLine *>(lines.First()); l; l = static_cast<DiffLine *>(lines.Next())) {
      // Hidden common lines leave before the anchor test, so such a hunk is anchored by its own
      // lines.
      if (l->side == kSideCommon && !showCommon) continue;
      uint8_t kind = l->side == kSideFile1 ? kRowFile1 : l->side == kSideFile2 ? kRowFile2 : kRowNormal;
      if (!Append(l, kind, -1)) return;
      anchor(l);
    }
    return;
  }

  const int32_t self = paneKind == kPaneFile1 ? kSideFile1 : kSideFile2;
  int surplus = 0;      // other-side lines of the current 'c' hunk not yet matched
  int32_t inChange = -1;  // the 'c' hunk the previous line belonged to
  // Evens out a 'c' hunk once all its lines are seen. With 3 lines in file 1 and 5 in file 2, pane
  // 1 ends with a surplus of 2 and gets two fillers; pane 2 ends at -2 and gets none. Both then
  // show 5 rows.
  auto fillers = [&]() -> bool {
    if (inChange >= 0)
      for (; surplus > 0; --surplus)
        if (!Append(nullptr, kRowFiller, inChange)) return false;
    surplus = 0;
    inChange = -1;
    return true;
  };
  for (auto *l = static_cast<DiffLine *>(lines.First()); l; l = static_cast<DiffLine *>(lines.Next())) {
    if (l->op == 'c') {
      // Two 'c' hunks can follow each other directly; the first must be filled up before the
      // counting for the second begins.
      if (inChange >= 0 && inChange != l->hunk && !fillers()) return;
      inChange = l->hunk;
      if (l->side != self) {
        ++surplus;
      } else {
        --surplus;
        if (!Append(l, kRowChanged, -1)) return;
        anchor(l);
      }
      continue;
    }
    if (!fillers()) return;
    if (l->side == kSideCommon) {
      if (!showCommon) continue;
      if (!Append(l, kRowNormal, -1)) return;
    } else if (l->side == self) {
      if (!Append(l, l->op == 'a' ? kRowAdded : kRowDeleted, -1)) return;
    } else {
      // The other side's line of an 'a' or 'd' hunk: a filler that stands
      // where it is.
      if (!Append(nullptr, kRowFiller, l->hunk)) return;
    }
    anchor(l);
  }
  // A 'c' hunk at the end of the list has no later line to trigger its fillers.
  fillers();
}

std::string RowText(const ViewLine *v, bool lineNumbers) {
  if (!v || !v->line) return std::string();
  const DiffLine *l = v->line;
  if (!lineNumbers || v->kind == kRowMarker) return l->text;
  char num[24];
  if (l->op == 'e')
    snprintf(num, sizeof num, "     ");
  else
    snprintf(num, sizeof num, "%.5ld:", static_cast<long>(l->line));
  std::string s(num);
  s += l->text;
  return s;
}

void DrawRow(HDC dc, const RECT &r, const ViewLine *v, bool lineNumbers, bool selected) {
  // The row's kind is itself the colour entry, so the RowKind values and the colour entries must
  // keep the same numbering.
  int entry = selected ? HIGHLIGHT : (v->kind <= kRowMarker ? v->kind : NORMAL_LINES);
  if (v->kind == kRowMarker && !selected) entry = HIGHLIGHT;
  COLORREF fg, bg;
  GetColourEntry(entry, fg, bg);
  COLORREF oldBk = SetBkColor(dc, bg);
  // An opaque ExtTextOut without text only fills the rectangle. For a filler this is the whole
  // drawing.
  ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
  SetBkColor(dc, oldBk);
  if (!v->line) return;
  std::string text = RowText(v, lineNumbers);
  HGDIOBJ oldFont = SelectObject(dc, DisplayFont());
  COLORREF oldFg = SetTextColor(dc, fg);
  int oldMode = SetBkMode(dc, TRANSPARENT);
  RECT t = r;
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &t,
            DT_SINGLELINE | DT_VCENTER | DT_EXPANDTABS | DT_NOPREFIX | DT_LEFT);
  SetBkMode(dc, oldMode);
  SetTextColor(dc, oldFg);
  SelectObject(dc, oldFont);
}

UINT ShowBlockMessage() {
  static UINT msg = RegisterWindowMessageA("ZEB_SHOW_BLOCK");
  return msg;
}

// ---------------------------------------------------------------- pane

DiffList::DiffList(owl::Window *parent, int id, FileDiff *diff, bool showCommon, int paneKind)
    : owl::ListBox(parent, id, 0, 0, 10, 10), diff_(diff), kind_(paneKind), showCommon_(showCommon) {
  // No data: the list holds only the count; a row is drawn from the model
  // by its index (100,000 items added one by one take a message each).
  Attr.style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LBS_NOTIFY | LBS_OWNERDRAWFIXED |
               LBS_NOINTEGRALHEIGHT | LBS_NODATA;
  ShowBlockMessage();
  if (diff_) model_.Build(*diff_, kind_, showCommon_);
}

DiffList::~DiffList() = default;

// Uses a screen DC, so it also works before the list has a window.
void DiffList::Measure() {
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, DisplayFont());
  GetTextMetricsA(screen, &tm_);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  itemHeight_ = tm_.tmHeight > 0 ? tm_.tmHeight : 16;
}

void DiffList::Refresh(bool repaint) {
  Measure();
  if (!GetHandle()) return;
  // The 6 extra characters leave room for the number prefix, such as "00042:".
  SetHorizontalExtent((model_.Longest() + 6) * tm_.tmMaxCharWidth);
  // In a list with fixed item height, index 0 sets the height of all items.
  SetItemHeight(0, itemHeight_);
  if (repaint) Invalidate();
}

void DiffList::SetupWindow() {
  owl::ListBox::SetupWindow();
  COLORREF fg, bg;
  GetColourEntry(EMPTY_LINES, fg, bg);
  SetBkgndColor(bg);
  Measure();
  SetHorizontalExtent((model_.Longest() + 6) * tm_.tmMaxCharWidth);
  // One item per row, filled with drawing off.
  SendMessage(WM_SETREDRAW, FALSE);
  // LB_SETCOUNT is accepted only by an LBS_NODATA list; a negative answer means the count was not
  // taken.
  if (SendMessage(LB_SETCOUNT, static_cast<WPARAM>(model_.Count()), 0) < 0)
    ShowMessageText(MB_OK | MB_ICONSTOP, LoadText(IDS_NOMEMORY).c_str());
  SendMessage(WM_SETREDRAW, TRUE);
  Invalidate();
}

void DiffList::SetLineNumbers(bool on) {
  lineNumbers_ = on;
  Invalidate();
}

int DiffList::VisibleRows() const {
  RECT r = GetClientRect();
  return itemHeight_ > 0 ? (r.bottom - r.top) / itemHeight_ : 0;
}

LRESULT DiffList::EvMeasureItem(WPARAM, LPARAM l) {
  // Windows asks for the height while the control is being created, before SetupWindow has
  // measured, so the font is measured here too.
  Measure();
  reinterpret_cast<MEASUREITEMSTRUCT *>(l)->itemHeight = static_cast<UINT>(itemHeight_);
  return TRUE;
}

LRESULT DiffList::EvDrawItem(WPARAM, LPARAM l) {
  auto *d = reinterpret_cast<DRAWITEMSTRUCT *>(l);
  // An empty list that gets the focus is drawn with item -1.
  if (d->itemID == static_cast<UINT>(-1)) return TRUE;
  ViewLine *v = model_.Row(static_cast<int>(d->itemID));
  if (!v) return TRUE;
  bool focus = (d->itemState & ODS_FOCUS) != 0;
  if (d->itemAction & ODA_DRAWENTIRE) {
    DrawRow(d->hDC, d->rcItem, v, lineNumbers_, v->selected != 0);
    if (v->selected && focus) DrawFocusRect(d->hDC, &d->rcItem);
    if (navigating_ && static_cast<int>(d->itemID) == marked_) {
      DrawFocusRect(d->hDC, &d->rcItem);
      navigating_ = false;
    }
  } else if (d->itemAction & ODA_SELECT) {
    // Selection changes are painted only while ShowHunk is navigating. The row is redrawn first
    // because DrawFocusRect works by XOR, and a second one on top would erase the first.
    if (navigating_) {
      DrawRow(d->hDC, d->rcItem, v, lineNumbers_, false);
      if (d->itemState & ODS_SELECTED) {
        DrawFocusRect(d->hDC, &d->rcItem);
        marked_ = static_cast<int>(d->itemID);
      }
    }
  }
  return TRUE;
}

void DiffList::ShowHunk(int k) {
  int r = model_.Anchor(k);
  if (r < 0 || r >= model_.Count()) return;  // a hunk without an anchor in this pane
  int top = GetTopIndex(), visible = VisibleRows();
  // Scrolls only when the row is out of view: with top 10 and 20 visible rows, rows 10 to 29 stay
  // where they are.
  if (r < top || r > top + visible - 1) SetTopIndex(r);
  // Both must be set before SetSelIndex, which can cause the drawing in EvDrawItem that reads
  // them.
  navigating_ = true;
  marked_ = r;
  SetSelIndex(r);
}

int DiffList::HunkAtSelection(int &side, int &hunk) const {
  side = kind_ == kPaneFile2 ? 1 : 0;
  hunk = -1;
  if (!mergeMode_) return 0;
  int sel = GetSelIndex();
  // Without a selection the index is negative and Row answers null, hence 0.
  const ViewLine *v = model_.Row(sel);
  if (!v) return 0;
  if (!v->line) {
    side = -1;
    hunk = v->hunk;
    return 2;
  }
  if (v->line->side == kSideCommon) return 0;
  // Taken from the line, not the pane, since the combined pane holds lines of both files.
  side = v->line->side;
  hunk = v->line->hunk;
  return 1;
}

LRESULT DiffList::EvVScroll(WPARAM w, LPARAM l) {
  LRESULT r = DefaultProcessing();
  // Read after the default handling, so top is the new position. With top 40 and 20 visible rows,
  // a line down looks at row 60, a page up at row 20 and a page down at row 79; the result is
  // clamped to the model's rows below.
  int top = GetTopIndex(), visible = VisibleRows(), row;
  switch (LOWORD(w)) {
    case SB_LINEUP: row = top - 1; break;
    case SB_LINEDOWN: row = top + visible; break;
    case SB_PAGEUP: row = top - visible; break;
    case SB_PAGEDOWN: row = top + 2 * visible - 1; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: row = static_cast<short>(HIWORD(w)); break;
    default: return r;
  }
  (void)l;
  int n = model_.Count();
  if (n <= 0) return r;
  if (row < 0) row = 0;
  if (row > n - 1) row = n - 1;
  int hunk = ViewModel::HunkOf(model_.Row(row));
  // The parent is told only when the hunk changes; -1 stands for a common row.
  if (hunk != lastHunk_) {
    lastHunk_ = hunk;
    if (Parent() && Parent()->GetHandle())
      ::SendMessageA(Parent()->GetHandle(), ShowBlockMessage(), static_cast<WPARAM>(Attr.id), hunk);
  }
  return r;
}

LRESULT DiffList::EvLButtonDown(WPARAM, LPARAM) {
  // Set before the default handling and, on release, cleared after it, so notifications sent
  // during either find Clicking() true.
  clicking_ = true;
  LRESULT r = DefaultProcessing();
  return r;
}

LRESULT DiffList::EvLButtonUp(WPARAM, LPARAM) {
  LRESULT r = DefaultProcessing();
  clicking_ = false;
  return r;
}

LRESULT DiffList::EvKillFocus(WPARAM, LPARAM) {
  clicking_ = false;
  SetSelIndex(-1);
  return DefaultProcessing();
}

LRESULT DiffList::EvSetFont(WPARAM, LPARAM) {
  // The default handling is left out: rows are drawn with DisplayFont(), whatever font the message
  // carries.
  Refresh(true);
  return 0;
}

void DiffList::CopySelection() {
  // The text of every selected row that is not a filler, each with "\r\n",
  // in one block with its NUL.
  std::string text;
  int sel = GetSelIndex();
  for (int i = 0; i < model_.Count(); ++i) {
    const ViewLine *v = model_.Row(i);
    if (!(i == sel || v->selected) || !v->line) continue;
    text += v->line->text;
    text += "\r\n";
  }
  // With nothing to copy, the clipboard keeps its contents.
  if (text.empty()) return;
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, text.size() + 1);
  if (!g) return;
  if (char *p = static_cast<char *>(GlobalLock(g))) {
    memcpy(p, text.c_str(), text.size() + 1);
    GlobalUnlock(g);
  }
  if (!OpenClipboard(GetHandle())) {
    GlobalFree(g);
    return;
  }
  EmptyClipboard();
  // On success the system owns the block and it must not be freed; on failure it is still ours.
  if (!SetClipboardData(CF_TEXT, g)) GlobalFree(g);
  CloseClipboard();
}
