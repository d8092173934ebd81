// The Compare dialog, the file dialogs, Colors, Comments, Font and About.
#include "dialogs.h"

#include <cstdio>
#include <cstring>

#include "child.h"

// Outlives the Compare dialog: the file lists and the three ignore options are read from here when
// it opens, and the options are written back only when OK succeeds.
DiffInfoStruct g_DiffInfo;

// The index is the swatch's control id less IDC_SWATCH0, so the order must match the ids. Colours
// are looked up by exact value.
const COLORREF kPalette[16] = {
    RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(0, 0, 128),   RGB(128, 128, 128), RGB(128, 128, 0),
    RGB(128, 0, 128),   RGB(0, 128, 128), RGB(192, 192, 192), RGB(255, 0, 0), RGB(0, 255, 0),     RGB(0, 0, 255),
    RGB(255, 255, 255), RGB(255, 255, 0), RGB(255, 0, 255), RGB(0, 255, 255)};
// Runs parallel to kPalette: white captions on the first eight colours, black on the last eight.
// Reordering one table means reordering the other.
const COLORREF kPaletteCaption[16] = {
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(0, 0, 0)};

// ---------------------------------------------------------------- centring

void CentreDialog(HWND dlg) {
  static int ws = GetSystemMetrics(SM_CXSCREEN), hs = GetSystemMetrics(SM_CYSCREEN);  // once per run
  RECT d, p;
  GetWindowRect(dlg, &d);
  HWND parent = GetParent(dlg);
  // Without a parent the screen itself is the area to centre in.
  if (!parent || !GetWindowRect(parent, &p)) p = RECT{0, 0, ws, hs};
  int dw = d.right - d.left, dh = d.bottom - d.top;
  // For a parent from 100 to 900 and a dialog 300 wide, x is 100 + (800 - 300) / 2 = 350.
  int x = p.left + (p.right - p.left - dw) / 2, y = p.top + (p.bottom - p.top - dh) / 2;
  // If any edge would fall outside the primary screen, the parent is ignored and the dialog is
  // centred on that screen.
  if (!(x >= 0 && x + dw <= ws && y >= 0 && y + dh <= hs)) {
    x = (ws - dw) / 2;
    y = (hs - dh) / 2;
  }
  // The flags make the call ignore the null window and the zero sizes, so only the position
  // changes.
  SetWindowPos(dlg, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void ZEBDialog::SetupWindow() {
  CentreDialog(GetHandle());
  owl::Dialog::SetupWindow();
}

void ZEBDialog::ShowHelp(int context) { WinHelpA(GetHandle(), HelpPath(), HELP_CONTEXT, static_cast<ULONG_PTR>(context)); }

// ---------------------------------------------------------------- file names

void NormaliseCase(char *name) {
  static int lower = -1;  // read once per run
  if (lower < 0) {
    char v[10];
    // The default "yes" keeps the case of names; any other value, compared without regard to case,
    // turns lowering on.
    ProfileString(IDS_SEC_OPTIONS, IDS_KEY_PRESERVECASE, v, sizeof v, LoadText(IDS_YES, "yes").c_str());
    lower = lstrcmpiA(v, "yes") != 0;
  }
  // Lowers in place, so the caller must pass a writable string.
  if (lower && name) CharLowerA(name);
}

void SetHistoryFile(owl::ComboBoxData &history, const char *name) {
  std::string s = name ? name : "";
  // NormaliseCase writes to its argument, so it gets a terminated copy rather than the caller's
  // name.
  std::vector<char> buf(s.begin(), s.end());
  buf.push_back(0);
  NormaliseCase(buf.data());
  history.AddString(buf.data(), true);
}

std::string SelectedFile(const owl::ComboBoxData &history) { return history.selection; }

namespace {

// This buffer and the filter index sit outside the function so that they carry over from one file
// dialog to the next, whether for opening or saving.
char g_customFilter[41];
DWORD g_filterIndex;

class CentredFileDialog : public owl::FileDialog {
 public:
  using owl::FileDialog::FileDialog;
  void SetupWindow() override { CentreDialog(GetHandle()); }
};

bool FileDialog(owl::Window *owner, const char *title, char *buf, DWORD size, bool save) {
  if (!buf || !size) return false;
  // The dialog starts without a proposed name, and the caller's old text is gone even if the user
  // cancels.
  memset(buf, 0, size);
  owl::FileDialog::Data data;
  // Saving accepts a new name but asks before creating or overwriting; opening insists on an
  // existing path and file.
  data.Flags = save ? (OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_CREATEPROMPT | OFN_ENABLEHOOK)
                    : (OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_ENABLEHOOK);
  data.Filter = LoadText(IDS_FILTER);
  data.CustomFilter = g_customFilter;
  data.CustomFilterSize = sizeof g_customFilter;
  data.FilterIndex = g_filterIndex;
  data.FileName = buf;
  data.FileNameSize = size;
  // Switched on just for the time the dialog runs; the matching call after Execute must be reached
  // on both OK and Cancel.
  if (owl::Application *app = owl::Application::Current()) app->EnableCtl3d(true);
  CentredFileDialog dlg(owner, data, save, title);
  bool ok = dlg.Execute() == IDOK;
  if (owl::Application *app = owl::Application::Current()) app->EnableCtl3d(false);
  // A cancelled dialog leaves the remembered filter as it was.
  if (ok) g_filterIndex = data.FilterIndex;
  buf[size - 1] = 0;
  return ok;
}

}  // namespace

bool OpenFileDialog(owl::Window *owner, const char *title, char *buf, DWORD size) {
  return FileDialog(owner, title, buf, size, false);
}

bool SaveFileDialog(owl::Window *owner, const char *title, char *buf, DWORD size) {
  return FileDialog(owner, title, buf, size, true);
}

// ---------------------------------------------------------------- Compare Files

SelectFilesDlg::SelectFilesDlg(owl::Window *parent) : ZEBDialog(parent, IDD_COMPARE, 15) {
  // The limit of 515 characters fits the 516-byte buffers in CmBrowse and CmOk with their
  // terminator. The combo boxes have transfer buffers, while the check boxes are copied by hand in
  // SetupWindow and CmOk.
  combo_[0] = new owl::ComboBox(this, IDC_FILE1, 515);
  combo_[0]->SetTransferBuffer(&g_DiffInfo.file1);
  combo_[1] = new owl::ComboBox(this, IDC_FILE2, 515);
  combo_[1]->SetTransferBuffer(&g_DiffInfo.file2);
  checks_[0] = new owl::CheckBox(this, IDC_IGNOREBLANKS);
  checks_[1] = new owl::CheckBox(this, IDC_IGNORECASE);
  checks_[2] = new owl::CheckBox(this, IDC_IGNOREWHITE);
}

void SelectFilesDlg::SetupWindow() {
  ZEBDialog::SetupWindow();
  checks_[0]->SetCheck(g_DiffInfo.IgnoreBlanks ? BST_CHECKED : BST_UNCHECKED);
  checks_[1]->SetCheck(g_DiffInfo.IgnoreCase ? BST_CHECKED : BST_UNCHECKED);
  checks_[2]->SetCheck(g_DiffInfo.IgnoreWhiteSpace ? BST_CHECKED : BST_UNCHECKED);
}

void SelectFilesDlg::CmBrowse() {
  // Pressing Browse takes the focus from the combo box, so the target is the one that Focus1 or
  // Focus2 noted last.
  int k = remembered_ == IDC_FILE1 ? 0 : 1;
  char title[128];
  snprintf(title, sizeof title, LoadText(IDS_SELECTFILE, "Select Compare File %d").c_str(), k + 1);
  static char buf[516];
  if (!OpenFileDialog(this, title, buf, sizeof buf)) return;
  NormaliseCase(buf);
  combo_[k]->SetText(buf);
  // Moves on to the other box, so that browsing twice in a row fills both names.
  combo_[1 - k]->SetFocus();
  remembered_ = k ? IDC_FILE1 : IDC_FILE2;
}

// Checks and stores the two names in turn. A bad name beeps, shows a message, puts the focus in
// its box and keeps the dialog open; the options in g_DiffInfo are then unchanged, though the
// first list may already have been reordered.
void SelectFilesDlg::CmOk() {
  for (int k = 0; k < 2; ++k) {
    char name[516] = "";
    GetWindowTextA(combo_[k]->GetHandle(), name, 516);
    if (!name[0] || GetFileAttributesA(name) == INVALID_FILE_ATTRIBUTES) {
      MessageBeep(MB_ICONWARNING);
      ShowMessageText(MB_OK | MB_ICONEXCLAMATION, LoadText(k ? IDS_BADFILE2 : IDS_BADFILE1).c_str());
      combo_[k]->SetFocus();
      return;
    }
    char full[516];
    DWORD n = GetFullPathNameA(name, sizeof full, full, nullptr);
    // GetFullPathNameA returns 0 on failure and the needed size when the buffer is too small; in
    // both cases the name is kept as typed.
    if (!n || n >= sizeof full) lstrcpynA(full, name, sizeof full);
    NormaliseCase(full);
    // Removes earlier copies of the name, so that inserting it at the top moves it there without a
    // duplicate. Counting down keeps the remaining indexes valid while entries are deleted.
    for (int i = combo_[k]->GetCount() - 1; i >= 0; --i)
      if (combo_[k]->GetString(i) == full) combo_[k]->DeleteString(i);
    combo_[k]->InsertString(full, 0);
    combo_[k]->SetSelIndex(0);
  }
  g_DiffInfo.IgnoreBlanks = checks_[0]->GetCheck() == BST_CHECKED;
  g_DiffInfo.IgnoreCase = checks_[1]->GetCheck() == BST_CHECKED;
  g_DiffInfo.IgnoreWhiteSpace = checks_[2]->GetCheck() == BST_CHECKED;
  ZEBDialog::CmOk();
}

// ---------------------------------------------------------------- colour buttons

namespace {
HPEN g_pens[3];  // highlight, shadow, black: shared by every colour button
int g_penUsers;
}  // namespace

// Deletes any old pens first, so it serves both the first creation and a change of the system
// colours.
void ColourButton::MakePens() {
  for (HPEN &p : g_pens)
    if (p) DeleteObject(p), p = nullptr;
  g_pens[0] = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  g_pens[1] = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  g_pens[2] = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
}

ColourButton::ColourButton(owl::Window *parent, int id, int style, COLORREF text, COLORREF back)
    : owl::Button(parent, id), text_(text), back_(back), style_(style) {
  // The first button makes the shared pens and the destructor of the last one deletes them, so the
  // count must change exactly once in each.
  if (g_penUsers++ == 0) MakePens();
  brush_ = CreateSolidBrush(back_);
}

ColourButton::~ColourButton() {
  if (brush_) DeleteObject(brush_);
  if (--g_penUsers == 0)
    for (HPEN &p : g_pens)
      if (p) DeleteObject(p), p = nullptr;
}

void ColourButton::SetColours(COLORREF text, COLORREF back) {
  text_ = text;
  // The brush depends on the background alone; a new text colour needs just the repaint.
  if (back != back_ || !brush_) {
    back_ = back;
    if (brush_) DeleteObject(brush_);
    brush_ = CreateSolidBrush(back_);
  }
  Invalidate(false);
}

void ColourButton::SetPressed(bool on) {
  // SelectKind calls this for all six kinds, and those whose state stays the same are not
  // repainted.
  if (pressed_ == on) return;
  pressed_ = on;
  Invalidate(false);
}

void ColourButton::SetCaption(const char *c) {
  if (GetText() == (c ? c : "")) return;
  owl::Button::SetCaption(c);
  Invalidate(false);
}

LRESULT ColourButton::EvSysColorChange(WPARAM, LPARAM) {
  MakePens();
  if (brush_) DeleteObject(brush_);
  brush_ = CreateSolidBrush(back_);
  Invalidate(false);
  return DefaultProcessing();
}

LRESULT ColourButton::EvRButtonUp(WPARAM, LPARAM) {
  // A palette swatch takes the focus on a right click; a kind button does not.
  if (style_ == 0) SetFocus();
  // The release is passed on as a WM_COMMAND with its own code, so ColourDlg::Dispatch can handle
  // it next to BN_CLICKED.
  if (Parent() && Parent()->GetHandle())
    ::SendMessageA(Parent()->GetHandle(), WM_COMMAND, MAKEWPARAM(Attr.id, CN_RIGHTRELEASE),
                   reinterpret_cast<LPARAM>(GetHandle()));
  return 0;
}

LRESULT ColourButton::EvDrawItem(WPARAM, LPARAM l) {
  auto *d = reinterpret_cast<DRAWITEMSTRUCT *>(l);
  if (!(d->itemAction & (ODA_DRAWENTIRE | ODA_SELECT | ODA_FOCUS))) return TRUE;
  HDC dc = d->hDC;
  RECT r = d->rcItem;
  // Refilling the whole face each time also wipes the previous focus rectangle, which
  // DrawFocusRect draws by XOR and which a second drawing would erase.
  FillRect(dc, &r, brush_);
  SetTextColor(dc, text_);
  SetBkColor(dc, back_);
  SetBkMode(dc, OPAQUE);
  HGDIOBJ oldPen = SelectObject(dc, g_pens[2]);
  // With the null brush, Rectangle draws the black border and leaves the filled face alone.
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, r.left, r.top, r.right, r.bottom);
  if (style_ == 2) {
    RECT in = r;
    InflateRect(&in, -1, -1);
    auto line = [&](HPEN p, int x0, int y0, int x1, int y1) {
      SelectObject(dc, p);
      MoveToEx(dc, x0, y0, nullptr);
      LineTo(dc, x1, y1);
    };
    // Light at the top left looks raised; swapping the two pens makes the button look sunken.
    HPEN tl = pressed_ ? g_pens[1] : g_pens[0], br = pressed_ ? g_pens[0] : g_pens[1];
    // LineTo leaves out its end point, so the four lines run round the bevel and each starts on
    // the corner the one before left undrawn.
    line(tl, in.left, in.bottom - 1, in.left, in.top);
    line(tl, in.left, in.top, in.right - 1, in.top);
    line(br, in.right - 1, in.top, in.right - 1, in.bottom - 1);
    line(br, in.right - 1, in.bottom - 1, in.left, in.bottom - 1);
  }
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  std::string caption = GetText();
  RECT t = r;
  // A kind button shifts its caption while it is the selected kind, a swatch while it is held
  // down.
  bool shifted = pressed_ || (style_ == 0 && (d->itemState & ODS_SELECTED));
  if (shifted) OffsetRect(&t, 2, 2);
  // The caption uses the parent's font, which must be selected before the text is drawn or
  // measured.
  HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageA(Parent()->GetHandle(), WM_GETFONT, 0, 0)));
  DrawTextA(dc, caption.c_str(), static_cast<int>(caption.size()), &t, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  if (d->itemState & ODS_FOCUS) {
    RECT f;
    if (style_ == 2) {
      SIZE s;
      std::string plain;
      // The '&' marks a mnemonic and is not drawn, so it must not count towards the width.
      for (size_t i = 0; i < caption.size(); ++i)
        if (caption[i] != '&') plain += caption[i];
      GetTextExtentPoint32A(dc, plain.c_str(), static_cast<int>(plain.size()), &s);
      int cx = (t.left + t.right) / 2, cy = (t.top + t.bottom) / 2;
      // Built around the shifted caption: a text 40 by 14 gets a frame 42 by 15.
      f = RECT{cx - s.cx / 2 - 1, cy - s.cy / 2, cx + s.cx / 2 + 1, cy + s.cy / 2 + 1};
    } else {
      f = r;
      InflateRect(&f, -2, -2);
    }
    DrawFocusRect(dc, &f);
  }
  SelectObject(dc, oldFont);
  return TRUE;
}

