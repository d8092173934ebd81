// The Properties, Schedule, Toolbar Options and About dialogs.
#include "dialogs.h"

#include <cstdio>
#include <cstring>

#include "app.h"
#include "resource.h"

namespace vxsched {

namespace {

// The number at the start of a text (0 when none), saturating.
long Leading(const char *p) {
  // Digits stop being added once v reaches 100000000, so the largest result is 999999999, which
  // fits a 32-bit long. The remaining digits are still passed over.
  long v = 0;
  for (; *p >= '0' && *p <= '9'; ++p)
    if (v < 100000000) v = v * 10 + (*p - '0');
  return v;
}

// An empty text passes, which lets the validators accept an edit that has been cleared.
bool OnlyOf(const char *text, char extra) {
  for (const char *p = text; *p; ++p)
    if (!(*p >= '0' && *p <= '9') && *p != extra) return false;
  return true;
}

void Help(owl::Window *w, DWORD context) {
  if (wcApp *app = TheApp()) app->Help(w->GetHandle(), HELP_CONTEXT, context);
}

}  // namespace

// ---------------------------------------------------------------- validators

bool NoSpace::IsValidInput(char *text, bool) {
  // Only a blank at the end is refused. One in the middle of the text passes, and so do an empty
  // text and a null.
  const size_t n = text ? strlen(text) : 0;
  return n == 0 || text[n - 1] != ' ';
}

// Accepts unfinished texts as well, since it runs while the user types: "1", "12:" and "7:45"
// pass, while "25" and "12:75" do not.
bool TimeValidator::Acceptable(const char *text) {
  if (!text || !OnlyOf(text, ':')) return false;
  if (Leading(text) >= 25) return false;
  const char *colon = strchr(text, ':');
  if (colon) {
    // A first minute digit of 6 or more can't begin a valid minute, so "12:6" is refused at once.
    // A second colon directly after the first also compares above '6' and is refused here.
    if (colon[1] && colon[1] >= '6') return false;
    if (Leading(colon + 1) >= 60) return false;
  }
  return true;
}

bool TimeValidator::IsValidInput(char *text, bool) {
  if (!Acceptable(text)) return false;
  // The field is written at each accepted change, not at OK, so the schedule behind the dialog
  // already holds the new time when the dialog is cancelled.
  if (field_) *field_ = ParseTime(text);
  return true;
}

// Nothing is stored here; the field was already set by IsValidInput.
bool TimeValidator::IsValid(const char *text) { return Acceptable(text); }

void TimeValidator::Error(owl::Window *owner) {
  ShowMessage(owner ? owner->GetHandle() : nullptr, IDS_BADTIME, nullptr, MB_OK | MB_ICONEXCLAMATION, false);
}

// Answers whether the text is a date or may still become one. made keeps its starting value until
// there is a year of two or four digits, so true alone does not mean that a date was read.
bool DateValidator::Typing(const char *text, TDate &made) {
  made = TDate(0u);
  if (!text || !OnlyOf(text, '/')) return false;
  const long month = Leading(text);
  if (month > 12) return false;
  const char *first = strchr(text, '/');
  if (!first) return true;
  if (first[1]) {
    // While typing, the day may reach the month's longest of any year (a
    // leap year's February).
    if (Leading(first + 1) > TDate::DaysInMonth(static_cast<int>(month), 2000)) return false;
  }
  const char *second = strchr(first + 1, '/');
  if (!second) return true;
  if (strchr(second + 1, '/')) return false;
  const size_t digits = strlen(second + 1);
  if (digits > 4) return false;
  // A year of none, one or three digits is still being typed, so the text passes without a date.
  if (digits != 2 && digits != 4) return true;
  made = ParseDate(text);
  if (made.IsValid() || digits == 4) return made.IsValid();
  // Two digits may also begin a year of four: February 29 of "19" is
  // refused only when no year 19xx has it.
  const int month2 = static_cast<int>(month), day = static_cast<int>(Leading(first + 1));
  const int century = static_cast<int>(Leading(second + 1)) * 100;
  // For "2/29/19" the years 1900 to 1999 are tried, and 1904, a leap year, lets the text pass.
  // made stays invalid, so IsValidInput stores nothing yet.
  for (int y = century; y < century + 100; ++y)
    if (TDate(day, month2, y).IsValid()) return true;
  return false;
}

// The strict test of a finished date: it must parse, and its year must lie from 1901 to 2036.
// Typing does not test these limits itself.
bool DateValidator::Whole(const char *text, TDate &made) {
  made = ParseDate(text);
  return made.IsValid() && made.Year() >= 1901 && made.Year() <= 2036;
}

void DateValidator::Store(TDate d) {
  if (field_) *field_ = d;
  // The field is set even when the dialog has no window yet; only the long date needs one.
  if (dialog_ && dialog_->GetHandle()) {
    char text[40];
    d.LongText(text, sizeof text);
    SetDlgItemTextA(dialog_->GetHandle(), staticId_, text);
  }
}

bool DateValidator::IsValidInput(char *text, bool) {
  TDate made;
  if (!Typing(text, made)) return false;
  // An accepted but unfinished text leaves the last good date in the field and in the long date
  // beside it.
  if (made.IsValid()) Store(made);
  return true;
}

bool DateValidator::IsValid(const char *text) {
  TDate made;
  if (!Whole(text, made)) return false;
  Store(made);
  return true;
}

void DateValidator::Error(owl::Window *owner) {
  ShowMessage(owner ? owner->GetHandle() : nullptr, IDS_BADDATE, nullptr, MB_OK | MB_ICONEXCLAMATION, false);
}

// ---------------------------------------------------------------- Schedule

const SchedDlg::TimeField SchedDlg::kTimes[6] = {
    {IDC_S_ONCE, IDC_S_SPINONCE, &Schedule::Once},
    {IDC_S_INCBEGIN, IDC_S_SPININCBEGIN, &Schedule::IncBegin},
    {IDC_S_INCEND, IDC_S_SPININCEND, &Schedule::IncEnd},
    {IDC_S_INTERVAL, IDC_S_SPININTERVAL, &Schedule::Interval},
    {IDC_S_EXBEGIN, IDC_S_SPINEXBEGIN, &Schedule::ExBegin},
    {IDC_S_EXEND, IDC_S_SPINEXEND, &Schedule::ExEnd},
};

// The validators get pointers into schedule_, which is the caller's own object. Typing and clicks
// change it at once and Cancel does not put it back, so a caller that needs the old values must
// pass a copy.
SchedDlg::SchedDlg(owl::Window *parent, Schedule &schedule) : owl::Dialog(parent, IDD_SCHEDULE), schedule_(schedule) {
  frequency_ = new owl::ComboBox(this, IDC_S_FREQUENCY);
  days_ = new owl::ComboBox(this, IDC_S_DAYS);
  months_ = new owl::ComboBox(this, IDC_S_MONTHS);
  date_ = new owl::Edit(this, IDC_S_DATE, 10);
  date_->SetValidator(new DateValidator(&schedule_.Date, this, IDC_S_LONGDATE));
  // Row i of kTimes ties an edit, its spin button and its schedule field together; times_ uses the
  // same index, so the order of the rows matters.
  for (int i = 0; i < 6; ++i) {
    times_[i] = new owl::Edit(this, kTimes[i].edit, 8);
    times_[i]->SetValidator(new TimeValidator(&(schedule_.*kTimes[i].field)));
  }
}

void SchedDlg::ShowLongDate() {
  char text[40];
  schedule_.Date.LongText(text, sizeof text);
  SetDlgItemTextA(GetHandle(), IDC_S_LONGDATE, text);
}

// The lists belong to the recurring rule and the date with its spin button to the single date; a
// daily rule disables both groups.
void SchedDlg::EnableDate(int dayFreq) {
  const bool lists = dayFreq == DayRecurs, date = dayFreq == DayOnce;
  for (int id : {IDC_S_FREQUENCY, IDC_S_DAYS, IDC_S_MONTHS}) EnableWindow(GetDlgItem(GetHandle(), id), lists);
  EnableWindow(GetDlgItem(GetHandle(), IDC_S_DATE), date);
  EnableWindow(GetDlgItem(GetHandle(), IDC_S_SPINDATE), date);
}

void SchedDlg::EnableTime(bool once) {
  for (int i = 0; i < 6; ++i) {
    // Row 0 is the single time. With once true only row 0 is enabled; with once false rows 1 to 5
    // are enabled and row 0 is not.
    const bool on = (i == 0) == once;
    EnableWindow(GetDlgItem(GetHandle(), kTimes[i].edit), on);
    EnableWindow(GetDlgItem(GetHandle(), kTimes[i].spin), on);
  }
}

void SchedDlg::SetupWindow() {
  owl::Dialog::SetupWindow();
  ShowLongDate();
  // A date rule other than once or recurring shows as daily, a time rule
  // other than once as recurring.
  const int dayFreq =
      schedule_.DayFreq == DayOnce || schedule_.DayFreq == DayRecurs ? schedule_.DayFreq : DayDaily;
  CheckRadioButton(GetHandle(), IDC_S_DATEONCE, IDC_S_DATERECURS,
                   dayFreq == DayOnce ? IDC_S_DATEONCE : dayFreq == DayDaily ? IDC_S_DAILY : IDC_S_DATERECURS);
  EnableDate(dayFreq);
  const bool once = schedule_.TimeFreq == TimeOnce;
  CheckRadioButton(GetHandle(), IDC_S_TIMERECURS, IDC_S_TIMEONCE, once ? IDC_S_TIMEONCE : IDC_S_TIMERECURS);
  EnableTime(once);
  date_->SetText(FormatDate(schedule_.Date));
  for (int i = 0; i < 6; ++i) times_[i]->SetText(FormatTime(schedule_.*kTimes[i].field));
  // The position in each list is the value stored in the schedule, and CmOk reads it back as such,
  // so the entries must stay in this order.
  for (int v = 0; FrequencyName(v); ++v) frequency_->AddString(FrequencyName(v));
  for (int v = 0; DaysName(v); ++v) days_->AddString(DaysName(v));
  for (int v = 0; MonthsName(v); ++v) months_->AddString(MonthsName(v));
  // A stored value without a name selects nothing, and CmOk then keeps that value instead of
  // overwriting it with -1.
  frequency_->SetSelIndex(FrequencyName(schedule_.Frequency) ? schedule_.Frequency : -1);
  days_->SetSelIndex(DaysName(schedule_.Days) ? schedule_.Days : -1);
  months_->SetSelIndex(MonthsName(schedule_.Months) ? schedule_.Months : -1);
}

void SchedDlg::CmDateRule(UINT id) {
  const int dayFreq = id == IDC_S_DAILY ? DayDaily : id == IDC_S_DATEONCE ? DayOnce : DayRecurs;
  CheckRadioButton(GetHandle(), IDC_S_DATEONCE, IDC_S_DATERECURS, static_cast<int>(id));
  schedule_.DayFreq = dayFreq;
  EnableDate(dayFreq);
}

// The two time-rule buttons sit in groups of their own (with the edits
// between them): each click checks the one and clears the other.
void SchedDlg::CmTimeOnce() {
  CheckRadioButton(GetHandle(), IDC_S_TIMERECURS, IDC_S_TIMEONCE, IDC_S_TIMEONCE);
  schedule_.TimeFreq = TimeOnce;
  EnableTime(true);
}

void SchedDlg::CmTimeRecurs() {
  CheckRadioButton(GetHandle(), IDC_S_TIMERECURS, IDC_S_TIMEONCE, IDC_S_TIMERECURS);
  schedule_.TimeFreq = TimeRecurs;
  EnableTime(false);
}

void SchedDlg::CmHelp() { Help(this, 28040); }

// Moves the date by one day or a time by one minute, starting from the stored field and not from
// the edit's text. A step to an invalid value is dropped and leaves both as they were.
void SchedDlg::Spin(int spinId, bool up) {
  if (spinId == IDC_S_SPINDATE) {
    const TDate d = schedule_.Date + (up ? 1 : -1);
    if (!d.IsValid()) return;
    schedule_.Date = d;
    date_->SetText(FormatDate(d));
    // Paints the edit right away; otherwise the new text would wait until the message queue has
    // nothing more urgent.
    UpdateWindow(date_->GetHandle());
    ShowLongDate();
    return;
  }
  for (int i = 0; i < 6; ++i) {
    if (kTimes[i].spin != spinId) continue;
    TTime &t = schedule_.*kTimes[i].field;
    // The interval never goes below one minute.
    if (!up && kTimes[i].field == &Schedule::Interval && SecondsOfDay(t) <= 60) return;
    const TTime moved = up ? t + 60 : t - 60;
    if (!moved.IsValid()) return;
    t = moved;
    times_[i]->SetText(FormatTime(t));
    UpdateWindow(times_[i]->GetHandle());
    return;
  }
}

LRESULT SchedDlg::EvCommand(WPARAM w, LPARAM l) {
  const int id = LOWORD(w), code = HIWORD(w);
  // Code 0 is a step up and 1 a step down. An ordinary button's click also arrives as code 0, so
  // the control's class is checked as well before Spin is called.
  if (l && (code == 0 || code == 1) && id >= IDC_S_SPINEXEND && id <= IDC_S_SPINDATE) {
    char cls[32] = "";
    ::GetClassNameA(reinterpret_cast<HWND>(l), cls, sizeof cls);
    if (lstrcmpiA(cls, "MicroScroll") == 0) {
      Spin(id, code == 0);
      return 0;
    }
  }
  return DefaultProcessing();
}

void SchedDlg::CmOk() {
  const HWND h = GetHandle();
  // The rules are read from the buttons again, so a date rule that SetupWindow could only show as
  // daily is stored as daily once OK is pressed.
  schedule_.DayFreq = IsDlgButtonChecked(h, IDC_S_DAILY)      ? DayDaily
                      : IsDlgButtonChecked(h, IDC_S_DATEONCE) ? DayOnce
                                                              : DayRecurs;
  schedule_.TimeFreq = IsDlgButtonChecked(h, IDC_S_TIMEONCE) ? TimeOnce : TimeRecurs;
  // The exclusion and the interval matter only to a recurring time. An exclusion that begins at
  // 00:00 is not tested; otherwise both of its ends must lie between IncBegin and IncEnd.
  if (schedule_.TimeFreq != TimeOnce) {
    if (SecondsOfDay(schedule_.ExBegin) != 0 &&
        (!InWindow(schedule_.IncBegin, schedule_.IncEnd, schedule_.ExBegin) ||
         !InWindow(schedule_.IncBegin, schedule_.IncEnd, schedule_.ExEnd))) {
      ShowMessage(h, IDS_BADEXCLUDE, nullptr, MB_OK | MB_ICONEXCLAMATION, false);
      return;
    }
    // The interval's hours and minutes: "24:00" reads as 00:00.
    if (SecondsOfDay(schedule_.Interval) == 0) {
      // Focused before the box as well: when the box goes, the dialog gives
      // the focus back to the control that had it, which may come later
      // than the line below.
      times_[3]->SetFocus();
      ShowMessage(h, IDS_BADINTERVAL, nullptr, MB_OK | MB_ICONEXCLAMATION, false);
      times_[3]->SetFocus();
      // Selects the whole text, so that typing replaces the refused interval. Index 3 is the
      // interval's row in kTimes.
      times_[3]->SetSelection(0, -1);
      return;
    }
  }
  if (frequency_->GetSelIndex() >= 0) schedule_.Frequency = frequency_->GetSelIndex();
  if (days_->GetSelIndex() >= 0) schedule_.Days = days_->GetSelIndex();
  if (months_->GetSelIndex() >= 0) schedule_.Months = months_->GetSelIndex();
  // A 5th weekday must exist in the chosen month (of this year, or of the
  // next when it lies before this month); every month has a 5th day.
  if (schedule_.DayFreq == DayRecurs && schedule_.Frequency == 5 && schedule_.Days >= 0 && schedule_.Days <= 6 &&
      schedule_.Months >= 1 && schedule_.Months <= 12) {
    const TDate today = TDate::Today();
    // In June, a choice of May is tested in next year's calendar, and a choice of June or July in
    // this year's.
    const int year = schedule_.Months < today.Month() ? today.Year() + 1 : today.Year();
    // The list counts the weekdays from 0 and NthWeekday is given them from 1, hence the added
    // one.
    if (!NthWeekday(5, schedule_.Days + 1, schedule_.Months, year)) {
      ShowMessage(h, IDS_BADDATESEL, nullptr, MB_OK | MB_ICONEXCLAMATION, false);
      return;
    }
  }
  owl::Dialog::CmOk();
}

// ---------------------------------------------------------------- Properties

PropertiesDlg::PropertiesDlg(owl::Window *parent, RunFile &command, Schedule &schedule)
    : owl::Dialog(parent, "PROPERTIES"), command_(command), schedule_(schedule) {
  auto *program = new owl::Edit(this, IDC_P_PROGRAM, kPathSize - 1);
  program->SetValidator(new NoSpace);
  new owl::Edit(this, IDC_P_ARGUMENTS, kArgumentsSize - 1);
  new owl::Edit(this, IDC_P_WORKDIR, kPathSize - 1);
  new owl::Edit(this, IDC_P_ICONFILE, kPathSize - 1);
  new owl::Edit(this, IDC_P_DESCRIPTION, kDescriptionChars);
}

PropertiesDlg::~PropertiesDlg() {
  if (icon_) DestroyIcon(icon_);
}

std::string PropertiesDlg::Text(int id) const {
  char buf[kPathSize + 1] = "";
  GetDlgItemTextA(GetHandle(), id, buf, sizeof buf);
  return buf;
}

void PropertiesDlg::SetText(int id, const char *text) {
  // SetDlgItemTextA sends EN_CHANGE before it returns. While filling_ is above zero EvCommand
  // ignores it, so text set by the program is not taken for typing.
  ++filling_;
  SetDlgItemTextA(GetHandle(), id, text);
  --filling_;
}

void PropertiesDlg::ShowIcon() {
  // The dialog shows a copy that it owns, so destroying it can't touch the icon held by command_.
  HICON copy = CopyIcon(command_.GetIcon());
  HICON old = reinterpret_cast<HICON>(SendDlgItemMessageA(GetHandle(), IDC_P_ICON, STM_SETICON,
                                                          reinterpret_cast<WPARAM>(copy), 0));
  if (old && old != copy) DestroyIcon(old);
  // From the second call on, the control normally hands back icon_ itself, which the line above
  // has destroyed; the comparison keeps it from being destroyed twice.
  if (icon_ && icon_ != old) DestroyIcon(icon_);
  icon_ = copy;
}

void PropertiesDlg::ShowFields() {
  ShowIcon();
  SetText(IDC_P_PROGRAM, command_.Program());
  SetText(IDC_P_ARGUMENTS, command_.Arguments());
  SetText(IDC_P_WORKDIR, command_.WorkDir());
  SetText(IDC_P_ICONFILE, command_.IconPath());
  SetText(IDC_P_DESCRIPTION, command_.Description());
  // An index below zero is shown as 0, so the spin button starts from a usable position.
  shownIcon_ = command_.IconIndex() < 0 ? 0 : command_.IconIndex();
  const int state = command_.ShowState();
  CheckRadioButton(GetHandle(), IDC_P_MAXIMIZED, IDC_P_MINIMIZED,
                   state == kShowMinimized ? IDC_P_MINIMIZED : state == kShowMaximized ? IDC_P_MAXIMIZED : IDC_P_NORMAL);
}

void PropertiesDlg::SetupWindow() {
  owl::Dialog::SetupWindow();
  ShowFields();
  // Cleared after the fields are filled, so that only the user's own changes count from here on.
  programChanged_ = iconChanged_ = argumentsTyped_ = descriptionTyped_ = false;
  ok_ = cancel_ = browsing_ = false;
  currentEdit_ = IDC_P_PROGRAM;
}

void PropertiesDlg::Invalid(int index) {
  static const char *const texts[] = {"Invalid program file.", "Invalid working directory.", "Invalid icon file."};
  MessageBeep(MB_ICONWARNING);
  // 0 is the program, 1 the working directory and 2 the icon file; a number outside this range
  // gets the program's text.
  Box(GetHandle(), texts[index < 0 || index > 2 ? 0 : index], MB_OK | MB_ICONWARNING);
}

LRESULT PropertiesDlg::EvInvalid(WPARAM w, LPARAM) {
  // The edit is focused before the box as well (the dialog gives the focus
  // back to the control that had it when the box goes).
  HWND edit = GetDlgItem(GetHandle(), currentEdit_);
  ::SetFocus(edit);
  Invalid(static_cast<int>(w));
  ::SetFocus(edit);
  ::SendMessageA(edit, EM_SETSEL, 0, -1);
  return 0;
}

// Looks the program up after the user has left its edit and refills the whole dialog from the
// result. The window state is saved first and put back, so the look-up does not decide it.
void PropertiesDlg::ProgramLeft() {
  programChanged_ = false;
  const int state = command_.ShowState();
  command_.SetPath(Text(IDC_P_PROGRAM).c_str());
  if (command_.Resolve() < 32) {
    // Posted, not shown here: this can run inside a focus change, and a box opened there would
    // disturb it.
    PostMessage(WM_PROPERTIES_INVALID, 0);
    return;
  }
  command_.SetShowState(state);
  ShowFields();
}

void PropertiesDlg::IconFileLeft() {
  iconChanged_ = false;
  if (command_.SetIconFile(Text(IDC_P_ICONFILE).c_str())) {
    ShowIcon();
    shownIcon_ = command_.IconIndex() < 0 ? 0 : command_.IconIndex();
  } else {
    PostMessage(WM_PROPERTIES_INVALID, 2);
  }
}

LRESULT PropertiesDlg::EvCommand(WPARAM w, LPARAM l) {
  const int id = LOWORD(w), code = HIWORD(w);
  if (!l) return DefaultProcessing();
  if (id == IDC_P_SPIN && (code == 0 || code == 1)) {
    // With three icons the index moves between 0 and 2 and stops at either end. With none the
    // upper limit is -1, so it stays at 0.
    if (code == 0 && shownIcon_ < command_.IconCount() - 1) ++shownIcon_;
    if (code == 1 && shownIcon_ > 0) --shownIcon_;
    command_.SelectIcon(shownIcon_);
    ShowIcon();
    return 0;
  }
  const bool edit = id == IDC_P_PROGRAM || id == IDC_P_ARGUMENTS || id == IDC_P_WORKDIR || id == IDC_P_ICONFILE ||
                    id == IDC_P_DESCRIPTION;
  if (!edit) return DefaultProcessing();
  // While OK, Cancel or the file dialog is at work, an edit that loses the focus must not start a
  // look-up or bring up a box of its own.
  const bool free = !ok_ && !cancel_ && !browsing_;
  switch (code) {
    case EN_CHANGE:
      if (filling_) break;
      if (id == IDC_P_PROGRAM) programChanged_ = true;
      if (id == IDC_P_ICONFILE) iconChanged_ = true;
      if (id == IDC_P_ARGUMENTS) argumentsTyped_ = true;
      if (id == IDC_P_DESCRIPTION) descriptionTyped_ = true;
      break;
    case EN_SETFOCUS:
      currentEdit_ = id;
      break;
    case EN_KILLFOCUS:
      if (id == IDC_P_PROGRAM && programChanged_ && free) ProgramLeft();
      if (id == IDC_P_ICONFILE && iconChanged_ && free) IconFileLeft();
      break;
  }
  // The edit's messages are only observed above; they still go on to the default handling.
  return DefaultProcessing();
}

void PropertiesDlg::CmBrowse() {
  char file[kPathSize] = "";
  owl::FileDialog::Data data;
  data.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  data.Filter = "All Files (*.*)|*.*|";
  data.FileName = file;
  data.FileNameSize = sizeof file;
  // The file dialog takes the focus and gives it back; the flag keeps that from counting as
  // leaving an edit.
  browsing_ = true;
  owl::OpenFileDialog dlg(this, data);
  const int r = dlg.Execute();
  browsing_ = false;
  if (r != IDOK) return;
  char lower[kPathSize];
  CopyLower(lower, sizeof lower, file);
  if (currentEdit_ == IDC_P_WORKDIR) {
    // For the working directory only the folder is kept: "c:\tools\run.exe" becomes "c:\tools\".
    char *cut = strrchr(lower, '\\');
    if (cut) cut[1] = '\0';
  }
  // Set directly and not through SetText, so that EN_CHANGE marks the field as changed, just as if
  // the user had typed the file.
  SetDlgItemTextA(GetHandle(), currentEdit_, lower);
  if (currentEdit_ == IDC_P_PROGRAM) ProgramLeft();
  if (currentEdit_ == IDC_P_ICONFILE) IconFileLeft();
}

void PropertiesDlg::CmSchedule() {
  // SchedDlg writes into its schedule as the user types, so it gets a copy, which is taken over
  // only on OK.
  Schedule copy = schedule_;
  SchedDlg dlg(this, copy);
  if (dlg.Execute() == IDOK) schedule_ = copy;
}

void PropertiesDlg::CmHelp() { Help(this, 28030); }

// A program changed since its last look-up is resolved first, and the result supplies the fields
// the user did not type. Otherwise each field is stored and tested in turn, and the first failure
// shows its box and leaves the dialog open.
void PropertiesDlg::CmOk() {
  ok_ = true;
  const HWND h = GetHandle();
  const int state = IsDlgButtonChecked(h, IDC_P_MINIMIZED)   ? kShowMinimized
                    : IsDlgButtonChecked(h, IDC_P_MAXIMIZED) ? kShowMaximized
                                                             : kShowNormal;
  if (programChanged_) {
    command_.SetPath(Text(IDC_P_PROGRAM).c_str());
    if (command_.Resolve() >= 32) {
      // The look-up fills in what the user left; what was typed here stays.
      command_.SetShowState(state);
      if (descriptionTyped_) command_.SetDescription(Text(IDC_P_DESCRIPTION).c_str());
      if (argumentsTyped_) command_.SetArguments(Text(IDC_P_ARGUMENTS).c_str());
      owl::Dialog::CmOk();
    } else {
      Invalid(0);
    }
    // The dialog may still be open after a refusal, so leaving an edit must start look-ups again.
    ok_ = false;
    return;
  }
  command_.SetDescription(Text(IDC_P_DESCRIPTION).c_str());
  command_.SetProgram(Text(IDC_P_PROGRAM).c_str());
  // The status is read after each setter, before the next one is called, so that the box can name
  // the field that failed.
  if (command_.Status()) {
    Invalid(0);
  } else {
    command_.SetArguments(Text(IDC_P_ARGUMENTS).c_str());
    command_.SetWorkDir(Text(IDC_P_WORKDIR).c_str());
    if (command_.Status()) {
      Invalid(1);
    } else {
      command_.SetIconFile(Text(IDC_P_ICONFILE).c_str());
      if (command_.Status()) {
        Invalid(2);
      } else {
        command_.SelectIcon(shownIcon_);
        command_.SetStatus(0);
        command_.SetShowState(state);
        owl::Dialog::CmOk();
      }
    }
  }
  ok_ = false;
}

void PropertiesDlg::CmCancel() {
  // Keeps the edit that loses the focus during closing from starting a look-up. Earlier look-ups
  // have already changed command_ and are not undone here.
  cancel_ = true;
  owl::Dialog::CmCancel();
}

// ---------------------------------------------------------------- Toolbar Options

TBOptionsDlg::TBOptionsDlg(owl::Window *parent, SettingsRecord &settings)
    : owl::Dialog(parent, IDD_TBOPTIONS), settings_(settings), barButton_(settings.BarButton),
      barLocation_(settings.BarLocation) {}

void TBOptionsDlg::SetupWindow() {
  owl::Dialog::SetupWindow();
  const HWND h = GetHandle();
  // barButton_ is a sum of bits, 1 for icons and 16 for text, so 17 checks both boxes.
  CheckDlgButton(h, IDC_T_TEXT, barButton_ == 16 || barButton_ == 17 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(h, IDC_T_ICON, barButton_ == 1 || barButton_ == 17 ? BST_CHECKED : BST_UNCHECKED);
  if (barLocation_ == 1 || barLocation_ == 2)
    CheckRadioButton(h, IDC_T_TOP, IDC_T_BOTTOM, barLocation_ == 1 ? IDC_T_TOP : IDC_T_BOTTOM);
}

void TBOptionsDlg::CmTop() { barLocation_ = 1; }
void TBOptionsDlg::CmBottom() { barLocation_ = 2; }

// Changes only the icon bit: 17 becomes 16 when the box is cleared, and 16 becomes 17 when it is
// checked.
void TBOptionsDlg::CmIcon() {
  if (IsDlgButtonChecked(GetHandle(), IDC_T_ICON) == BST_CHECKED)
    barButton_ |= 1;
  else
    barButton_ &= ~1;
}

void TBOptionsDlg::CmText() {
  if (IsDlgButtonChecked(GetHandle(), IDC_T_TEXT) == BST_CHECKED)
    barButton_ |= 16;
  else
    barButton_ &= ~16;
}

void TBOptionsDlg::CmHelp() { Help(this, 28030); }

// The choices are kept in the dialog's own members until here, so Cancel leaves the settings as
// they were.
void TBOptionsDlg::CmOk() {
  settings_.BarButton = barButton_;
  settings_.BarLocation = barLocation_;
  owl::Dialog::CmOk();
}

// ---------------------------------------------------------------- About

ProjectRCVersion::ProjectRCVersion(HMODULE module) {
  char name[255] = "";
  // The size passed is one less than the buffer, whose last byte stays zero, so even a path that
  // is cut short is terminated.
  GetModuleFileNameA(module, name, sizeof name - 1);
  Read(name);
}

ProjectRCVersion::ProjectRCVersion(const char *file) { Read(file ? file : ""); }

// After a failure data_ is left empty, and that is how Value knows that there is nothing to look
// up.
void ProjectRCVersion::Read(const char *name) {
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(name, &handle);
  if (size) {
    data_.resize(size);
    if (!GetFileVersionInfoA(name, 0, size, data_.data())) data_.clear();
  }
  if (data_.empty()) {
    Box(nullptr, "GetFileVersionInfo() failed", MB_OK);
    return;
  }
  void *p = nullptr;
  UINT len = 0;
  // The first translation entry takes four bytes, so a shorter block can't be copied below.
  if (!VerQueryValueA(data_.data(), "\\VarFileInfo\\Translation", &p, &len) || !p || len < 4) {
    Box(nullptr, "VerQueryValue() failed", MB_OK);
    data_.clear();
    return;
  }
  memcpy(&translation_, p, 4);
}

// The pointer returned leads into data_, so it is good only while this object lives; a missing
// value gives null.
const char *ProjectRCVersion::Value(const char *name) {
  if (data_.empty() || !name) return nullptr;
  char key[128];
  snprintf(key, sizeof key, "\\StringFileInfo\\%08x\\%s", translation_, name);
  void *p = nullptr;
  UINT len = 0;
  if (!VerQueryValueA(data_.data(), key, &p, &len) || !p || !len) return nullptr;
  return static_cast<const char *>(p);
}

wcAboutDlg::wcAboutDlg(owl::Window *parent) : owl::Dialog(parent, IDD_ABOUT) {}

void wcAboutDlg::SetupWindow() {
  owl::Dialog::SetupWindow();
  ProjectRCVersion version(GetModuleHandleA(nullptr));
  const char *product = version.Value("ProductName");
  const char *number = version.Value("ProductVersion");
  if (product && number) {
    char own[64] = "";
    // The control's own text is read before it is replaced, because it becomes the middle part,
    // between the product's name and its number.
    GetDlgItemTextA(GetHandle(), IDC_A_VERSION, own, sizeof own);
    std::string text = std::string(product) + " " + own + " " + number;
    SetDlgItemTextA(GetHandle(), IDC_A_VERSION, text.c_str());
  }
  if (const char *legal = version.Value("LegalCopyright")) SetDlgItemTextA(GetHandle(), IDC_A_COPYRIGHT, legal);
}

}  // namespace vxsched
