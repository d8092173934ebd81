// Dialogs, controls, data transfer and validated edits.
#include "owl/dialog.h"

#include <algorithm>
#include <cstring>

namespace owl {

// Runs dialogs built from templates and moves data between their controls and the program's
// buffers. Execute or Create opens the window; WM_INITDIALOG then leads to SetupWindow, which
// attaches control objects to the template's controls and fills them from their transfer buffers.
// OK checks CanClose, reads the controls back and only then closes, while Cancel closes without
// either step. An edit with a validator also checks its text as it changes, undoing input that is
// refused. Most control methods are thin wrappers over window messages that return a neutral or
// error value while there is no window.
extern HINSTANCE g_instance;

namespace {

INT_PTR CALLBACK DialogThunk(HWND, UINT, WPARAM, LPARAM) {
  // Every message reaches the object first (the window is subclassed);
  // what it leaves goes to the dialog manager's default.
  return FALSE;
}

}  // namespace

// ---------------------------------------------------------------- dialog

Dialog::Dialog(Window *parent, const char *resource) : Window(parent) {
  // An integer resource id is a number held in a pointer and must be kept as it is. A real name is
  // copied, so the caller's string may go away; the null resource_ then makes Execute and Create
  // use the copy.
  if (IS_INTRESOURCE(resource)) {
    resource_ = resource;
  } else {
    resourceName_ = resource ? resource : "";
    resource_ = nullptr;
  }
  Attr.style = 0;
}

// Takes a window that is still open off the application's modeless list, which would otherwise
// keep the handle of a dialog whose object is gone.
Dialog::~Dialog() {
  if (hwnd_ && GetApplication()) GetApplication()->RemoveModeless(hwnd_);
}

int Dialog::Execute() {
  // An open dialog can't be run again; -1 is also what DialogBoxParamA returns when it fails.
  if (hwnd_) return -1;
  modal_ = true;
  setupDone_ = false;
  destroyed_ = false;
  const char *res = resource_ ? resource_ : resourceName_.c_str();
  // The object is announced just for the span of the call and withdrawn right after it, whether or
  // not a window came of it.
  ExpectCreation(this);
  // Blocks until EndDialog; the value passed to Destroy comes back here as the result.
  INT_PTR r = DialogBoxParamA(g_instance, res, parent_ ? parent_->GetHandle() : nullptr,
                              DialogThunk, reinterpret_cast<LPARAM>(this));
  ExpectCreation(nullptr);
  modal_ = false;
  if (hwnd_) Unbind();
  // Comes after modal_ is reset and the window is unbound, so the object is already in its closed
  // state at this point.
  if (Application *app = GetApplication()) app->ResumeThrow();
  return static_cast<int>(r);
}

bool Dialog::Create() {
  // An existing window counts as success and is left untouched.
  if (hwnd_) return true;
  modal_ = false;
  setupDone_ = false;
  destroyed_ = false;
  const char *res = resource_ ? resource_ : resourceName_.c_str();
  ExpectCreation(this);
  HWND h = CreateDialogParamA(g_instance, res, parent_ ? parent_->GetHandle() : nullptr,
                              DialogThunk, reinterpret_cast<LPARAM>(this));
  ExpectCreation(nullptr);
  // The handle joins the modeless list only once Created has accepted it.
  if (!Created(h, false)) return false;
  if (GetApplication()) GetApplication()->AddModeless(h);
  return true;
}

void Dialog::SetupWindow() {
  for (size_t i = 0; i < children_.size(); ++i) {
    Window *c = children_[i];
    auto *ctl = dynamic_cast<Control *>(c);
    // Only template controls that have no window yet are looked up here; other children are passed
    // over.
    if (c->GetHandle() || !ctl || !ctl->FromResource()) continue;
    // If the template has no control with this id, the object stays without a window and
    // TransferData skips it.
    if (HWND h = GetDlgItem(hwnd_, c->Attr.id)) c->Attach(h);
  }
  Window::SetupWindow();
  // Must follow the attaching above, because the transfer reaches only controls that have a
  // handle.
  TransferData(kSetData);
}

void Dialog::TransferData(TransferDirection dir) {
  for (size_t i = 0; i < children_.size(); ++i)
    if (auto *ctl = dynamic_cast<Control *>(children_[i]))
      if (ctl->GetHandle()) ctl->Transfer(dir);
}

// The order matters: a refusal by CanClose leaves the dialog open and the buffers unchanged, and
// the values must be read while the controls still exist.
void Dialog::CmOk() {
  if (!CanClose()) return;
  TransferData(kGetData);
  Destroy(IDOK);
}

// Skips both CanClose and the transfer, so invalid input can't block it and the buffers keep their
// old values.
void Dialog::CmCancel() { Destroy(IDCANCEL); }

// Asks CanClose as OK does, but doesn't read the controls back.
void Dialog::CloseWindow(int retVal) {
  if (CanClose()) Destroy(retVal);
}

void Dialog::Destroy(int retVal) {
  if (!hwnd_) return;
  // A modal dialog has to end through EndDialog, which makes DialogBoxParamA return retVal. For a
  // modeless one retVal is dropped, and the handle leaves the list before the window is destroyed.
  if (modal_) {
    EndDialog(hwnd_, retVal);
  } else {
    if (GetApplication()) GetApplication()->RemoveModeless(hwnd_);
    DestroyWindow(hwnd_);
  }
}

void Dialog::CommandChain(Chain &chain) { Window::CommandChain(chain); }

bool Dialog::Dispatch(Event &e) {
  if (e.kind == Event::kCommand && (e.id == IDOK || e.id == IDCANCEL)) {
    // With invoke unset, the command is reported as handled but not carried out.
    if (e.invoke) {
      MapFrame frame(this, e, [](EventHandler *, Event &) { return false; });
      if (e.id == IDOK) CmOk();
      else CmCancel();
    }
    return true;
  }
  // Reflected messages bypass this switch and go straight to Window::Dispatch.
  if (e.kind == Event::kMessage && !e.reflected) {
    switch (e.msg) {
      case WM_CREATE:
        // The template's controls come after WM_CREATE: set-up waits for
        // WM_INITDIALOG.
        e.result = DefProc(e.msg, e.wp, e.lp);
        return true;
      case WM_INITDIALOG: {
        // Focus is sampled on both sides of the set-up to see whether the set-up moved it.
        HWND before = GetFocus();
        // Keeps set-up to one run per window; Execute and Create clear the flag for the next one.
        if (!setupDone_) {
          setupDone_ = true;
          SetupWindow();
        }
        HWND after = GetFocus();
        // TRUE lets the dialog manager focus the first control, unless the
        // set-up chose a control itself.
        e.result = (after != before && after && IsChild(hwnd_, after)) ? FALSE : TRUE;
        return true;
      }
      case WM_CLOSE:
        // The dialog manager turns it into IDCANCEL.
        return false;
      // Covers a modeless window destroyed by some route other than Destroy. After Destroy the
      // handle is removed a second time, so RemoveModeless has to accept one that is no longer
      // listed.
      case WM_NCDESTROY:
        if (!modal_ && GetApplication()) GetApplication()->RemoveModeless(hwnd_);
        break;
    }
  }
  return Window::Dispatch(e);
}

// ---------------------------------------------------------------- controls

Control::Control(Window *parent, int id, const char *title, int x, int y, int w, int h)
    : Window(parent, title), fromResource_(false) {
  Attr.style = WS_CHILD | WS_VISIBLE;
  Attr.id = id;
  Attr.x = x;
  Attr.y = y;
  Attr.w = w;
  Attr.h = h;
}

// Sets only the id, since style, position and size come from the dialog template.
Control::Control(Window *parent, int resourceId) : Window(parent), fromResource_(true) {
  Attr.id = resourceId;
}

bool Control::Create() {
  // A template's control is bound when its dialog is set up; one that the
  // template lacks has no window.
  if (fromResource_) return true;
  return Window::Create();
}

Static::Static(Window *parent, int id, const char *text, int x, int y, int w, int h)
    : Control(parent, id, text, x, y, w, h) {
  Attr.style |= SS_LEFT;
}

Button::Button(Window *parent, int id, const char *text, int x, int y, int w, int h, bool isDefault)
    : Control(parent, id, text, x, y, w, h) {
  Attr.style |= WS_TABSTOP | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
}

GroupBox::GroupBox(Window *parent, int id, const char *text, int x, int y, int w, int h)
    : Control(parent, id, text, x, y, w, h) {
  Attr.style |= BS_GROUPBOX;
}

CheckBox::CheckBox(Window *parent, int id, const char *text, int x, int y, int w, int h)
    : Control(parent, id, text, x, y, w, h) {
  Attr.style |= WS_TABSTOP | BS_AUTOCHECKBOX;
}

int CheckBox::GetCheck() const {
  return hwnd_ ? static_cast<int>(SendMessage(BM_GETCHECK)) : BST_UNCHECKED;
}

void CheckBox::SetCheck(int state) {
  if (hwnd_) SendMessage(BM_SETCHECK, static_cast<WPARAM>(state));
}

void CheckBox::Transfer(TransferDirection dir) {
  if (!transfer_) return;
  // Any nonzero buffer value checks the box. Reading back gives 1 for BST_CHECKED only, so an
  // indeterminate box yields 0.
  if (dir == kSetData) SetCheck(*transfer_ ? BST_CHECKED : BST_UNCHECKED);
  else *transfer_ = GetCheck() == BST_CHECKED ? 1 : 0;
}

RadioButton::RadioButton(Window *parent, int id, const char *text, int x, int y, int w, int h)
    : CheckBox(parent, id, text, x, y, w, h) {
  // Button types are numbers in the low bits, not separate flags, so the old one must be cleared
  // first: 3 (auto check box) or'ed with 9 (auto radio button) would give 11, which is
  // BS_OWNERDRAW.
  Attr.style = (Attr.style & ~BS_AUTOCHECKBOX) | BS_AUTORADIOBUTTON;
}

// ---------------------------------------------------------------- edit

Edit::Edit(Window *parent, int id, const char *text, int x, int y, int w, int h, int limit,
           bool multiline)
    : Control(parent, id, text, x, y, w, h), limit_(limit) {
  Attr.style |= WS_BORDER | WS_TABSTOP | ES_LEFT;
  // ES_WANTRETURN lets Enter start a new line in a multiline edit instead of pressing the dialog's
  // default button.
  if (multiline)
    Attr.style |=
        ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | ES_AUTOHSCROLL | WS_VSCROLL | WS_HSCROLL;
  else Attr.style |= ES_AUTOHSCROLL;
}

Edit::Edit(Window *parent, int resourceId, int limit)
    : Control(parent, resourceId), limit_(limit) {}

Edit::~Edit() = default;

void Edit::SetupWindow() {
  // Applies a limit that was set before the window existed; zero or less leaves the control's own
  // default.
  if (limit_ > 0) SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(limit_));
  Control::SetupWindow();
}