// ---------------------------------------------------------------- Select Colors

ColourDlg::ColourDlg(owl::Window *parent) : ZEBDialog(parent, IDD_COLOURS, 48) {
  // Edits stay in this copy and in the buttons, so leaving without OK does not touch g_colours.
  // The copy has eight entries but six can be edited; the other two go back unchanged.
  memcpy(copy_, g_colours, sizeof copy_);
  for (int i = 0; i < 6; ++i) kinds_[i] = new ColourButton(this, IDC_KIND0 + i, 2, copy_[i].fg, copy_[i].bg);
  for (int i = 0; i < 16; ++i)
    swatches_[i] = new ColourButton(this, IDC_SWATCH0 + i, 0, kPaletteCaption[i], kPalette[i]);
}

void ColourDlg::SetupWindow() {
  ZEBDialog::SetupWindow();
  SelectKind(0);
}

// Makes the kinds act like radio buttons: one is pressed, and the swatches then show and change
// that one's colours.
void ColourDlg::SelectKind(int k) {
  current_ = k;
  for (int i = 0; i < 6; ++i) kinds_[i]->SetPressed(i == k);
  Refresh();
}

void ColourDlg::Refresh() {
  // "BG" on the background's swatch, "FG" on the foreground's (FG wins).
  COLORREF fg = kinds_[current_]->Text(), bg = kinds_[current_]->Back();
  std::string fgText = LoadText(IDS_FG, "FG"), bgText = LoadText(IDS_BG, "BG");
  // A colour that is not in the palette leaves its label off every swatch.
  for (int i = 0; i < 16; ++i)
    swatches_[i]->SetCaption(kPalette[i] == fg ? fgText.c_str() : kPalette[i] == bg ? bgText.c_str() : "");
}

