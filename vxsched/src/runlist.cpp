// The run list: its items, their drawing, the settings file and the check
// cycle.
#include "runlist.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app.h"

namespace vxsched {

// Keeps the scheduled items as RunLine objects held in the rows of an owner-drawn list box, so the
// list box itself is the item store. SetupWindow loads the rows from the settings file, and
// AddItem, SetRunFile, SetSchedule and a confirmed DeleteSelected write them back at once. A
// one-second timer leads through EvTimer to CheckEvents, where RunDueItems starts what fell due
// between lastCheck_ and the current minute. lastCheck_ is stored after each check, so the next
// session can find events missed in between. Message boxes run their own message loop, and busy_
// keeps timer ticks arriving there from starting a second check.
const char *const kItemKeys[20] = {
    "WhoAmI", "IconPath", "WorkDir", "Arguments", "Program", "Description", "ShowState",
    "Icon", "DayFreq", "Frequency", "Days", "Months", "Date", "TimeFreq",
    "Once", "IncBegin", "IncEnd", "Interval", "ExBegin", "ExEnd",
};

namespace {

const char kStartup[] = "Startup";
const char kLastTime[] = "LastTime";
const char kItems[] = "Items";

std::string ItemSection(int i) {
  char s[24];
  snprintf(s, sizeof s, "Item%d", i);
  return s;
}

// The index of a section named "Item%d" as the profile calls find it (the
// number written without sign or leading zeros, any case), else -1.
int ItemIndexOf(const std::string &name) {
  // "Item" plus one to ten digits: ten are enough for the largest int, 2147483647, and few enough
  // that the 64-bit sum below cannot overflow.
  if (name.size() < 5 || name.size() > 14 || lstrcmpiA(name.substr(0, 4).c_str(), "item") != 0) return -1;
  const std::string digits = name.substr(4);
  // ItemSection writes index 7 as "Item7", so a section "Item07" would never be read back and does
  // not count. A lone "0" stays valid.
  if (digits.size() > 1 && digits[0] == '0') return -1;
  long long v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v <= 0x7FFFFFFF ? static_cast<int>(v) : -1;
}

// Drops the seconds, 10:05:37 becoming 10:05:00, so that the check cycle can compare times for
// equality by the minute.
TTime Minute(TTime t) { return TTime(t.Seconds() - t.Second()); }

}  // namespace

RunList::RunList(owl::Window *parent, IniFile *ini)
    : owl::ListBox(parent, kId, 0, 0, 0, 0), ini_(ini), lastCheck_(TTime::Now()) {
  // Owner-drawn without LBS_HASSTRINGS: the list box then keeps the pointer passed as the string
  // as the row's item data. Insert, Line and EvDeleteItem all depend on this.
  Attr.style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_OWNERDRAWFIXED |
               LBS_NOINTEGRALHEIGHT;
}

RunList::~RunList() = default;

// Answers 0 before the window exists and when the list box reports an error, so loops over the
// items need no check of their own.
int RunList::Count() const {
  int n = GetHandle() ? static_cast<int>(SendMessage(LB_GETCOUNT)) : 0;
  return n < 0 ? 0 : n;
}

// The list keeps ownership; the pointer is good only until its row is deleted. Null for an index
// out of range, which lets callers pass a selection of -1.
RunLine *RunList::Line(int i) const {
  if (i < 0 || i >= Count()) return nullptr;
  LRESULT d = SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(i));
  return d == LB_ERR ? nullptr : reinterpret_cast<RunLine *>(d);
}

// Takes ownership of line; index -1 appends. A row that was not inserted gets no WM_DELETEITEM, so
// the item is freed here on failure.
void RunList::Insert(RunLine *line, int index) {
  LRESULT at = SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(line));
  if (at == LB_ERR || at == LB_ERRSPACE) delete line;
}

// ---------------------------------------------------------------- items

void RunList::AddItem(const RunFile &command) { AddItem(command, Schedule()); }