void Edit::LimitText(int n) {
  limit_ = n;
  // Sending 0 asks Windows for its largest limit, so a negative n lifts the restriction. The limit
  // holds for typing, not for text set by the program.
  if (hwnd_) SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(n > 0 ? n : 0));
}

void Edit::GetSelection(int &start, int &end) const {
  // Both ends stay 0 when there is no window.
  DWORD s = 0, e = 0;
  if (hwnd_) SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
  start = static_cast<int>(s);
  end = static_cast<int>(e);
}

void Edit::SetSelection(int start, int end) {
  if (hwnd_) SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end);
}

// The edit takes over v and lets go of the validator it had; null turns validation off.
void Edit::SetValidator(Validator *v) { validator_.reset(v); }

// Lets the control process the message first and then judges the resulting text, so typing,
// replacing a selection and deleting need no separate handling. Text and selection are saved
// beforehand in order to undo a refused change.
LRESULT Edit::Validated() {
  if (!validator_ || !hwnd_) return DefaultProcessing();
  std::string before = GetText();
  int s, e;
  GetSelection(s, e);
  LRESULT r = DefaultProcessing();
  // The default processing may have led to the window's destruction, after which there is no text
  // to check.
  if (!hwnd_) return r;
  std::string after = GetText();
  // Input that leaves the text alone, such as a key that edits nothing, isn't validated.
  if (after == before) return r;
  // Room for a validator that fills the text out.
  size_t room = std::max<size_t>(after.size(), static_cast<size_t>(limit_ > 0 ? limit_ : 0)) + 64;
  std::vector<char> buf(room + 1, 0);
  memcpy(buf.data(), after.c_str(), after.size());
  // The validator may rewrite buf in place but isn't told its size, so what it adds must fit in
  // the spare room.
  if (!validator_->IsValidInput(buf.data(), false)) {
    SetWindowTextA(hwnd_, before.c_str());
    SetSelection(s, e);
    MessageBeep(0);
  } else {
    buf[room] = 0;
    // The text is set again only if the validator changed it, which leaves the caret alone during
    // ordinary typing; after a fill-in it moves to the end.
    if (strcmp(buf.data(), after.c_str()) != 0) {
      SetWindowTextA(hwnd_, buf.data());
      int n = static_cast<int>(strlen(buf.data()));
      SetSelection(n, n);
    }
  }
  return r;
}

