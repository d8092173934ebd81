// File/Print and File/Printer Setup: the whole buffer printed as plain text
// on the chosen printer, in the edit window's font at one logical unit a
// point, long lines wrapped at the page width, with a small modeless dialog
// that offers to cancel.
//
// print_text writes through a page sink: the printer's device context, or,
// when ZEB_TEST_PRINT names one, a recording of the pages in a file (the
// tests' view of the pagination, with a device of the size they ask for).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "select_int.h"

namespace {

static_assert(sizeof(PRINTDLGA) == 66, "the print dialog's record");

enum { ID_DOCNAME = 500, ID_DEVICE = 501 };

PRINTDLGA pd;
HWND abort_dialog;
int aborted;
int printing;
// What the last print did: buffer lines, printed lines, pages, and the
// result (0 done, 1 cancelled, 2 failed).
struct {
  uint32_t lines, printed, pages;
  int result;
} last;

// ---------------------------------------------------------------------------
// Page sinks

struct page_sink {
  int line_height = 1, char_width = 1, page_width = 1, page_height = 1;
  virtual int start_doc(const char *name) = 0;
  virtual int start_page() = 0;
  virtual void text_out(int y, const char *text, int n) = 0;
  virtual int end_page() = 0;
  virtual int end_doc() = 0;
  virtual void abort_doc() = 0;
  virtual void empty_line(int) {}
  virtual void line_done(uint32_t) {}
};

// The printer: the anisotropic mapping (72 units an inch) set again after
// every StartPage and EndPage, with the state saved around them.
struct dc_sink : page_sink {
  HDC dc;
  SIZE window_ext = {72, 72}, viewport_ext = {72, 72};

  void map() {
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowOrgEx(dc, 0, 0, 0);
    SetViewportOrgEx(dc, 0, 0, 0);
    SetWindowExtEx(dc, window_ext.cx, window_ext.cy, 0);
    SetViewportExtEx(dc, viewport_ext.cx, viewport_ext.cy, 0);
  }
  void measure() {
    viewport_ext.cx = GetDeviceCaps(dc, LOGPIXELSX);
    viewport_ext.cy = GetDeviceCaps(dc, LOGPIXELSY);
    map();
    TEXTMETRICA tm;
    memset(&tm, 0, sizeof tm);
    GetTextMetricsA(dc, &tm);
    line_height = tm.tmHeight + tm.tmExternalLeading;
    char_width = tm.tmAveCharWidth;
    POINT p = {GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)};
    DPtoLP(dc, &p, 1);
    page_width = p.x;
    page_height = p.y;
  }
  int around(int (WINAPI *fn)(HDC)) {
    int saved = SaveDC(dc);
    int r = fn(dc);
    if (saved) RestoreDC(dc, saved);
    map();
    return r;
  }
  int start_doc(const char *name) override {
    DOCINFOA di;
    memset(&di, 0, sizeof di);
    di.cbSize = sizeof di;
    di.lpszDocName = name;
    di.lpszOutput = 0;
    di.lpszDatatype = "Text File";
    return StartDocA(dc, &di) > 0;
  }
  int start_page() override { return around(StartPage) > 0; }
  void text_out(int y, const char *text, int n) override { TextOutA(dc, 0, y, text, n); }
  int end_page() override { return around(EndPage) > 0; }
  int end_doc() override { return EndDoc(dc) > 0; }
  void abort_doc() override { AbortDoc(dc); }
};

BOOL CALLBACK abort_proc(HDC, int);

// The recording: "COLS LINES FAIL CANCEL FILE" in ZEB_TEST_PRINT gives a
// page of COLS x LINES cells; FAIL names the call that fails (startdoc,
// startpage, endpage, enddoc, all, or none; slow: none, but each buffer
// line takes 5 ms, as a slow printer's would); after buffer line CANCEL (0
// never) the abort dialog's Cancel is pressed. Each call is a line of FILE.
struct record_sink : page_sink {
  FILE *out = 0;
  char fail[16] = "none";
  uint32_t cancel_after = 0;

  bool fails(const char *call) { return !strcmp(fail, "all") || !strcmp(fail, call); }
  bool open(const char *setup) {
    int cols = 0, rows = 0, used = 0;
    unsigned long cancel = 0;
    if (sscanf(setup, "%d %d %15s %lu %n", &cols, &rows, fail, &cancel, &used) < 4 || !setup[used]) return false;
    out = fopen(setup + used, "wb");
    if (!out) return false;
    cancel_after = (uint32_t)cancel;
    char_width = 6;
    line_height = 10;
    page_width = cols * 6 + 5;
    page_height = rows * 10 + 9;
    return true;
  }
  // The printer driver lets the abort procedure run while it works.
  void driver_work() { abort_proc(0, 0); }
  int start_doc(const char *name) override {
    fprintf(out, "startdoc %s|Text File\n", name);
    return !fails("startdoc");
  }
  int start_page() override {
    fprintf(out, "startpage\n");
    return !fails("startpage");
  }
  void text_out(int y, const char *text, int n) override {
    fprintf(out, "text %d %.*s\n", y, n, text);
  }
  void empty_line(int y) override { fprintf(out, "empty %d\n", y); }
  int end_page() override {
    fprintf(out, "endpage\n");
    driver_work();
    return !fails("endpage");
  }
  int end_doc() override {
    fprintf(out, "enddoc\n");
    return !fails("enddoc");
  }
  void abort_doc() override {
    fprintf(out, "abortdoc\n");
    fflush(out);
  }
  void line_done(uint32_t n) override {
    if (!strcmp(fail, "slow")) {
      Sleep(5);
      driver_work();
    }
    if (n == cancel_after && abort_dialog) {
      PostMessageA(abort_dialog, WM_COMMAND, IDCANCEL, 0);
      driver_work();
    }
  }
  void close() {
    if (out) fclose(out);
    out = 0;
  }
};