// A left click on a swatch sets the current kind's text colour, a right click its background.
// Refresh must follow so that the FG and BG labels move.
bool ColourDlg::Dispatch(owl::Event &e) {
  if (e.kind == owl::Event::kNotify) {
    int id = static_cast<int>(e.id);
    if (id >= IDC_KIND0 && id < IDC_KIND0 + 6 && e.code == BN_CLICKED) {
      SelectKind(id - IDC_KIND0);
      return true;
    }
    if (id >= IDC_SWATCH0 && id < IDC_SWATCH0 + 16) {
      ColourButton *k = kinds_[current_];
      COLORREF c = kPalette[id - IDC_SWATCH0];
      if (e.code == BN_CLICKED) {
        k->SetColours(c, k->Back());
        Refresh();
        return true;
      }
      if (e.code == CN_RIGHTRELEASE) {
        k->SetColours(k->Text(), c);
        Refresh();
        return true;
      }
    }
  }
  return ZEBDialog::Dispatch(e);
}

void ColourDlg::CmOk() {
  for (int i = 0; i < 6; ++i) {
    copy_[i].fg = kinds_[i]->Text();
    copy_[i].bg = kinds_[i]->Back();
    copy_[i].set = 1;
  }
  memcpy(g_colours, copy_, sizeof g_colours);
  // Must come after the memcpy, which would put the old colours back.
  g_colours[EMPTY_LINES] = g_colours[NORMAL_LINES];
  DiffChild::MakeLabelBrushes();
  Destroy(IDOK);
}