LRESULT Edit::EvChange(WPARAM, LPARAM) { return Validated(); }

LRESULT Edit::EvKeyDown(WPARAM w, LPARAM) {
  // Delete edits the text on key down and produces no WM_CHAR, so it has to be validated here.
  if (w == VK_DELETE) return Validated();
  return DefaultProcessing();
}

bool Edit::CanClose() {
  // A disabled edit isn't checked, since the user couldn't correct it and the dialog could not be
  // accepted.
  if (validator_ && hwnd_ && IsWindowEnabled(hwnd_)) {
    std::string t = GetText();
    // This is the check of the finished text; IsValidInput above judges text that may still be
    // incomplete.
    if (!validator_->IsValid(t.c_str())) {
      validator_->Error(this);
      ::SetFocus(hwnd_);
      // Selects the whole text, so that typing replaces the rejected value.
      SetSelection(0, -1);
      return false;
    }
  }
  return Control::CanClose();
}

void Edit::Transfer(TransferDirection dir) {
  if (!transfer_ || !transferSize_) return;
  if (dir == kSetData) {
    // strnlen stops at the buffer's end, so a buffer filled completely without a NUL is still read
    // within bounds.
    std::string t(transfer_, strnlen(transfer_, transferSize_));
    SetWindowTextA(hwnd_, t.c_str());
  } else {
    // The size includes the NUL: a buffer of 8 receives at most 7 characters and longer text is
    // cut.
    GetWindowTextA(hwnd_, transfer_, static_cast<int>(transferSize_));
    transfer_[transferSize_ - 1] = 0;
  }
}

