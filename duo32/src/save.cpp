// Saving differences and printing.
#include "save.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "child.h"

// ---------------------------------------------------------------- saving

int SaveDiffs(const ViewModel &rows, int paneKind, DLList &hunks, const char *path, const char *name1,
              const char *name2) {
  // A row knows its hunk only by number, so the list is copied to a vector for lookup by index.
  std::vector<DiffHunk *> hs;
  for (auto *h = static_cast<DiffHunk *>(hunks.First()); h; h = static_cast<DiffHunk *>(hunks.Next())) hs.push_back(h);
  std::string begin = LoadText(IDS_FENCEBEGIN, "***** %s  BEGINS *****");
  std::string end = LoadText(IDS_FENCEEND, "***** %s  ENDS   *****");
  const char *cb = CommentBegin(), *ce = CommentEnd();
  // Text mode turns each "\n" into a carriage return and line feed on Windows.
  FILE *f = fopen(path, "w");
  if (!f) return 0;
  LineWriter out(f);
  auto put = [&](const char *s) { out.Put(s); };
  // A fence line: the comments literally, the description through the
  // string's format.
  auto fence = [&](const std::string &format, const std::string &desc) {
    // The description replaces the "%s", so the two lengths together plus 16 leave room for the
    // result and its NUL.
    std::vector<char> mid(format.size() + desc.size() + 16);
    snprintf(mid.data(), mid.size(), format.c_str(), desc.c_str());
    put(cb);
    put(" ");
    put(mid.data());
    put(" ");
    put(ce);
    put(" \n");
  };
  // current is the hunk of the last row written, -1 for common rows. desc outlives the row that
  // set it, so the end fence repeats the text of its begin fence.
  int current = -1, lastSide = -1;
  bool open = false, afterFiller = false;
  std::string desc;
  for (int i = 0; i < rows.Count() && out.Ok(); ++i) {
    const ViewLine *v = rows.Row(i);
    bool filler = v->line == nullptr;
    int hunk = ViewModel::HunkOf(v);
    // A filler closes the open fence without starting another. afterFiller forces the test on the
    // next real row even if its hunk number equals current, because the fence has been closed in
    // between.
    if (filler || afterFiller || hunk != current) {
      // Only an open hunk is closed: no end fence without its begin.
      if (open) fence(end, desc);
      open = false;
      if (!filler && hunk >= 0 && hunk < static_cast<int>(hs.size())) {
        desc = DescribeHunk(hs[static_cast<size_t>(hunk)], name1, name2);
        fence(begin, desc);
        open = true;
      }
    }
    if (!filler) {
      // A 'c' hunk has lines of both files, so in the combined view a heading with the file's name
      // is written when the side changes: file 1's lines followed by file 2's give two headings.
      if (paneKind == kPaneCombined && v->line->op == 'c' && v->line->side != lastSide) {
        put(cb);
        put(" ===== ");
        put(v->line->side == kSideFile1 ? name1 : name2);
        put(" ===== ");
        put(ce);
        put("\n");
        lastSide = v->line->side;
      }
      // Only real rows get here; fillers align the panes on screen and leave no blank lines in the
      // file.
      put(v->line->text);
      put("\n");
      current = hunk;
    }
    afterFiller = filler;
  }
  if (open) fence(end, desc);
  // The writer must be flushed before the stream is checked and closed. fclose can fail too, as it
  // writes what the C library still buffers, so its result counts; it runs whatever went wrong
  // before.
  bool ok = out.Flush();
  if (ferror(f)) ok = false;
  if (fclose(f) != 0) ok = false;
  return ok ? 1 : 0;
}

namespace {

// Static storage shared by all comparison windows: each dialog is handed its slot's buffer as the
// last one left it.
char g_savePath[3][516];  // file 1, file 2, combined and merge

// Serves failures to open and to write alike, since both saving functions answer 0 for either.
void SaveFailed(const char *path) {
  ShowMessageBox(MB_OK | MB_ICONEXCLAMATION, "%s\n%s", LoadText(IDS_OPENFAILED).c_str(), path);
}

}  // namespace