// ---------------------------------------------------------------- Comments, Font, About

CommentDlg::CommentDlg(owl::Window *parent) : ZEBDialog(parent, IDD_COMMENTS, 56) {
  // The limit of 24 characters matches the 25-byte buffers in CmOk. The pointers are not kept, as
  // the other methods reach the fields by id.
  new owl::Edit(this, IDC_COMMENTLEFT, 24);
  new owl::Edit(this, IDC_COMMENTRIGHT, 24);
}

void CommentDlg::SetupWindow() {
  ZEBDialog::SetupWindow();
  SetDlgItemTextA(GetHandle(), IDC_COMMENTLEFT, CommentBegin());
  SetDlgItemTextA(GetHandle(), IDC_COMMENTRIGHT, CommentEnd());
}

void CommentDlg::CmOk() {
  char a[25] = "", b[25] = "";
  GetDlgItemTextA(GetHandle(), IDC_COMMENTLEFT, a, sizeof a);
  GetDlgItemTextA(GetHandle(), IDC_COMMENTRIGHT, b, sizeof b);
  // SaveComments takes no arguments, so the new texts have to be set before it runs.
  SetComments(a, b);
  SaveComments();
  Destroy(IDOK);
}

void DuoChooseFontDialog::SetupWindow() { CentreDialog(GetHandle()); }

void AboutDlg::SetupWindow() {
  CentreDialog(GetHandle());
  owl::Dialog::SetupWindow();
  SetDlgItemTextA(GetHandle(), IDC_ABOUTPRODUCT, LoadText(IDS_PRODUCT).c_str());
  SetDlgItemTextA(GetHandle(), IDC_ABOUTVERSION, LoadText(IDS_VERSION).c_str());
  SetDlgItemTextA(GetHandle(), IDC_ABOUTNOTICE, LoadText(IDS_NOTICE).c_str());
  MEMORYSTATUS ms = {};
  // GlobalMemoryStatus expects the structure's size to be filled in beforehand.
  ms.dwLength = sizeof ms;
  GlobalMemoryStatus(&ms);
  char b[64];
  // Whole kilobytes, rounded down: 8388608 free bytes show as "8192 KB".
  snprintf(b, sizeof b, "%lu%s", static_cast<unsigned long>(ms.dwAvailPhys / 1024), LoadText(IDS_KB, " KB").c_str());
  SetDlgItemTextA(GetHandle(), IDC_ABOUTMEMORY, b);
}