void RunList::AddItem(const RunFile &command, const Schedule &schedule) {
  auto *line = new RunLine;
  line->command = command;
  line->schedule = schedule;
  Insert(line, -1);
  SaveItems();
}

// Only the command is replaced. The item keeps its lastRun, so an event already started is not
// started again after the edit; SetSchedule works the same way.
void RunList::SetRunFile(int i, const RunFile &command) {
  RunLine *line = Line(i);
  if (!line) return;
  line->command = command;
  SaveItems();
}

void RunList::SetSchedule(int i, const Schedule &schedule) {
  RunLine *line = Line(i);
  if (!line) return;
  line->schedule = schedule;
  SaveItems();
}

bool RunList::GetRunFile(int i, RunFile &out) const {
  RunLine *line = Line(i);
  if (!line) return false;
  out = line->command;
  return true;
}

bool RunList::GetSchedule(int i, Schedule &out) const {
  RunLine *line = Line(i);
  if (!line) return false;
  out = line->schedule;
  return true;
}

// Starts the selected item by hand and leaves lastRun alone, so its scheduled event still runs.
// The answer is the row's index even when the start failed, and -1 only when there is no item to
// start.
int RunList::RunSelected() {
  const int i = GetSelIndex();
  RunLine *line = Line(i);
  if (!line) return -1;
  const int r = line->command.Run();
  if (r <= 32) {
    std::string text = "\n";
    text += line->command.Program();
    ShowMessage(GetHandle(), r, text.c_str(), MB_OK | MB_ICONEXCLAMATION, false);
  }
  return i;
}

int RunList::DeleteSelected() {
  const int i = GetSelIndex();
  RunLine *line = Line(i);
  if (!line) return -1;
  char text[kPathSize + 16];
  snprintf(text, sizeof text, "Delete item %s", line->command.WhoAmI());
  MessageBeep(MB_ICONQUESTION);
  if (Box(GetHandle(), text, MB_YESNO | MB_ICONQUESTION) == IDYES) {
    // The list box answers with WM_DELETEITEM, where EvDeleteItem frees the item; line must not be
    // used from here on.
    SendMessage(LB_DELETESTRING, static_cast<WPARAM>(i));
    SaveItems();
  }
  return i;
}

// start is both input and output, so set it again before another call. With the names A, B, A and
// start 1, a search for A answers 2 and leaves 1 in start.
int RunList::FindByName(const char *name, int &start) const {
  const int n = Count();
  int first = -1, count = 0;
  for (int i = start < 0 ? 0 : start; i < n; ++i) {
    RunLine *line = Line(i);
    if (line && lstrcmpiA(line->command.WhoAmI(), name ? name : "") == 0) {
      if (first < 0) first = i;
      ++count;
    }
  }
  start = count;
  return first;
}

// Also records the winner for NextEvent, NextName and StatusText. out is left untouched when no
// item has a further event.
TTime RunList::NextEventAfter(TTime t, RunFile &out) {
  TTime best(kNoEvent);
  RunLine *winner = nullptr;
  for (int i = Count() - 1; i >= 0; --i) {
    RunLine *line = Line(i);
    if (!line) continue;
    TTime e = line->schedule.NextEvent(t);
    e = Minute(e);
    // NextEvent may name t's own minute or a time already past, hence the test against t. The
    // strict comparison with best gives a tie to the item with the higher index, which RunDueItems
    // also reaches first.
    if (e.IsValid() && e > t && e < best) {
      best = e;
      winner = line;
    }
  }
  nextName_[0] = '\0';
  if (winner) {
    out = winner->command;
    CopyText(nextName_, sizeof nextName_, winner->command.WhoAmI());
  }
  nextEvent_ = best;
  return best;
}

// t should be the result of the last NextEventAfter, because the name shown is the one stored
// there. The text is overwritten by the next call.
const char *RunList::StatusText(TTime t) const {
  static char text[128];
  if (t.Seconds() == kNoEvent) {
    snprintf(text, sizeof text, "Completed all scheduled activity");
  } else {
    char when[48];
    snprintf(text, sizeof text, "Next event is %s on %s", nextName_, LongDateTime(t, when, sizeof when));
  }
  return text;
}