void DiffChild::CmSave() {
  if (merge_) {
    if (!SaveFileDialog(this, LoadText(IDS_SAVEMERGE).c_str(), g_savePath[2], sizeof g_savePath[2])) return;
    if (!merge_->SaveMerge(g_savePath[2])) SaveFailed(g_savePath[2]);
    return;
  }
  const char *n1 = label1_.c_str(), *n2 = label2_.c_str();
  // False for a cancelled dialog as well as for a failed save; only the failure shows a message.
  auto save = [&](int slot, unsigned title, DiffList *pane) {
    if (!SaveFileDialog(this, LoadText(title).c_str(), g_savePath[slot], sizeof g_savePath[slot])) return false;
    if (!SaveDiffs(pane->Model(), pane->PaneKind(), diff_->Hunks(), g_savePath[slot], n1, n2)) {
      SaveFailed(g_savePath[slot]);
      return false;
    }
    return true;
  };
  switch (viewMode_) {
    case 0: save(0, IDS_SAVEFILE1, pane1_); break;
    case 1: save(1, IDS_SAVEFILE2, pane2_); break;
    case 2: save(2, IDS_SAVECOMBINED, combined_); break;
    default:
      // The second file only after the first was chosen and saved.
      if (save(0, IDS_SAVEFILE1, pane1_)) save(1, IDS_SAVEFILE2, pane2_);
  }
}

// ---------------------------------------------------------------- printing

std::string PrintTitle(const std::string &label1, const std::string &label2) {
  std::string t = label1 + " : " + label2;
  if (t.size() > 255) t.resize(255);
  return t;
}

// Maps the desktop's size onto the page, so that the display font prints in its screen
// proportions. The isotropic mode uses the smaller of the two scales: a 1920 x 1080 desktop on a
// 4800 x 6600 page scales by 2.5, and the logical page becomes 1920 x 2640.
ScreenMapping::ScreenMapping(HDC dc, SIZE page) : dc_(dc) {
  saved_ = SaveDC(dc);
  RECT desk;
  GetWindowRect(GetDesktopWindow(), &desk);
  SetMapMode(dc, MM_ISOTROPIC);
  // In MM_ISOTROPIC the window extent must be set before the viewport extent, which Windows then
  // adjusts to keep the scales equal.
  SetWindowExtEx(dc, desk.right - desk.left, desk.bottom - desk.top, nullptr);
  SetViewportExtEx(dc, page.cx, page.cy, nullptr);
  POINT p = {page.cx, page.cy};
  DPtoLP(dc, &p, 1);
  logical_ = SIZE{p.x, p.y};
  IntersectClipRect(dc, 0, 0, p.x, p.y);
}

// Undoes the mapping and the clipping, and also the text colour and background mode that the page
// drawing leaves changed.
ScreenMapping::~ScreenMapping() { RestoreDC(dc_, saved_); }

DuoPrintout::DuoPrintout(const std::string &title) : owl::Printout(title.c_str()) {}

// Works out the layout that the other methods rely on, so it has to run before GetDialogInfo and
// PrintPage. Sizes are in the logical units of ScreenMapping, not device pixels.
void DuoPrintout::SetPrintParams(owl::Dc *dc, SIZE pageSize) {
  owl::Printout::SetPrintParams(dc, pageSize);
  device_ = pageSize;
  HDC h = dc->GetHandle();
  ScreenMapping map(h, pageSize);
  page_ = map.LogicalPage();
  HGDIOBJ old = SelectObject(h, DisplayFont());
  SIZE s = {0, 0};
  GetTextExtentPoint32A(h, title_.c_str(), static_cast<int>(title_.size()), &s);
  // An empty title measures 0 high; the font's own height takes its place.
  if (s.cy <= 0) {
    TEXTMETRICA tm;
    GetTextMetricsA(h, &tm);
    s.cy = tm.tmHeight;
  }
  SelectObject(h, old);
  // h_ is a divisor below and must not be 0.
  h_ = s.cy > 0 ? s.cy : 1;
  header_ = RECT{0, 0, page_.cx, 3 * h_};
  int rows;
  if (Footer()) {
    footer_ = RECT{0, page_.cy - 3 * h_ + 2, page_.cx - 1, page_.cy - 1};
    // Header and footer take three text rows each. A page 2640 high with rows of 16 holds (2640 -
    // 96) / 16 = 159 rows, or 162 without a footer.
    rows = (page_.cy - 6 * h_) / h_;
  } else {
    rows = (page_.cy - 3 * h_) / h_;
  }
  // A font taller than the page still prints a row a page.
  perPage_ = rows > 0 ? rows : 1;
  int n = Rows();
  // Rounded up: 200 rows at 159 a page make 2 pages.
  pages_ = n / perPage_ + (n % perPage_ ? 1 : 0);
}

