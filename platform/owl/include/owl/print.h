// Printing: the printer (its setup and print dialogs, the page loop with
// the dialog's page range and an abort dialog) and the printout a program
// derives to draw its pages.
#pragma once

#include <climits>
#include <string>

#include "owl/gdi.h"
#include "owl/window.h"

namespace owl {

class Printout {
 public:
  explicit Printout(const char *title) : title_(title ? title : "") {}
  virtual ~Printout() = default;
  Printout(const Printout &) = delete;
  Printout &operator=(const Printout &) = delete;
  const char *GetTitle() const { return title_.c_str(); }

  // The DC pages are drawn on and the page's size in device units; set
  // before GetDialogInfo and the pages.
  virtual void SetPrintParams(Dc *dc, SIZE pageSize) {
    DC = dc;
    PageSize = pageSize;
  }
  // The pages the print dialog offers (0 for a bound: no range offered).
  virtual void GetDialogInfo(int &minPage, int &maxPage, int &selFromPage, int &selToPage) {
    minPage = maxPage = selFromPage = selToPage = 0;
  }
  virtual bool HasPage(int page) { return page == 1; }
  virtual void BeginPrinting() {}
  virtual void BeginDocument(int startPage, int endPage, unsigned flags) {
    (void)startPage;
    (void)endPage;
    (void)flags;
  }
  virtual void PrintPage(int page, RECT &rect, unsigned flags) = 0;
  virtual void EndDocument() {}
  virtual void EndPrinting() {}

 protected:
  std::string title_;
  Dc *DC = nullptr;
  SIZE PageSize = {0, 0};
};

class Printer {
 public:
  Printer() = default;
  ~Printer();
  Printer(const Printer &) = delete;
  Printer &operator=(const Printer &) = delete;

  // The print setup dialog; the printer chosen is kept for printing.
  bool Setup(Window *parent);
  // The print dialog, then the pages of its range that the printout has,
  // with an abort dialog; false when cancelled or when printing failed (a
  // failure shows the error in a box).
  bool Print(Window *parent, Printout &printout, bool prompt = true);
  // The same pages drawn on a DC of the caller's (a metafile or bitmap DC
  // standing in for a printer's), one StartPage/EndPage each; answers the
  // number of pages drawn.
  int PrintTo(HDC dc, SIZE pageSize, Printout &printout, int first = 1, int last = INT_MAX);
  // The last common dialog or printing error (0: none or cancelled).
  DWORD GetError() const { return error_; }
  // Shows a printing error in a box.
  static void ReportError(Window *parent, DWORD error);

 private:
  HGLOBAL devMode_ = nullptr;
  HGLOBAL devNames_ = nullptr;
  DWORD error_ = 0;
};

}  // namespace owl