// ---------------------------------------------------------------- lists

void ListBoxData::AddString(const char *s, bool select) {
  // strings and itemData grow together, so one index serves both; a null string is stored as
  // empty.
  strings.push_back(s ? s : "");
  itemData.push_back(0);
  // A later selected string replaces an earlier choice, as there is room for one index only.
  if (select) selIndex = static_cast<int>(strings.size()) - 1;
}

void ListBoxData::Clear() {
  strings.clear();
  itemData.clear();
  selIndex = -1;
}

ListBox::ListBox(Window *parent, int id, int x, int y, int w, int h)
    : Control(parent, id, nullptr, x, y, w, h) {
  // LBS_SORT is left out, so strings stay in the order they were added and selIndex keeps pointing
  // at the intended one.
  Attr.style |= WS_BORDER | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY;
}

int ListBox::AddString(const char *s) {
  return hwnd_ ? static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s)))
               : LB_ERR;
}
int ListBox::InsertString(const char *s, int index) {
  return hwnd_ ? static_cast<int>(SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(index),
                                              reinterpret_cast<LPARAM>(s)))
               : LB_ERR;
}
int ListBox::DeleteString(int index) {
  return hwnd_ ? static_cast<int>(SendMessage(LB_DELETESTRING, static_cast<WPARAM>(index)))
               : LB_ERR;
}
void ListBox::ClearList() {
  if (hwnd_) SendMessage(LB_RESETCONTENT);
}
int ListBox::GetCount() const { return hwnd_ ? static_cast<int>(SendMessage(LB_GETCOUNT)) : 0; }
int ListBox::GetSelIndex() const {
  return hwnd_ ? static_cast<int>(SendMessage(LB_GETCURSEL)) : LB_ERR;
}
// An index of -1 clears the selection, and Windows answers LB_ERR for it even though that worked.
int ListBox::SetSelIndex(int index) {
  return hwnd_ ? static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(index))) : LB_ERR;
}
int ListBox::GetTopIndex() const {
  return hwnd_ ? static_cast<int>(SendMessage(LB_GETTOPINDEX)) : 0;
}
int ListBox::SetTopIndex(int index) {
  return hwnd_ ? static_cast<int>(SendMessage(LB_SETTOPINDEX, static_cast<WPARAM>(index))) : LB_ERR;
}
// A failed lookup comes back as LB_ERR cast to unsigned, the largest value, whereas a missing
// window gives 0.
uintptr_t ListBox::GetItemData(int index) const {
  return hwnd_ ? static_cast<uintptr_t>(SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(index)))
               : 0;
}
int ListBox::SetItemData(int index, uintptr_t data) {
  return hwnd_ ? static_cast<int>(SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(index),
                                              static_cast<LPARAM>(data)))
               : LB_ERR;
}
std::string ListBox::GetString(int index) const {
  if (!hwnd_) return std::string();
  LRESULT n = SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(index));
  if (n == LB_ERR || n < 0) return std::string();
  // LB_GETTEXTLEN leaves out the NUL that LB_GETTEXT writes, hence one extra character.
  std::string s(static_cast<size_t>(n) + 1, 0);
  LRESULT got =
      SendMessage(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&s[0]));
  // The reported count is used only if it lies in 1..n. With n = 5 and a result of -1, the
  // zero-filled buffer is measured instead and gives an empty string.
  s.resize(got > 0 && got <= n ? static_cast<size_t>(got)
                               : strnlen(s.c_str(), static_cast<size_t>(n)));
  return s;
}
int ListBox::GetItemHeight(int index) const {
  return hwnd_ ? static_cast<int>(SendMessage(LB_GETITEMHEIGHT, static_cast<WPARAM>(index))) : 0;
}
int ListBox::SetItemHeight(int index, int height) {
  return hwnd_ ? static_cast<int>(SendMessage(LB_SETITEMHEIGHT, static_cast<WPARAM>(index),
                                              MAKELPARAM(height, 0)))
               : LB_ERR;
}
void ListBox::SetHorizontalExtent(int extent) {
  if (hwnd_) SendMessage(LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(extent));
}

