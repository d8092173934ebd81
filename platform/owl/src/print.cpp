// The printer and the page loop.
#include "owl/print.h"

#include <commdlg.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace owl {

// Lets the user choose a printer and runs a print job page by page. Printer keeps the device mode
// and name handles of the print dialog from one call to the next. Print first asks the printout
// for its page range on an information context, then shows the dialog and prints on the DC it
// returns. Meanwhile a modeless dialog offers Cancel; it works through g_abort and g_abortDialog,
// which are shared by the whole file, so only one job can run at a time. PrintTo makes the same
// printout calls on a caller's DC without dialogs.
extern HINSTANCE g_instance;

namespace {

// Set by the Cancel button, read by AbortProc and the page loop, and cleared by Print before each
// job.
bool g_abort;
HWND g_abortDialog;

// GDI calls this during the job, and FALSE stops it. Messages are pumped here because no message
// loop runs while Print is busy; without this a click on Cancel would not reach AbortDlgProc.
BOOL CALLBACK AbortProc(HDC, int) {
  MSG m;
  while (!g_abort && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    // Gives the dialog its keyboard handling, so that Esc arrives as IDCANCEL.
    if (!g_abortDialog || !IsDialogMessageA(g_abortDialog, &m)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }
  return !g_abort;
}

// Cancel only sets the flag; Print destroys the dialog when the page loop has ended.
INT_PTR CALLBACK AbortDlgProc(HWND, UINT msg, WPARAM w, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_COMMAND && LOWORD(w) == IDCANCEL) {
    g_abort = true;
    return TRUE;
  }
  return FALSE;
}

// The abort dialog's template, made in memory: a caption, a text and Cancel.
std::vector<WORD> AbortTemplate(const char *title) {
  // The template is a run of 16 bit words, with each DWORD stored low word first. Its fields must
  // keep this exact order.
  std::vector<WORD> t;
  auto dword = [&](DWORD d) {
    t.push_back(LOWORD(d));
    t.push_back(HIWORD(d));
  };
  auto text = [&](const char *s) {
    // The cast stops sign extension: the byte 0xE9 becomes 0x00E9, not 0xFFE9.
    for (; *s; ++s) t.push_back(static_cast<unsigned char>(*s));
    t.push_back(0);
  };
  // Each item must start on a DWORD boundary, so an odd count of words gets one word of padding:
  // 23 become 24.
  auto align = [&] {
    if (t.size() % 2) t.push_back(0);
  };
  dword(DS_MODALFRAME | DS_CENTER | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_VISIBLE);
  dword(0);
  // Must equal the number of item blocks below.
  t.push_back(2);  // items
  t.push_back(0);
  t.push_back(0);
  t.push_back(160);
  t.push_back(60);
  t.push_back(0);  // no menu
  t.push_back(0);  // standard class
  text("Printing");
  // DS_SETFONT in the style makes the system expect a point size and a face name here.
  t.push_back(8);
  text("MS Sans Serif");
  // The text.
  align();
  dword(WS_CHILD | WS_VISIBLE | SS_CENTER);
  dword(0);
  t.push_back(5);
  t.push_back(8);
  t.push_back(150);
  t.push_back(20);
  t.push_back(100);
  // 0xFFFF announces a predefined class by its atom, here the static control; the button below
  // does the same with 0x0080.
  t.push_back(0xFFFF);
  t.push_back(0x0082);
  std::string s = std::string("Printing ") + (title ? title : "");
  if (s.size() > 200) s.resize(200);
  text(s.c_str());
  t.push_back(0);
  // Cancel.
  align();
  dword(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON);
  dword(0);
  t.push_back(55);
  t.push_back(36);
  t.push_back(50);
  t.push_back(14);
  t.push_back(IDCANCEL);
  t.push_back(0xFFFF);
  t.push_back(0x0080);
  text("Cancel");
  t.push_back(0);
  return t;
}

}  // namespace

Printer::~Printer() {
  if (devMode_) GlobalFree(devMode_);
  if (devNames_) GlobalFree(devNames_);
}

