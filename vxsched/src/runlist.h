// The list of scheduled items: an owner-drawn list box that owns the items,
// draws them, keeps them in the settings file and runs the check cycle.
#pragma once

#include "owl/owl.h"
#include "runfile.h"
#include "schedule.h"
#include "settings.h"

namespace vxsched {

// One scheduled item.
struct RunLine {
  // The event time of the last automatic start; an event equal to it is not
  // started again.
  TTime lastRun;
  RunFile command;
  Schedule schedule;
  RunLine() : lastRun(TTime::Now()) {}
};

// The value of "no further event".
constexpr uint32_t kNoEvent = 0xFFFFFFFFu;

// Section and key names of the settings file.
extern const char *const kItemKeys[20];

class RunList : public owl::ListBox {
 public:
  static constexpr int kId = 1;
  static constexpr UINT kTimerId = 1;

  RunList(owl::Window *parent, IniFile *ini);
  ~RunList() override;

  int Count() const;
  RunLine *Line(int i) const;

  void AddItem(const RunFile &command);
  void AddItem(const RunFile &command, const Schedule &schedule);
  void SetRunFile(int i, const RunFile &command);
  void SetSchedule(int i, const Schedule &schedule);
  bool GetRunFile(int i, RunFile &out) const;
  bool GetSchedule(int i, Schedule &out) const;
  int RunSelected();
  int DeleteSelected();
  // The first index at or after start whose name is name (any case), or -1;
  // start gives back the number of such items from start on.
  int FindByName(const char *name, int &start) const;
  // The earliest next event after t over all items (all bits set: none);
  // the winner's command is copied out.
  TTime NextEventAfter(TTime t, RunFile &out);
  TTime NextEvent() const { return nextEvent_; }
  const char *NextName() const { return nextName_; }
  // "Next event is %s on %s", or "Completed all scheduled activity".
  const char *StatusText(TTime t) const;
  // The selected item's next event in the long form, or null.
  const char *SelectedEventText() const;

  // Settings file.
  void LoadItems();
  void SaveItems();
  void SaveLastTime();

  // Check cycle.
  void CheckEvents(TTime now);
  int RunDueItems(TTime last, TTime now, int prompt);
  void SetPaused(bool on);
  bool Busy() const { return busy_ != 0; }
  TTime LastCheck() const { return lastCheck_; }
  void SetLastCheck(TTime t) { lastCheck_ = t; }

  void SetupWindow() override;
  void CleanupWindow() override;

  OWL_MAP(RunList, owl::ListBox)
    OWL_MESSAGE(WM_TIMER, EvTimer)
    OWL_MESSAGE(WM_MEASUREITEM, EvMeasureItem)
    OWL_MESSAGE(WM_DRAWITEM, EvDrawItem)
    OWL_MESSAGE(WM_DELETEITEM, EvDeleteItem)
  OWL_END_MAP()

 private:
  LRESULT EvTimer(WPARAM, LPARAM);
  LRESULT EvMeasureItem(WPARAM, LPARAM);
  LRESULT EvDrawItem(WPARAM, LPARAM);
  LRESULT EvDeleteItem(WPARAM, LPARAM);
  void Insert(RunLine *line, int index);
  // Starts an item for its event t; false (and the report shown) when the
  // shell cannot start it.
  bool Start(RunLine *line, TTime t);

  IniFile *ini_;
  TTime lastCheck_;
  TTime nextEvent_{kNoEvent};
  char nextName_[26] = "";
  int busy_ = 0;
  int iconWidth_ = 32, iconHeight_ = 32;
  int nameColumn_ = 0, timeColumn_ = 0;
};

}  // namespace vxsched