void ListBox::Transfer(TransferDirection dir) {
  if (!transfer_) return;
  if (dir == kSetData) {
    // Emptying the list first keeps a repeated transfer from doubling the items.
    ClearList();
    for (size_t i = 0; i < transfer_->strings.size(); ++i) {
      // Item data goes to the index returned, not to i, because a sorted template list may place
      // the string elsewhere.
      int at = AddString(transfer_->strings[i].c_str());
      if (at >= 0 && i < transfer_->itemData.size()) SetItemData(at, transfer_->itemData[i]);
    }
    SetSelIndex(transfer_->selIndex);
  } else {
    transfer_->Clear();
    int n = GetCount();
    for (int i = 0; i < n; ++i) {
      transfer_->strings.push_back(GetString(i));
      transfer_->itemData.push_back(GetItemData(i));
    }
    transfer_->selIndex = GetSelIndex();
  }
}

void ComboBoxData::AddString(const char *s, bool select) {
  strings.push_back(s ? s : "");
  itemData.push_back(0);
  if (select) Select(static_cast<int>(strings.size()) - 1);
}

// Keeps selection and selIndex in agreement. An index outside the list clears both: with 3
// strings, Select(3) gives -1 and an empty selection.
void ComboBoxData::Select(int index) {
  if (index >= 0 && index < static_cast<int>(strings.size())) {
    selIndex = index;
    selection = strings[static_cast<size_t>(index)];
  } else {
    selIndex = -1;
    selection.clear();
  }
}

