// Common dialogs bound to objects through their hooks.
#include "owl/commdlg.h"

#include <vector>

namespace owl {

// Runs the Windows file and font dialogs as bound window objects. An Execute fills the system's
// record from data_, stores the object's address in lCustData and makes the blocking call. At
// WM_INITDIALOG the hook reads that address back and binds the object to the dialog's window.
// Finish then records the error, unbinds, and turns the outcome into IDOK or IDCANCEL.
extern HINSTANCE g_instance;

UINT_PTR CALLBACK CommonDialog::Hook(HWND h, UINT msg, WPARAM, LPARAM l) {
  if (msg != WM_INITDIALOG) return 0;
  // Both records carry the object in their lCustData.
  auto *ofn = reinterpret_cast<OPENFILENAMEA *>(l);
  auto *cf = reinterpret_cast<CHOOSEFONTA *>(l);
  LPARAM obj = 0;
  // One hook serves two record types, so the size field, which comes first in both, decides where
  // lCustData is read.
  if (ofn && ofn->lStructSize == sizeof(OPENFILENAMEA))
    obj = ofn->lCustData;
  else if (cf && cf->lStructSize == sizeof(CHOOSEFONTA))
    obj = cf->lCustData;
  if (auto *d = reinterpret_cast<CommonDialog *>(obj)) d->BindDialog(h);
  return TRUE;
}

// False leaves OK, Cancel, set-up and closing to the system dialog's own procedure, which must
// fill the record and end the call.
bool CommonDialog::Dispatch(Event &e) {
  if (e.kind == Event::kCommand && (e.id == IDOK || e.id == IDCANCEL)) return false;
  if (e.kind == Event::kMessage && (e.msg == WM_INITDIALOG || e.msg == WM_CLOSE)) return false;
  return Window::Dispatch(e);
}

void CommonDialog::BindDialog(HWND h) {
  if (hwnd_) return;
  Bind(h);
  setupDone_ = true;
  SetupWindow();
}

int CommonDialog::Finish(BOOL ok) {
  // CommDlgExtendedError gives 0 for a plain cancel, so a nonzero error_ means that the dialog
  // itself failed.
  error_ = ok ? 0 : CommDlgExtendedError();
  if (hwnd_) Unbind();
  if (Application *app = GetApplication()) app->ResumeThrow();
  return ok ? IDOK : IDCANCEL;
}

FileDialog::FileDialog(Window *parent, Data &data, bool save, const char *title)
    : CommonDialog(parent), data_(data), save_(save), dlgTitle_(title ? title : "") {}

LPARAM FileDialog::CustData(LPARAM initParam) { return reinterpret_cast<OPENFILENAMEA *>(initParam)->lCustData; }

int FileDialog::Execute() {
  // The filter: its last character separates the parts and becomes NUL.
  std::vector<char> filter(data_.Filter.begin(), data_.Filter.end());
  if (!filter.empty()) {
    char sep = filter.back();
    // With '|' last, "Text|*.txt|" becomes Text, NUL, *.txt, NUL; the NULs appended below end the
    // list.
    for (char &c : filter)
      if (c == sep) c = 0;
  }
  filter.push_back(0);
  filter.push_back(0);
  ofn_ = OPENFILENAMEA{};
  ofn_.lStructSize = sizeof ofn_;
  ofn_.hwndOwner = parent_ ? parent_->GetHandle() : nullptr;
  ofn_.hInstance = g_instance;
  ofn_.lpstrFilter = data_.Filter.empty() ? nullptr : filter.data();
  ofn_.lpstrCustomFilter = data_.CustomFilterSize >= 40 ? data_.CustomFilter : nullptr;
  ofn_.nMaxCustFilter = data_.CustomFilterSize;
  ofn_.nFilterIndex = data_.FilterIndex;
  ofn_.lpstrFile = data_.FileName;
  ofn_.nMaxFile = data_.FileNameSize;
  ofn_.lpstrInitialDir = data_.InitialDir;
  ofn_.lpstrTitle = dlgTitle_.empty() ? nullptr : dlgTitle_.c_str();
  ofn_.Flags = data_.Flags;
  ofn_.lpstrDefExt = data_.DefExt;
  ofn_.lCustData = reinterpret_cast<LPARAM>(this);
  // Without this flag no hook is installed, so the object stays unbound and Finish has no window
  // to release.
  if (data_.Flags & OFN_ENABLEHOOK) ofn_.lpfnHook = Hook;
  BOOL ok = save_ ? GetSaveFileNameA(&ofn_) : GetOpenFileNameA(&ofn_);
  if (ok) data_.FilterIndex = ofn_.nFilterIndex;
  return Finish(ok);
}

LPARAM ChooseFontDialog::CustData(LPARAM initParam) { return reinterpret_cast<CHOOSEFONTA *>(initParam)->lCustData; }

int ChooseFontDialog::Execute() {
  cf_ = CHOOSEFONTA{};
  cf_.lStructSize = sizeof cf_;
  cf_.hwndOwner = parent_ ? parent_->GetHandle() : nullptr;
  cf_.lpLogFont = &data_.LogFont;
  cf_.Flags = data_.Flags | CF_ENABLEHOOK;
  cf_.rgbColors = data_.Color;
  cf_.nFontType = data_.FontType;
  cf_.iPointSize = data_.PointSize;
  cf_.lCustData = reinterpret_cast<LPARAM>(this);
  cf_.lpfnHook = Hook;
  BOOL ok = ChooseFontA(&cf_);
  // ChooseFontA writes LogFont in place through its pointer; these three sit in cf_ and are copied
  // back only on OK.
  if (ok) {
    data_.Color = cf_.rgbColors;
    data_.FontType = cf_.nFontType;
    data_.PointSize = cf_.iPointSize;
  }
  return Finish(ok);
}

}  // namespace owl