// ---------------------------------------------------------------------------
// The abort dialog and procedure

void abort_command(win_message *m) {
  aborted = 1;
  EnableWindow(main_window, TRUE);
  DestroyWindow(m->hwnd);
  abort_dialog = 0;
  m->result = 1;
}

void abort_handlers(HWND h) { set_handler(h, WM_COMMAND, abort_command); }

BOOL CALLBACK abort_proc(HDC, int) {
  MSG m;
  while (!aborted && PeekMessageA(&m, 0, 0, 0, PM_REMOVE)) {
    if (abort_dialog && IsDialogMessageA(abort_dialog, &m)) continue;
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return !aborted;
}

UINT_PTR CALLBACK print_hook(HWND h, UINT msg, WPARAM, LPARAM) {
  if (msg != WM_INITDIALOG) return 0;
  static const int range_controls[] = {1072, 1056, 1057, 1058, 1089, 1152, 1090, 1153};
  for (int id : range_controls) {
    HWND c = GetDlgItem(h, id);
    if (c) ShowWindow(c, SW_HIDE);
  }
  return 1;
}

// Ends the job after a failing call: the document abandoned, the main
// window back, the dialog gone, and a warning.
void fail_job(page_sink *sink, const char *what) {
  sink->abort_doc();
  EnableWindow(main_window, TRUE);
  if (abort_dialog) DestroyWindow(abort_dialog);
  abort_dialog = 0;
  last.result = 2;
  warning_box(what);
}

void store_now(void *) { store_held_line(); }

// ---------------------------------------------------------------------------
// Printing the buffer

struct printer {
  page_sink *sink;
  char *buf;
  int columns, per_page, used = 0, on_page = 0, y = 0;

  // One printed line: the page started first when it is the page's first.
  bool emit() {
    if (on_page == 0) {
      if (!sink->start_page()) return false;
      ++last.pages;
    }
    if (used) sink->text_out(y, buf, used);
    else sink->empty_line(y);
    ++last.printed;
    y += sink->line_height;
    used = 0;
    if (++on_page == per_page) {
      on_page = 0;
      y = 0;
      if (!sink->end_page()) return false;
    }
    return true;
  }
  bool put(char c) {
    buf[used++] = c;
    return used < columns || emit();
  }
};

void print_text(page_sink *sink, const char *name) {
  memset(&last, 0, sizeof last);
  printer p;
  p.sink = sink;
  int lh = sink->line_height > 0 ? sink->line_height : 1;
  sink->line_height = lh;
  int cw = sink->char_width > 0 ? sink->char_width : 1;
  p.columns = sink->page_width / cw;
  p.per_page = sink->page_height / lh;
  if (p.columns < 1) p.columns = 1;
  if (p.per_page < 1) p.per_page = 1;
  p.buf = (char *)malloc((size_t)p.columns + 1);
  if (!p.buf) {
    fail_job(sink, "Insufficient memory");
    return;
  }
  if (!sink->start_doc(name)) {
    free(p.buf);
    fail_job(sink, "Can not start printing");
    return;
  }
  static char text[2048];
  bool ok = true;
  DWORD last_pump = GetTickCount();
  int ts = opt_tabstop;
  for (uint32_t n = 1; ok && n <= line_count(); ++n) {
    get_line(n, text);
    int column = 0;
    uint32_t printed_before = last.printed;
    for (const unsigned char *c = (const unsigned char *)text; ok && *c; ++c) {
      if (*c == '\t') {
        if (ts <= 0) continue;
        int w = ts - column % ts;
        for (int i = 0; ok && i < w; ++i) ok = p.put(' ');
        column += w;
      } else {
        // A character that is not printable prints as its image (^X),
        // unless `native`.
        const char *img = opt_native ? 0 : char_image(*c);
        if (!img || !*img) {
          ok = p.put((char)*c);
          ++column;
        } else {
          for (const char *q = img; ok && *q; ++q) ok = p.put(*q);
          column += (int)strlen(img);
        }
      }
    }
    // The rest of the line; a line that printed nothing prints empty.
    if (ok && (p.used || last.printed == printed_before)) ok = p.emit();
    ++last.lines;
    sink->line_done(n);
    // Wine runs the abort procedure only once, in StartDoc, not while the
    // pages are made: it runs here too, between lines, at most every 20 ms,
    // so that the abort dialog answers.
    DWORD now = GetTickCount();
    if (now - last_pump >= 20) {
      last_pump = now;
      abort_proc(0, 0);
    }
    if (aborted) break;
  }
  if (!ok && !aborted) {
    free(p.buf);
    fail_job(sink, "Printing failed");
    return;
  }
  if (ok && p.on_page && !sink->end_page() && !aborted) {
    free(p.buf);
    fail_job(sink, "Printing failed");
    return;
  }
  if (!sink->end_doc() && !aborted) {
    free(p.buf);
    fail_job(sink, "Printing failed");
    return;
  }
  last.result = aborted ? 1 : 0;
  if (!aborted) {
    EnableWindow(main_window, TRUE);
    if (abort_dialog) DestroyWindow(abort_dialog);
    abort_dialog = 0;
  }
  free(p.buf);
}

// The job around print_text: the main window disabled, the abort dialog
// with the document's and the printer's names.
void run_job(page_sink *sink, const char *device) {
  guarded_call(store_now, 0);
  char name[31];
  snprintf(name, sizeof name, "%s", file_name[0] ? file_name : "(Untitled)");
  EnableWindow(main_window, FALSE);
  aborted = 0;
  abort_dialog = modeless_dialog(main_window, "ABORTDLG", abort_handlers, 0);
  if (abort_dialog) {
    SetDlgItemTextA(abort_dialog, ID_DOCNAME, name);
    SetDlgItemTextA(abort_dialog, ID_DEVICE, device);
  }
  print_text(sink, name);
  // Whatever ended the job, the main window is usable again.
  if (abort_dialog) DestroyWindow(abort_dialog);
  abort_dialog = 0;
  EnableWindow(main_window, TRUE);
}

void print_recorded(const char *setup) {
  record_sink sink;
  if (!sink.open(setup)) {
    warning_box("Can not start printing");
    return;
  }
  run_job(&sink, "recording");
  sink.close();
}

const char *device_name() {
  static char name[64];
  name[0] = 0;
  if (pd.hDevNames) {
    DEVNAMES *dn = (DEVNAMES *)GlobalLock(pd.hDevNames);
    if (dn) {
      snprintf(name, sizeof name, "%s", (const char *)dn + dn->wDeviceOffset);
      GlobalUnlock(pd.hDevNames);
    }
  }
  return name;
}

void prepare_record() {
  if (pd.lStructSize) return;
  memset(&pd, 0, sizeof pd);
  pd.lStructSize = sizeof pd;
}

}  // namespace