const char *RunList::SelectedEventText() const {
  static char text[48];
  RunLine *line = Line(GetSelIndex());
  if (!line) return nullptr;
  TTime t = line->schedule.NextEvent(TTime::Now());
  if (!t.IsValid()) return nullptr;
  return LongDateTime(t, text, sizeof text);
}

// ---------------------------------------------------------------- window

void RunList::SetupWindow() {
  owl::ListBox::SetupWindow();
  iconWidth_ = GetSystemMetrics(SM_CXICON);
  iconHeight_ = GetSystemMetrics(SM_CYICON);
  SendMessage(LB_SETITEMHEIGHT, 0, iconHeight_);
  HDC dc = GetDC(GetHandle());
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT)));
  SIZE s = {0, 0};
  // Column widths are measured in the list's own font: 26 wide letters for the name, five
  // characters and a blank for the time.
  GetTextExtentPoint32A(dc, "HHHHHHHHHHHHHHHHHHHHHHHHHH", 26, &s);
  nameColumn_ = s.cx;
  GetTextExtentPoint32A(dc, "XX:XX ", 6, &s);
  timeColumn_ = s.cx;
  SelectObject(dc, old);
  ReleaseDC(GetHandle(), dc);
  // Loading comes before SetPaused(false), whose immediate check needs both the items and the
  // stored lastCheck_ to find missed events.
  LoadItems();
  PostMessage(WM_TIMER, kTimerId);
  SetPaused(false);
}

void RunList::CleanupWindow() {
  // Must come before the reset below: with an empty list SaveItems would store a Total of 0 and
  // clear the items' sections.
  SaveItems();
  SetPaused(true);
  // The items go while the list is still bound to its object.
  SendMessage(LB_RESETCONTENT);
  owl::ListBox::CleanupWindow();
}

LRESULT RunList::EvMeasureItem(WPARAM, LPARAM l) {
  auto *m = reinterpret_cast<MEASUREITEMSTRUCT *>(l);
  if (m) m->itemHeight = static_cast<UINT>(GetSystemMetrics(SM_CYICON));
  return TRUE;
}

// Frees the item of each row the list box drops, whether by LB_DELETESTRING or LB_RESETCONTENT, so
// the senders of those messages delete nothing themselves.
LRESULT RunList::EvDeleteItem(WPARAM, LPARAM l) {
  auto *d = reinterpret_cast<DELETEITEMSTRUCT *>(l);
  if (d) delete reinterpret_cast<RunLine *>(d->itemData);
  return TRUE;
}

LRESULT RunList::EvDrawItem(WPARAM, LPARAM l) {
  auto *d = reinterpret_cast<DRAWITEMSTRUCT *>(l);
  if (!d) return TRUE;
  HDC dc = d->hDC;
  RECT r = d->rcItem;
  // An item number of -1 means an empty list that has the focus; only the focus rectangle is drawn
  // then.
  RunLine *line = d->itemID == static_cast<UINT>(-1) ? nullptr : reinterpret_cast<RunLine *>(d->itemData);
  if (line) {
    const bool selected = (d->itemState & ODS_SELECTED) != 0;
    HBRUSH b = GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    FillRect(dc, &r, b);
    const COLORREF oldText = SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    DrawIcon(dc, r.left, r.top, line->command.GetIcon());
    const UINT flags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT;
    RECT t = r;
    t.left += iconWidth_ + 5;
    DrawTextA(dc, line->command.WhoAmI(), -1, &t, flags);
    t.left += nameColumn_;
    // One reading of the clock serves both the time and the description, so they cannot disagree
    // when the minute changes during drawing.
    const TTime now = TTime::Now();
    char when[16];
    // The text stands in FormatTime's static buffer, so it is copied before another call can
    // overwrite it.
    CopyText(when, sizeof when, NextEventText(line->schedule, now));
    DrawTextA(dc, when, -1, &t, flags);
    t.left += timeColumn_;
    DrawTextA(dc, line->schedule.Describe(now), -1, &t, flags);
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldText);
  }
  if (d->itemState & ODS_FOCUS) DrawFocusRect(dc, &r);
  return TRUE;
}