void ComboBoxData::Clear() {
  strings.clear();
  itemData.clear();
  selection.clear();
  selIndex = -1;
}

ComboBox::ComboBox(Window *parent, int id, int x, int y, int w, int h, DWORD style, int limit)
    : Control(parent, id, nullptr, x, y, w, h), limit_(limit) {
  // The caller's style must supply the combo box kind, as none is set here.
  Attr.style |= WS_TABSTOP | WS_VSCROLL | style;
}

ComboBox::ComboBox(Window *parent, int resourceId, int limit)
    : Control(parent, resourceId), limit_(limit) {}

void ComboBox::SetupWindow() {
  if (limit_ > 0) SendMessage(CB_LIMITTEXT, static_cast<WPARAM>(limit_));
  Control::SetupWindow();
}

int ComboBox::AddString(const char *s) {
  return hwnd_ ? static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s)))
               : CB_ERR;
}
int ComboBox::InsertString(const char *s, int index) {
  return hwnd_ ? static_cast<int>(SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(index),
                                              reinterpret_cast<LPARAM>(s)))
               : CB_ERR;
}
int ComboBox::DeleteString(int index) {
  return hwnd_ ? static_cast<int>(SendMessage(CB_DELETESTRING, static_cast<WPARAM>(index)))
               : CB_ERR;
}
void ComboBox::ClearList() {
  if (hwnd_) SendMessage(CB_RESETCONTENT);
}
int ComboBox::GetCount() const { return hwnd_ ? static_cast<int>(SendMessage(CB_GETCOUNT)) : 0; }
int ComboBox::GetSelIndex() const {
  return hwnd_ ? static_cast<int>(SendMessage(CB_GETCURSEL)) : CB_ERR;
}
int ComboBox::SetSelIndex(int index) {
  return hwnd_ ? static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index))) : CB_ERR;
}
// The search starts behind index after and wraps round; -1 searches from the top. Windows ignores
// case here.
int ComboBox::FindStringExact(const char *s, int after) const {
  return hwnd_ ? static_cast<int>(SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(after),
                                              reinterpret_cast<LPARAM>(s)))
               : CB_ERR;
}
std::string ComboBox::GetString(int index) const {
  if (!hwnd_) return std::string();
  LRESULT n = SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(index));
  if (n == CB_ERR || n < 0) return std::string();
  std::string s(static_cast<size_t>(n) + 1, 0);
  LRESULT got =
      SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&s[0]));
  // Trusts the count only within 1..n, as in ListBox::GetString.
  s.resize(got > 0 && got <= n ? static_cast<size_t>(got)
                               : strnlen(s.c_str(), static_cast<size_t>(n)));
  return s;
}
uintptr_t ComboBox::GetItemData(int index) const {
  return hwnd_ ? static_cast<uintptr_t>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index)))
               : 0;
}
int ComboBox::SetItemData(int index, uintptr_t data) {
  return hwnd_ ? static_cast<int>(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index),
                                              static_cast<LPARAM>(data)))
               : CB_ERR;
}
void ComboBox::SetText(const char *t) {
  if (hwnd_) SetWindowTextA(hwnd_, t ? t : "");
}

