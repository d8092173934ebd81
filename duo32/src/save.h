// Saving what a pane shows with each hunk fenced by comment lines, and the
// printouts of panes, merges and summaries.
#pragma once

#include <string>
#include <vector>

#include "merge.h"
#include "panes.h"

// Writes the rows of a pane into path (text mode); 1, or 0 when the file
// cannot be opened or a write fails. The fences are CommentBegin + " " +
// string 1009 with the hunk's description + " " + CommentEnd + " " (1008 for
// the end); the comments are written as they are, never as a format.
int SaveDiffs(const ViewModel &rows, int paneKind, DLList &hunks, const char *path, const char *name1,
              const char *name2);

// The mapping of every printout: the page shows a screen-sized area.
class ScreenMapping {
 public:
  ScreenMapping(HDC dc, SIZE page);
  ~ScreenMapping();
  SIZE LogicalPage() const { return logical_; }

 private:
  HDC dc_;
  int saved_;
  SIZE logical_;
};

class DuoPrintout : public owl::Printout {
 public:
  explicit DuoPrintout(const std::string &title);
  void SetPrintParams(owl::Dc *dc, SIZE pageSize) override;
  void GetDialogInfo(int &minPage, int &maxPage, int &from, int &to) override;
  bool HasPage(int page) override { return page >= 1 && page <= pages_; }
  void PrintPage(int page, RECT &rect, unsigned flags) override;
  int Pages() const { return pages_; }
  int RowsPerPage() const { return perPage_; }

 protected:
  virtual int Rows() const = 0;
  // Whether the printout has a footer with a colour legend.
  virtual bool Footer() const { return true; }
  virtual void PrintRows(HDC dc, int first, int y) = 0;
  virtual void Legend(HDC dc) {}
  void DrawLegend(HDC dc, const int *entries, const unsigned *names, const char *const *defaults, int n);
  void Header(HDC dc, int page);
  SIZE page_ = {0, 0};  // logical units
  SIZE device_ = {0, 0};
  int h_ = 1;
  RECT header_ = {0, 0, 0, 0}, footer_ = {0, 0, 0, 0};
  int perPage_ = 1;
  int pages_ = 0;
};

// One pane, or the file-1 and file-2 panes side by side.
class PrintList : public DuoPrintout {
 public:
  PrintList(const std::string &title, const ViewModel *pane1, const ViewModel *pane2, bool lineNumbers);

 protected:
  int Rows() const override;
  void PrintRows(HDC dc, int first, int y) override;
  void Legend(HDC dc) override;

 private:
  const ViewModel *a_, *b_;
  bool lineNumbers_;
};

class PrintSummary : public DuoPrintout {
 public:
  PrintSummary(const std::string &title, std::vector<std::string> lines);

 protected:
  int Rows() const override { return static_cast<int>(lines_.size()); }
  bool Footer() const override { return false; }
  void PrintRows(HDC dc, int first, int y) override;

 private:
  std::vector<std::string> lines_;
};

class PrintMerge : public DuoPrintout {
 public:
  PrintMerge(const std::string &title, MergeModel &model, bool lineNumbers);

 protected:
  int Rows() const override { return model_.Count(); }
  void PrintRows(HDC dc, int first, int y) override;
  void Legend(HDC dc) override;

 private:
  MergeModel &model_;
  bool lineNumbers_;
};

// A printout's title: label 1 + " : " + label 2, cut at 255 characters.
std::string PrintTitle(const std::string &label1, const std::string &label2);