// ---------------------------------------------------------------- settings

void RunList::SaveLastTime() {
  const uint32_t t = lastCheck_.Seconds();
  ini_->WriteInt(kLastTime, "High", static_cast<int>(t >> 16));
  ini_->WriteInt(kLastTime, "Low", static_cast<int>(t & 0xFFFF));
  ini_->Flush();
}

void RunList::SaveItems() {
  ini_->Refresh();
  SaveLastTime();
  // Read before the new Total is written below, since the difference tells which sections are left
  // over.
  const int old = ini_->GetInt(kItems, "Total", 0);
  const int n = Count();
  // The sections of items the list no longer has lose their keys, key by
  // key; only sections that exist are visited, whatever Total says.
  if (n < old)
    for (const std::string &name : ini_->SectionNames()) {
      const int i = ItemIndexOf(name);
      // With 5 items stored and 3 now, Item3 and Item4 are cleared. Names that are no item section
      // give -1 and are passed over here too.
      if (i < n || i >= old) continue;
      const std::string section = ItemSection(i);
      for (const char *key : kItemKeys) ini_->Write(section.c_str(), key, nullptr);
    }
  ini_->WriteInt(kItems, "Total", n < 0 ? 0 : n);
  for (int i = 0; i < n; ++i) {
    RunLine *line = Line(i);
    if (!line) continue;
    const RunFile &c = line->command;
    const Schedule &s = line->schedule;
    auto num = [](int v) { return std::to_string(v); };
    char date[24];
    NumericDate(s.Date, date, sizeof date);
    // The values are held as std::string because FormatTime answers the same static buffer each
    // time; plain pointers would all show the last time. A key added here belongs in kItemKeys as
    // well, or clearing a section would leave it behind.
    std::vector<std::pair<const char *, std::string>> keys = {
        {"WhoAmI", c.WhoAmI()},
        {"IconPath", c.IconPath()},
        {"WorkDir", c.WorkDir()},
        {"Arguments", c.Arguments()},
        {"Program", c.Program()},
        {"Description", c.Description()},
        {"ShowState", num(c.ShowState())},
        {"Icon", num(c.IconIndex())},
        {"DayFreq", num(s.DayFreq)},
        {"Frequency", num(s.Frequency)},
        {"Days", num(s.Days)},
        {"Months", num(s.Months)},
        {"Date", date},
        {"TimeFreq", num(s.TimeFreq)},
        {"Once", FormatTime(s.Once)},
        {"IncBegin", FormatTime(s.IncBegin)},
        {"IncEnd", FormatTime(s.IncEnd)},
        {"Interval", FormatTime(s.Interval)},
        {"ExBegin", FormatTime(s.ExBegin)},
        {"ExEnd", FormatTime(s.ExEnd)},
    };
    ini_->WriteSection(ItemSection(i).c_str(), keys);
  }
  ini_->Flush();
}