bool Printer::Setup(Window *parent) {
  PRINTDLGA pd = {};
  pd.lStructSize = sizeof pd;
  pd.hwndOwner = parent ? parent->GetHandle() : nullptr;
  pd.hDevMode = devMode_;
  pd.hDevNames = devNames_;
  pd.Flags = PD_PRINTSETUP;
  BOOL ok = PrintDlgA(&pd);
  // The dialog may free or replace the blocks it was given, so its handles are taken back whether
  // or not it succeeded.
  devMode_ = pd.hDevMode;
  devNames_ = pd.hDevNames;
  // Cancel also returns FALSE, but with an extended error of 0, so it brings no message.
  error_ = ok ? 0 : CommDlgExtendedError();
  if (error_) ReportError(parent, error_);
  return ok != 0;
}

int Printer::PrintTo(HDC hdc, SIZE pageSize, Printout &printout, int first, int last) {
  Dc dc(hdc);
  printout.SetPrintParams(&dc, pageSize);
  printout.BeginPrinting();
  printout.BeginDocument(first, last, 0);
  int pages = 0;
  // Ends at the last page or the first one the printout lacks: asked for 2 to 5 with no page 4, it
  // prints 2 and 3 and returns 2.
  for (int page = first; page <= last && printout.HasPage(page); ++page) {
    StartPage(hdc);
    RECT r = {0, 0, pageSize.cx, pageSize.cy};
    printout.PrintPage(page, r, 0);
    EndPage(hdc);
    ++pages;
  }
  printout.EndDocument();
  printout.EndPrinting();
  return pages;
}

