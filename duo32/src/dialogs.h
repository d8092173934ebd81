// duo32's dialogs: Compare Files, Select Colors with its colour buttons,
// Comments, the font dialog and About.
#pragma once

#include "duo.h"

class SelectFilesDlg : public ZEBDialog {
 public:
  explicit SelectFilesDlg(owl::Window *parent);
  void SetupWindow() override;
  void CmOk() override;

  OWL_MAP(SelectFilesDlg, ZEBDialog)
    OWL_NOTIFY(IDC_FILE1, CBN_SETFOCUS, Focus1)
    OWL_NOTIFY(IDC_FILE2, CBN_SETFOCUS, Focus2)
    OWL_COMMAND(IDC_BROWSE, CmBrowse)
  OWL_END_MAP()

 private:
  void Focus1() { remembered_ = IDC_FILE1; }
  void Focus2() { remembered_ = IDC_FILE2; }
  void CmBrowse();
  owl::ComboBox *combo_[2];
  owl::CheckBox *checks_[3];
  int remembered_ = IDC_FILE1;
};

// An owner-drawn button of the Colors dialog: a bevelled sample of a kind
// (style 2) or a flat palette swatch (style 0).
class ColourButton : public owl::Button {
 public:
  ColourButton(owl::Window *parent, int id, int style, COLORREF text, COLORREF back);
  ~ColourButton() override;
  void SetColours(COLORREF text, COLORREF back);
  COLORREF Text() const { return text_; }
  COLORREF Back() const { return back_; }
  void SetPressed(bool on);
  void SetCaption(const char *c);

  OWL_MAP(ColourButton, owl::Button)
    OWL_MESSAGE(WM_DRAWITEM, EvDrawItem)
    OWL_MESSAGE(WM_RBUTTONUP, EvRButtonUp)
    OWL_MESSAGE(WM_SYSCOLORCHANGE, EvSysColorChange)
  OWL_END_MAP()

 private:
  LRESULT EvDrawItem(WPARAM, LPARAM);
  LRESULT EvRButtonUp(WPARAM, LPARAM);
  LRESULT EvSysColorChange(WPARAM, LPARAM);
  static void MakePens();
  COLORREF text_, back_;
  HBRUSH brush_ = nullptr;
  int style_;
  bool pressed_ = false;
};

class ColourDlg : public ZEBDialog {
 public:
  explicit ColourDlg(owl::Window *parent);
  void SetupWindow() override;
  void CmOk() override;
  bool Dispatch(owl::Event &e) override;

 private:
  void SelectKind(int k);
  void Refresh();
  ColourEntry copy_[8];
  ColourButton *kinds_[6];
  ColourButton *swatches_[16];
  int current_ = 0;
};

class CommentDlg : public ZEBDialog {
 public:
  explicit CommentDlg(owl::Window *parent);
  void SetupWindow() override;
  void CmOk() override;
};

class DuoChooseFontDialog : public owl::ChooseFontDialog {
 public:
  using owl::ChooseFontDialog::ChooseFontDialog;
  void SetupWindow() override;
};

class AboutDlg : public owl::Dialog {
 public:
  explicit AboutDlg(owl::Window *parent) : owl::Dialog(parent, IDD_ABOUT) {}
  void SetupWindow() override;
};

// The palette's swatch colours and caption colours, in control order.
extern const COLORREF kPalette[16];
extern const COLORREF kPaletteCaption[16];