// Expects an empty list: rows are inserted from index 0 and existing ones are not removed.
void RunList::LoadItems() {
  ini_->Refresh();
  const uint32_t high = static_cast<uint32_t>(ini_->GetInt(kLastTime, "High", 0));
  const uint32_t low = static_cast<uint32_t>(ini_->GetInt(kLastTime, "Low", 0));
  const uint32_t last = (high << 16) | (low & 0xFFFF);
  // With no stored time the check starts from now, so a first session reports no missed events.
  lastCheck_ = last ? TTime(last) : TTime::Now();

  // Total as stored, but no further than the last item section there is: a
  // damaged Total does not make thousands of empty items.
  int total = ini_->GetInt(kItems, "Total", 0);
  int present = 0;
  // The highest index counts, not the number of sections: Item0 and Item7 alone give 8, and the
  // gap is filled with items read from defaults.
  for (const std::string &name : ini_->SectionNames()) {
    const int i = ItemIndexOf(name);
    if (i >= present) present = i + 1;
  }
  if (total > present) total = present;
  if (total < 0) total = 0;

  RunFile::RememberIconCounts(true);
  SendMessage(WM_SETREDRAW, FALSE);
  const HWND owner = GetHandle();
  auto report = [owner](const RunFile &c, const std::string &value, const char *empty) {
    if (c.Status() <= 0) return;
    ShowMessage(owner, c.Status(), value.empty() ? empty : value.c_str(), MB_OK, false);
  };
  for (int i = 0; i < total; ++i) {
    const std::string sec = ItemSection(i);
    const char *section = sec.c_str();
    auto *line = new RunLine;
    RunFile &c = line->command;
    // SetPath empties the program, working directory and arguments, so it has to come before the
    // calls that fill them.
    c.SetPath(ini_->GetString(section, "WhoAmI").c_str());

    // A program or icon file that cannot be looked up (an offline drive)
    // is reported, and its stored text and icon index are kept.
    const std::string program = ini_->GetString(section, "Program");
    c.SetProgram(program.c_str());
    report(c, program, "\nProgram entry empty");
    if (c.Status() > 0) c.KeepProgram(program.c_str());

    const std::string iconFile = ini_->GetString(section, "IconPath");
    int icon = ini_->GetInt(section, "Icon", 0);
    // An item without a selected icon is saved with index -1; it asks for the first icon on
    // loading.
    if (icon < 0) icon = 0;
    const bool iconOk = c.SetIconFile(iconFile.c_str());
    report(c, iconFile, "\nIcon File entry empty");
    if (!iconOk) c.KeepIconFile(iconFile.c_str(), icon);

    const std::string dir = ini_->GetString(section, "WorkDir");
    c.SetWorkDir(dir.c_str());
    report(c, dir, "\nWork Directory entry empty");

    c.SetArguments(ini_->GetString(section, "Arguments").c_str());
    c.SetDescription(ini_->GetString(section, "Description").c_str());
    c.SetShowState(ini_->GetInt(section, "ShowState", kShowNormal));
    if (iconOk) c.SelectIcon(icon);
    // The errors were reported above; the item enters the list with a clear status.
    c.SetStatus(0);

    Schedule &s = line->schedule;
    // Numbers are taken as stored. A recurring rule with, say, Days 12 fails Schedule's
    // IsValidRule, yields no date and so never falls due.
    s.DayFreq = ini_->GetInt(section, "DayFreq", 0);
    s.Frequency = ini_->GetInt(section, "Frequency", 0);
    s.Days = ini_->GetInt(section, "Days", 0);
    s.Months = ini_->GetInt(section, "Months", 0);
    s.Date = ParseDate(ini_->GetString(section, "Date").c_str());
    s.TimeFreq = ini_->GetInt(section, "TimeFreq", 0);
    // Only hours and minutes are stored, so these times come back on today's date; a missing entry
    // reads as 00:00.
    s.Once = ParseTime(ini_->GetString(section, "Once").c_str());
    s.IncBegin = ParseTime(ini_->GetString(section, "IncBegin").c_str());
    s.IncEnd = ParseTime(ini_->GetString(section, "IncEnd").c_str());
    s.Interval = ParseTime(ini_->GetString(section, "Interval").c_str());
    s.ExBegin = ParseTime(ini_->GetString(section, "ExBegin").c_str());
    s.ExEnd = ParseTime(ini_->GetString(section, "ExEnd").c_str());
    Insert(line, i);
  }
  RunFile::RememberIconCounts(false);
  SendMessage(WM_SETREDRAW, TRUE);
  Invalidate();
}

// ---------------------------------------------------------------- check cycle

LRESULT RunList::EvTimer(WPARAM w, LPARAM) {
  if (w != kTimerId) return DefaultProcessing();
  // A tick dropped here loses no event: lastCheck_ becomes the minute the running check began
  // with, so the next check covers the time since.
  if (busy_) return 0;
  // The first tick of a new minute checks, with the minute as now: a tick
  // that comes a second late still checks its own minute.
  const TTime now = Minute(TTime::Now());
  if (now.IsValid() && now != lastCheck_) CheckEvents(now);
  return 0;
}