void print_buffer(void) {
  if (printing) {
    MessageBeep(MB_OK);
    return;
  }
  printing = 1;
  const char *setup = getenv("ZEB_TEST_PRINT");
  if (setup && *setup) {
    print_recorded(setup);
    printing = 0;
    return;
  }
  prepare_record();
  pd.hwndOwner = main_window;
  pd.hDC = 0;
  pd.Flags = PD_RETURNDC | PD_NOSELECTION | PD_NOPAGENUMS | PD_USEDEVMODECOPIES | PD_ENABLEPRINTHOOK;
  pd.lpfnPrintHook = print_hook;
  pd.hInstance = app.instance;
  if (!PrintDlgA(&pd) || !pd.hDC) {
    // Cancel ends here quietly; a dialog that could not run says so.
    if (CommDlgExtendedError()) warning_box("Can not print: no printer is available");
    printing = 0;
    return;
  }
  dc_sink sink;
  sink.dc = pd.hDC;
  sink.measure();
  LOGFONTA lf;
  read_font_settings(&lf);
  if (lf.lfHeight == 0) GetObjectA(GetStockObject(OEM_FIXED_FONT), sizeof lf, &lf);
  HFONT font = CreateFontIndirectA(&lf);
  HGDIOBJ old = font ? SelectObject(sink.dc, font) : 0;
  sink.measure();
  SetAbortProc(sink.dc, abort_proc);
  run_job(&sink, device_name());
  if (old) SelectObject(sink.dc, old);
  if (font) DeleteObject(font);
  DeleteDC(sink.dc);
  pd.hDC = 0;
  printing = 0;
}

void printer_setup(void) {
  prepare_record();
  pd.hwndOwner = main_window;
  pd.hDC = 0;
  pd.Flags = PD_PRINTSETUP;
  pd.lpfnPrintHook = 0;
  if (!PrintDlgA(&pd) && CommDlgExtendedError()) warning_box("Can not print: no printer is available");
  pd.hDC = 0;
}

void free_printer_setup(void) {
  if (pd.hDevMode) GlobalFree(pd.hDevMode);
  if (pd.hDevNames) GlobalFree(pd.hDevNames);
  pd.hDevMode = pd.hDevNames = 0;
}

void print_report(char *buf, unsigned size) {
  snprintf(buf, size, "%lu %lu %lu %d", (unsigned long)last.lines, (unsigned long)last.printed,
           (unsigned long)last.pages, last.result);
}