bool Printer::Print(Window *parent, Printout &printout, bool prompt) {
  HWND owner = parent ? parent->GetHandle() : nullptr;
  PRINTDLGA pd = {};
  pd.lStructSize = sizeof pd;
  pd.hwndOwner = owner;
  // The default printer, unless one was chosen: the page range of the
  // dialog comes from the printout, which needs the printer's DC for it.
  if (!devNames_) {
    // Fills in the default printer's handles without showing a dialog.
    pd.Flags = PD_RETURNDEFAULT;
    if (!PrintDlgA(&pd)) {
      error_ = CommDlgExtendedError();
      ReportError(parent, error_ ? error_ : PDERR_NODEFAULTPRN);
      return false;
    }
    devMode_ = pd.hDevMode;
    devNames_ = pd.hDevNames;
  }
  SIZE page = {0, 0};
  int minPage = 0, maxPage = 0, selFrom = 0, selTo = 0;
  if (auto *dn = static_cast<DEVNAMES *>(GlobalLock(devNames_))) {
    const char *base = reinterpret_cast<const char *>(dn);
    auto *dm = devMode_ ? static_cast<DEVMODEA *>(GlobalLock(devMode_)) : nullptr;
    // The offsets count characters from the start of the DEVNAMES block, which must stay locked
    // until the call is done. An information context can answer questions about the device but
    // can't print.
    HDC ic =
        CreateICA(base + dn->wDriverOffset, base + dn->wDeviceOffset, base + dn->wOutputOffset, dm);
    if (dm) GlobalUnlock(devMode_);
    GlobalUnlock(devNames_);
    if (ic) {
      page = SIZE{GetDeviceCaps(ic, HORZRES), GetDeviceCaps(ic, VERTRES)};
      Dc probe(ic);
      printout.SetPrintParams(&probe, page);
      printout.GetDialogInfo(minPage, maxPage, selFrom, selTo);
      // The probe's own destructor runs at the end of the block, after DeleteDC, so the objects
      // are restored by hand here.
      probe.RestoreObjects();
      DeleteDC(ic);
    }
  }
  pd = PRINTDLGA{};
  pd.lStructSize = sizeof pd;
  pd.hwndOwner = owner;
  pd.hDevMode = devMode_;
  pd.hDevNames = devNames_;
  pd.Flags = PD_RETURNDC | PD_NOSELECTION | (prompt ? 0 : PD_RETURNDEFAULT);
  if (minPage > 0 && maxPage >= minPage) {
    // The dialog's page fields are 16 bit, so a last page of 70000 is shown as 65535.
    pd.nMinPage = pd.nFromPage = static_cast<WORD>(std::min(minPage, 0xFFFF));
    pd.nMaxPage = pd.nToPage = static_cast<WORD>(std::min(maxPage, 0xFFFF));
  } else {
    pd.Flags |= PD_NOPAGENUMS;
  }
  BOOL ok = PrintDlgA(&pd);
  devMode_ = pd.hDevMode;
  devNames_ = pd.hDevNames;
  if (!ok) {
    error_ = CommDlgExtendedError();
    if (error_) ReportError(parent, error_);
    return false;
  }
  error_ = 0;
  HDC hdc = pd.hDC;
  if (!hdc) {
    error_ = PDERR_CREATEICFAILURE;
    ReportError(parent, error_);
    return false;
  }
  page = SIZE{GetDeviceCaps(hdc, HORZRES), GetDeviceCaps(hdc, VERTRES)};
  // Without a range from the printout, pages run from 1 until HasPage says no.
  int from = minPage > 0 ? minPage : 1, to = maxPage > 0 ? maxPage : INT_MAX;
  // Set when the user chose a range of pages rather than all.
  if (pd.Flags & PD_PAGENUMS) {
    from = pd.nFromPage;
    to = pd.nToPage;
  }

  g_abort = false;
  std::vector<WORD> tmpl = AbortTemplate(printout.GetTitle());
  g_abortDialog = CreateDialogIndirectParamA(
      g_instance, reinterpret_cast<DLGTEMPLATE *>(tmpl.data()), owner, AbortDlgProc, 0);
  // AbortProc dispatches messages during the job; the disabled owner keeps the user from changing
  // the document or starting another print.
  if (owner) EnableWindow(owner, FALSE);
  SetAbortProc(hdc, AbortProc);
  DOCINFOA di = {};
  di.cbSize = sizeof di;
  di.lpszDocName = printout.GetTitle();
  bool good = StartDocA(hdc, &di) > 0;
  if (good) {
    // This Dc is destroyed at the end of the block, so its objects are restored before DeleteDC
    // below.
    Dc dc(hdc);
    printout.SetPrintParams(&dc, page);
    printout.BeginPrinting();
    printout.BeginDocument(from, to, 0);
    for (int p = from; good && !g_abort && p <= to && printout.HasPage(p); ++p) {
      if (StartPage(hdc) <= 0) {
        good = false;
        break;
      }
      RECT r = {0, 0, page.cx, page.cy};
      printout.PrintPage(p, r, 0);
      if (EndPage(hdc) <= 0) good = false;
    }
    printout.EndDocument();
    printout.EndPrinting();
    if (good && !g_abort) EndDoc(hdc);
    else AbortDoc(hdc);
  }
  // Enabled before the dialog goes; otherwise the system would find the owner disabled and
  // activate some other window.
  if (owner) EnableWindow(owner, TRUE);
  if (g_abortDialog) DestroyWindow(g_abortDialog);
  g_abortDialog = nullptr;
  DeleteDC(hdc);
  // A cancelled job returns false without a message. Other failures are reported as -1, which
  // falls to the general text in ReportError.
  if (!good && !g_abort) {
    error_ = static_cast<DWORD>(-1);
    ReportError(parent, error_);
  }
  return good && !g_abort;
}

void Printer::ReportError(Window *parent, DWORD error) {
  const char *text;
  switch (error) {
    case PDERR_NODEFAULTPRN: text = "There is no printer. Install a printer and try again."; break;
    case PDERR_NODEVICES: text = "No printer drivers were found."; break;
    case PDERR_PRINTERNOTFOUND: text = "The printer was not found."; break;
    case PDERR_CREATEICFAILURE: text = "The printer cannot be opened."; break;
    case CDERR_MEMALLOCFAILURE:
    case CDERR_MEMLOCKFAILURE: text = "Not enough memory to print."; break;
    default: text = "An error occurred while printing."; break;
  }
  char msg[160];
  // The longest text is under 60 characters and the number at most 10 digits, so the message fits.
  wsprintfA(msg, "%s\n(Error %lu)", text, static_cast<unsigned long>(error));
  MessageBoxA(parent ? parent->GetHandle() : nullptr, msg, "Printer Error",
              MB_OK | MB_ICONSTOP | MB_TASKMODAL);
}

}  // namespace owl