// One check over the time from lastCheck_ to now, which callers pass cut to the minute.
// PROMPTFORRUN is read afresh each time, so a changed setting takes effect at the next check.
void RunList::CheckEvents(TTime now) {
  if (busy_) return;
  busy_ = 1;
  ini_->Refresh();
  const int prompt = ini_->GetInt(kStartup, "PROMPTFORRUN", 1);
  if (RunDueItems(lastCheck_, now, prompt) && GetHandle())
    RedrawWindow(GetHandle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
  // Moves on even when an item failed to start or the user declined it, so the next minute's check
  // does not raise the same event again.
  lastCheck_ = now;
  SaveLastTime();
  // Posted rather than sent, so the parent handles it after this check has finished.
  if (Parent() && Parent()->GetHandle()) Parent()->PostMessage(WM_TIMER, kTimerId);
  busy_ = 0;
}

// lastRun is set only on success, which the shell reports with a value above 32; a failure is
// shown with the program's name and the error's text.
bool RunList::Start(RunLine *line, TTime t) {
  const int r = line->command.Run();
  if (r > 32) {
    line->lastRun = t;
    return true;
  }
  const std::string text = LoadText(r);
  char tail[kPathSize + 300];
  snprintf(tail, sizeof tail, "\nCould not execute item\n%s\n%s", line->command.Program(), text.c_str());
  ShowMessage(GetHandle(), r, tail, MB_OK, false);
  return false;
}

// Looks at one event per item, the first that NextEvent gives for last. For last 9:00, now 9:30
// and a run every ten minutes, the user is asked about 9:10 and not about 9:20; the note in the
// question says so.
int RunList::RunDueItems(TTime last, TTime now, int prompt) {
  // A flag for the caller's redraw, not a count.
  int started = 0;
  for (int i = Count() - 1; i >= 0; --i) {
    RunLine *line = Line(i);
    if (!line) continue;
    const TTime t = Minute(line->schedule.NextEvent(last));
    // The lastRun test matters when two checks fall in the same minute, as when the list is paused
    // and resumed. A single run at 10:00 is still NextEvent's answer for 10:00, and would start
    // twice without it.
    if (!t.IsValid() || t == line->lastRun) continue;
    // Strictly between the two checks means missed; the user is asked unless prompt is 0. An event
    // in the current minute takes the other branch and starts without a question.
    if (last < t && t < now) {
      bool run = true;
      if (prompt) {
        char when[48], question[kPathSize + 200];
        snprintf(question, sizeof question,
                 "%s missed the scheduled event\n for %s\n\n Do you wish to run it now? %s",
                 line->command.WhoAmI(), LongDateTime(t, when, sizeof when),
                 line->schedule.TimeFreq != TimeOnce
                     ? "\n\nNote: More events for this item\n may have been missed."
                     : "");
        MessageBeep(MB_ICONQUESTION);
        run = Box(GetHandle(), question, MB_YESNO | MB_ICONQUESTION) == IDYES;
        // The box ran its own loop: the item is looked up again.
        if (Line(i) != line) continue;
      }
      if (run && Start(line, t)) started = 1;
    } else if (t == now) {
      if (Start(line, t)) started = 1;
    }
  }
  return started;
}

// Resuming checks at once, so events that fell in the pause are treated as missed. The timer is
// set only after that check, and its questions, are done.
void RunList::SetPaused(bool on) {
  if (!GetHandle()) return;
  if (on) {
    KillTimer(GetHandle(), kTimerId);
    return;
  }
  CheckEvents(Minute(TTime::Now()));
  // Setting a timer with the same id replaces the running one, so resuming twice does not double
  // the ticks. A tick each second catches a new minute early, and EvTimer lets only a changed
  // minute through.
  SetTimer(GetHandle(), kTimerId, 1000, nullptr);
}

}  // namespace vxsched