void ComboBox::Transfer(TransferDirection dir) {
  if (!transfer_) return;
  if (dir == kSetData) {
    ClearList();
    for (size_t i = 0; i < transfer_->strings.size(); ++i) {
      int at = AddString(transfer_->strings[i].c_str());
      if (at >= 0 && i < transfer_->itemData.size()) SetItemData(at, transfer_->itemData[i]);
    }
    // An index that fits the filled list selects that item; otherwise selection is shown as free
    // text, which need not be in the list.
    if (transfer_->selIndex >= 0 && transfer_->selIndex < GetCount())
      SetSelIndex(transfer_->selIndex);
    else SetText(transfer_->selection.c_str());
  } else {
    transfer_->Clear();
    int n = GetCount();
    for (int i = 0; i < n; ++i) {
      transfer_->strings.push_back(GetString(i));
      transfer_->itemData.push_back(GetItemData(i));
    }
    int sel = GetSelIndex();
    // The low two bits hold the kind as a number: 1 simple, 2 drop-down, 3 drop-down list. They
    // are compared as a whole because testing single bits would also match the other kinds.
    if ((GetWindowLongA(hwnd_, GWL_STYLE) & 3) == CBS_DROPDOWNLIST) {
      transfer_->selIndex = sel;
      transfer_->selection = sel >= 0 ? GetString(sel) : std::string();
    } else {
      // What the edit field shows is the selection; its index is the item
      // that holds that text, if any.
      transfer_->selection = GetText();
      // The current index is tried first, so that among items with equal text the chosen one is
      // kept.
      transfer_->selIndex = (sel >= 0 && GetString(sel) == transfer_->selection)
                                ? sel
                                : FindStringExact(transfer_->selection.c_str());
      // Undoes a match that differs in case: typing "paris" finds "Paris", but the index becomes
      // -1 and the typed text stays in selection.
      if (transfer_->selIndex < 0 || GetString(transfer_->selIndex) != transfer_->selection)
        transfer_->selIndex = -1;
    }
  }
}

// ---------------------------------------------------------------- scroll bar

ScrollBar::ScrollBar(Window *parent, int id, int x, int y, int w, int h, bool horizontal)
    : Control(parent, id, nullptr, x, y, w, h) {
  Attr.style |= horizontal ? SBS_HORZ : SBS_VERT;
}

void ScrollBar::SetupWindow() {
  // Hands over the range stored before the window existed.
  SetScrollRange(hwnd_, SB_CTL, lo_, hi_, FALSE);
  Control::SetupWindow();
}

void ScrollBar::SetRange(int lo, int hi) {
  lo_ = lo;
  // A reversed range shrinks to one point: SetRange(5, 2) gives 5..5, which keeps lo_ <= hi_ for
  // the clamping in SetPosition.
  hi_ = hi < lo ? lo : hi;
  if (hwnd_) SetScrollRange(hwnd_, SB_CTL, lo_, hi_, TRUE);
}

void ScrollBar::GetRange(int &lo, int &hi) const {
  lo = lo_;
  hi = hi_;
}

int ScrollBar::GetPosition() const { return hwnd_ ? GetScrollPos(hwnd_, SB_CTL) : lo_; }

void ScrollBar::SetPosition(int pos) {
  if (pos < lo_) pos = lo_;
  if (pos > hi_) pos = hi_;
  // An unchanged position is not set again, which avoids a needless redraw; without a window the
  // position is dropped.
  if (hwnd_ && pos != GetPosition()) SetScrollPos(hwnd_, SB_CTL, pos, TRUE);
}

bool ScrollBar::HandleScrollCode(UINT code, int pos) {
  int now = GetPosition();
  switch (code) {
    case SB_LINEUP: now -= LineMagnitude; break;
    case SB_LINEDOWN: now += LineMagnitude; break;
    case SB_PAGEUP: now -= PageMagnitude; break;
    case SB_PAGEDOWN: now += PageMagnitude; break;
    case SB_TOP: now = lo_; break;
    case SB_BOTTOM: now = hi_; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      SCROLLINFO si = {};
      // The position in a scroll message has only 16 bits, so 70000 would arrive as 4464.
      // GetScrollInfo gives the full value, and pos is used only if that call isn't possible or
      // fails.
      si.cbSize = sizeof si;
      si.fMask = SIF_TRACKPOS;
      now = (hwnd_ && GetScrollInfo(hwnd_, SB_CTL, &si)) ? si.nTrackPos : pos;
      break;
    }
    // Other codes, such as SB_ENDSCROLL, count as handled and leave the position alone.
    default: return true;
  }
  // Steps may overshoot, since SetPosition clamps them: from 95 in a range of 0..100, a page of 10
  // gives 105 and ends at 100.
  SetPosition(now);
  return true;
}

}  // namespace owl