void DuoPrintout::GetDialogInfo(int &minPage, int &maxPage, int &from, int &to) {
  minPage = from = 1;
  // With no rows pages_ is 0, but the range must not end before page 1.
  maxPage = to = pages_ > 0 ? pages_ : 1;
}

void DuoPrintout::Header(HDC dc, int page) {
  HGDIOBJ oldFont = SelectObject(dc, DisplayFont());
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  char b[64];
  snprintf(b, sizeof b, "%s %d", LoadText(IDS_PAGE, "Page:").c_str(), page);
  RECT r = header_;
  DrawTextA(dc, b, -1, &r, DT_RIGHT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  std::string t = "[ " + title_ + " ]";
  r = header_;
  DrawTextA(dc, t.c_str(), static_cast<int>(t.size()), &r, DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  // The pen must be out of the DC before it is deleted.
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  SelectObject(dc, oldFont);
}

void DuoPrintout::PrintPage(int page, RECT &, unsigned) {
  HDC dc = DC->GetHandle();
  // Set up anew for each page, as the destructor restores the DC when the page is done.
  ScreenMapping map(dc, device_);
  Header(dc, page);
  // Pages count from 1 and rows from 0: at 159 rows a page, page 3 starts with row 318.
  PrintRows(dc, (page - 1) * perPage_, header_.bottom);
  if (Footer()) Legend(dc);
}

void DuoPrintout::DrawLegend(HDC dc, const int *entries, const unsigned *names, const char *const *defaults, int n) {
  HGDIOBJ oldFont = SelectObject(dc, DisplayFont());
  HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
  FrameRect(dc, &footer_, black);
  DeleteObject(black);
  // n must not be 0. The 24 covers the left margin of 3 and the gaps of 4 between boxes: for six
  // boxes in a footer 1919 wide, w is 315 and the last box ends at 1913.
  int w = (footer_.right - footer_.left - 24) / n;
  int x = footer_.left + 3;
  for (int i = 0; i < n; ++i) {
    COLORREF fg, bg;
    GetColourEntry(entries[i], fg, bg);
    // The boxes take the middle of the footer's three text rows.
    RECT box = {x, footer_.top + h_, x + w, footer_.bottom - h_};
    HBRUSH b = CreateSolidBrush(bg);
    FillRect(dc, &box, b);
    DeleteObject(b);
    SetTextColor(dc, fg);
    SetBkMode(dc, TRANSPARENT);
    std::string name = LoadText(names[i], defaults[i]);
    DrawTextA(dc, name.c_str(), static_cast<int>(name.size()), &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    x += w + 4;
  }
  SelectObject(dc, oldFont);
}

PrintList::PrintList(const std::string &title, const ViewModel *pane1, const ViewModel *pane2, bool lineNumbers)
    : DuoPrintout(title), a_(pane1), b_(pane2), lineNumbers_(lineNumbers) {}

// With two panes, the longer one sets the number of pages.
int PrintList::Rows() const {
  int n = a_ ? a_->Count() : 0;
  if (b_ && b_->Count() > n) n = b_->Count();
  return n;
}

void PrintList::PrintRows(HDC dc, int first, int y) {
  for (int i = 0; i < perPage_; ++i, y += h_) {
    const ViewLine *a = a_ ? a_->Row(first + i) : nullptr;
    if (!b_) {
      // Row answers null past the end, which ends the last page early.
      if (!a) break;
      DrawRow(dc, RECT{0, y, page_.cx, y + h_}, a, lineNumbers_, false);
      continue;
    }
    const ViewLine *b = b_->Row(first + i);
    if (!a || !b) break;
    // Each pane gets half the page with 4 units between them: on a width of 1920, 0 to 958 and 962
    // to 1920.
    DrawRow(dc, RECT{0, y, page_.cx / 2 - 2, y + h_}, a, lineNumbers_, false);
    DrawRow(dc, RECT{page_.cx / 2 + 2, y, page_.cx, y + h_}, b, lineNumbers_, false);
  }
}

void PrintList::Legend(HDC dc) {
  static const int entries[] = {CHANGED_LINES, ADDED_LINES, DELETED_LINES, FILE1_LINES, FILE2_LINES, NORMAL_LINES};
  static const unsigned names[] = {IDS_CHANGEDTEXT, IDS_ADDEDTEXT, IDS_DELETEDTEXT,
                                   IDS_FILE1TEXT,   IDS_FILE2TEXT, IDS_NORMALTEXT};
  static const char *const defaults[] = {"Changed Text", "Added Text",  "Deleted Text",
                                         "File 1 Text",  "File 2 Text", "Normal Text"};
  // The three tables run in parallel, and the count passed must match their length.
  DrawLegend(dc, entries, names, defaults, 6);
}

PrintSummary::PrintSummary(const std::string &title, std::vector<std::string> lines)
    : DuoPrintout(title), lines_(std::move(lines)) {}

void PrintSummary::PrintRows(HDC dc, int first, int y) {
  HGDIOBJ oldFont = SelectObject(dc, DisplayFont());
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkMode(dc, TRANSPARENT);
  for (int i = 0; i < perPage_ && first + i < Rows(); ++i, y += h_) {
    const std::string &s = lines_[static_cast<size_t>(first + i)];
    RECT r = {0, y, page_.cx, y + h_};
    DrawTextA(dc, s.c_str(), static_cast<int>(s.size()), &r,
              DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_EXPANDTABS | DT_NOPREFIX);
  }
  SelectObject(dc, oldFont);
}

// Holds a reference, so the model must outlive the printout.
PrintMerge::PrintMerge(const std::string &title, MergeModel &model, bool lineNumbers)
    : DuoPrintout(title), model_(model), lineNumbers_(lineNumbers) {}

void PrintMerge::PrintRows(HDC dc, int first, int y) {
  for (int i = 0; i < perPage_; ++i, y += h_) {
    MergeLine *m = model_.Row(first + i);
    if (!m) break;
    // A MergeLine is a ViewLine, so DrawRow prints it like a pane's row, markers included.
    DrawRow(dc, RECT{0, y, page_.cx, y + h_}, m, lineNumbers_, false);
  }
}

void PrintMerge::Legend(HDC dc) {
  // Edited rows have the same kind value as changed rows and so share their colour; markers are
  // drawn in the highlight's.
  static const int entries[] = {CHANGED_LINES, FILE1_LINES, FILE2_LINES, NORMAL_LINES, HIGHLIGHT};
  static const unsigned names[] = {IDS_EDITEDTEXT, IDS_FILE1TEXT, IDS_FILE2TEXT, IDS_NORMALTEXT, IDS_BLOCKMARKER};
  static const char *const defaults[] = {"Edited Text", "File 1 Text", "File 2 Text", "Normal Text", "Block Marker"};
  DrawLegend(dc, entries, names, defaults, 5);
}

void DiffChild::CmPrint() {
  if (!ThePrinter()) return;
  std::string title = PrintTitle(label1_, label2_);
  std::unique_ptr<owl::Printout> p;
  // An open merge goes before the view mode. The printouts refer to the models without copying
  // rows, and p is destroyed when this method returns.
  if (merge_)
    p = std::make_unique<PrintMerge>(title, merge_->Model(), lineNumbers_);
  else if (viewMode_ == 0)
    p = std::make_unique<PrintList>(title, &pane1_->Model(), nullptr, lineNumbers_);
  else if (viewMode_ == 1)
    p = std::make_unique<PrintList>(title, &pane2_->Model(), nullptr, lineNumbers_);
  else if (viewMode_ == 2)
    p = std::make_unique<PrintList>(title, &combined_->Model(), nullptr, lineNumbers_);
  else
    p = std::make_unique<PrintList>(title, &pane1_->Model(), &pane2_->Model(), lineNumbers_);
  ThePrinter()->Print(this, *p);
}

void DiffChild::CmPrintSummary() {
  if (!ThePrinter()) return;
  std::vector<std::string> lines;
  // The summary's lines are copied out of its list box, so this printout needs no model.
  for (int i = 0; i < summary_->GetCount(); ++i) lines.push_back(summary_->GetString(i));
  PrintSummary p(PrintTitle(label1_, label2_), std::move(lines));
  ThePrinter()->Print(this, p);
}
