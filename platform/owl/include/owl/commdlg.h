// The system's common dialogs bound to objects through their hooks: open
// and save file, choose font. The object is bound to the dialog at its
// WM_INITDIALOG, where its SetupWindow runs (a program centres it there).
#pragma once

#include <windows.h>

#include <commdlg.h>

#include <string>

#include "owl/dialog.h"

namespace owl {

class CommonDialog : public Dialog {
 public:
  explicit CommonDialog(Window *parent) : Dialog(parent, nullptr) {}
  // The system dialog's error when Execute answered IDCANCEL (0: cancelled).
  DWORD GetError() const { return error_; }
  void SetupWindow() override {}
  // The system's dialog keeps its own OK, Cancel and set-up: only the rest
  // of the maps applies.
  bool Dispatch(Event &e) override;

 protected:
  static UINT_PTR CALLBACK Hook(HWND h, UINT msg, WPARAM w, LPARAM l);
  // The object behind a dialog's WM_INITDIALOG parameter.
  virtual LPARAM CustData(LPARAM initParam) = 0;
  void BindDialog(HWND h);
  int Finish(BOOL ok);
  DWORD error_ = 0;
};

class FileDialog : public CommonDialog {
 public:
  struct Data {
    DWORD Flags = 0;
    // Filter pairs separated by the filter's own last character ("|"), which
    // becomes NUL for the system.
    std::string Filter;
    // The custom filter buffer and the filter index, kept between dialogs
    // by the caller.
    char *CustomFilter = nullptr;
    DWORD CustomFilterSize = 0;
    DWORD FilterIndex = 0;
    // The file name in and out.
    char *FileName = nullptr;
    DWORD FileNameSize = 0;
    const char *InitialDir = nullptr;
    const char *DefExt = nullptr;
  };
  FileDialog(Window *parent, Data &data, bool save, const char *title = nullptr);
  // IDOK when a file was chosen (the data holds it), IDCANCEL otherwise.
  int Execute() override;

 protected:
  LPARAM CustData(LPARAM initParam) override;
  Data &data_;
  bool save_;
  std::string dlgTitle_;
  OPENFILENAMEA ofn_ = {};
};

class OpenFileDialog : public FileDialog {
 public:
  OpenFileDialog(Window *parent, Data &data, const char *title = nullptr) : FileDialog(parent, data, false, title) {}
};

class SaveFileDialog : public FileDialog {
 public:
  SaveFileDialog(Window *parent, Data &data, const char *title = nullptr) : FileDialog(parent, data, true, title) {}
};

class ChooseFontDialog : public CommonDialog {
 public:
  struct Data {
    DWORD Flags = 0;
    LOGFONTA LogFont = {};
    COLORREF Color = 0;
    WORD FontType = 0;
    int PointSize = 0;  // tenths of a point, in and out
  };
  ChooseFontDialog(Window *parent, Data &data) : CommonDialog(parent), data_(data) {}
  int Execute() override;

 protected:
  LPARAM CustData(LPARAM initParam) override;
  Data &data_;
  CHOOSEFONTA cf_ = {};
};

}  // namespace owl
