// vxsched's dialogs: Properties, Schedule, Toolbar Options and About, with
// the validators of their edits and the reader of the version resource.
#pragma once

#include <string>
#include <vector>

#include "owl/owl.h"
#include "runfile.h"
#include "schedule.h"

namespace vxsched {

struct SettingsRecord;

// Refuses, while the user types, a text that ends in a blank.
class NoSpace : public owl::Validator {
 public:
  bool IsValidInput(char *text, bool suppressFill) override;
};

// A time of day "hh:mm": digits and ":" only, the hour below 25, the first
// minute digit below 6 and the minutes below 60. An accepted text goes into
// the field at once.
class TimeValidator : public owl::Validator {
 public:
  explicit TimeValidator(TTime *field) : field_(field) {}
  bool IsValidInput(char *text, bool suppressFill) override;
  bool IsValid(const char *text) override;
  void Error(owl::Window *owner) override;
  // The check alone, for tests.
  static bool Acceptable(const char *text);

 private:
  TTime *field_;
};

// A date "mm/dd/yyyy": digits and "/" only; while typed, the month at most
// 12 and the day at most the month's longest; once the year has 2 or 4
// digits, a date that exists. As a whole, at OK, a date from 1901 to 2036.
// An accepted whole date goes into the field and its long form into the
// dialog's static.
class DateValidator : public owl::Validator {
 public:
  DateValidator(TDate *field, owl::Window *dialog, int staticId)
      : field_(field), dialog_(dialog), staticId_(staticId) {}
  bool IsValidInput(char *text, bool suppressFill) override;
  bool IsValid(const char *text) override;
  void Error(owl::Window *owner) override;
  // The checks alone, for tests: while typing (the date it makes, or the
  // invalid date when still partial) and as a whole.
  static bool Typing(const char *text, TDate &made);
  static bool Whole(const char *text, TDate &made);

 private:
  void Store(TDate d);
  TDate *field_;
  owl::Window *dialog_;
  int staticId_;
};

class SchedDlg : public owl::Dialog {
 public:
  SchedDlg(owl::Window *parent, Schedule &schedule);
  void SetupWindow() override;
  void CmOk() override;

  OWL_MAP(SchedDlg, owl::Dialog)
    OWL_COMMAND_RANGE(121, 123, CmDateRule)
    OWL_COMMAND(115, CmTimeOnce)
    OWL_COMMAND(113, CmTimeRecurs)
    OWL_COMMAND(998, CmHelp)
    OWL_MESSAGE(WM_COMMAND, EvCommand)
  OWL_END_MAP()

 private:
  void CmDateRule(UINT id);
  void CmTimeOnce();
  void CmTimeRecurs();
  void CmHelp();
  LRESULT EvCommand(WPARAM, LPARAM);
  void EnableDate(int dayFreq);
  void EnableTime(bool once);
  void Spin(int spinId, bool up);
  void ShowLongDate();
  // The edit of a time field and its spin.
  struct TimeField {
    int edit, spin;
    TTime Schedule::*field;
  };
  static const TimeField kTimes[6];

  Schedule &schedule_;
  owl::ComboBox *frequency_, *days_, *months_;
  owl::Edit *date_;
  owl::Edit *times_[6];
};

class PropertiesDlg : public owl::Dialog {
 public:
  PropertiesDlg(owl::Window *parent, RunFile &command, Schedule &schedule);
  ~PropertiesDlg() override;
  void SetupWindow() override;
  void CmOk() override;
  void CmCancel() override;

  OWL_MAP(PropertiesDlg, owl::Dialog)
    OWL_COMMAND(106, CmBrowse)
    OWL_COMMAND(107, CmSchedule)
    OWL_COMMAND(998, CmHelp)
    OWL_COMMAND(115, CmNormal)
    OWL_COMMAND(116, CmMinimized)
    OWL_COMMAND(113, CmMaximized)
    OWL_MESSAGE(WM_COMMAND, EvCommand)
    OWL_MESSAGE(1690, EvInvalid)
  OWL_END_MAP()

 private:
  void CmBrowse();
  void CmSchedule();
  void CmHelp();
  void CmNormal() { command_.SetShowState(kShowNormal); }
  void CmMinimized() { command_.SetShowState(kShowMinimized); }
  void CmMaximized() { command_.SetShowState(kShowMaximized); }
  LRESULT EvCommand(WPARAM, LPARAM);
  LRESULT EvInvalid(WPARAM, LPARAM);
  void ShowFields();
  void ShowIcon();
  void ProgramLeft();
  void IconFileLeft();
  std::string Text(int id) const;
  void SetText(int id, const char *text);
  void Invalid(int index);

  RunFile &command_;
  Schedule &schedule_;
  int shownIcon_ = 0;
  int currentEdit_ = 103;
  bool programChanged_ = false, iconChanged_ = false;
  bool argumentsTyped_ = false, descriptionTyped_ = false;
  bool ok_ = false, cancel_ = false, browsing_ = false;
  int filling_ = 0;
  HICON icon_ = nullptr;
};

class TBOptionsDlg : public owl::Dialog {
 public:
  TBOptionsDlg(owl::Window *parent, SettingsRecord &settings);
  void SetupWindow() override;
  void CmOk() override;

  OWL_MAP(TBOptionsDlg, owl::Dialog)
    OWL_COMMAND(102, CmTop)
    OWL_COMMAND(103, CmBottom)
    OWL_COMMAND(105, CmIcon)
    OWL_COMMAND(106, CmText)
    OWL_COMMAND(998, CmHelp)
  OWL_END_MAP()

 private:
  void CmTop();
  void CmBottom();
  void CmIcon();
  void CmText();
  void CmHelp();

  SettingsRecord &settings_;
  int barButton_, barLocation_;
};

// The version resource of a module: the strings of its first translation.
class ProjectRCVersion {
 public:
  explicit ProjectRCVersion(HMODULE module);
  explicit ProjectRCVersion(const char *file);
  // The string, or null.
  const char *Value(const char *name);

 private:
  void Read(const char *file);
  std::vector<char> data_;
  unsigned translation_ = 0;
};

class wcAboutDlg : public owl::Dialog {
 public:
  explicit wcAboutDlg(owl::Window *parent);
  void SetupWindow() override;
};

}  // namespace vxsched
