// vxsched with many items, in one process: the start-up (settings read,
// items loaded, first check), one check with its display update and
// redraw, the save after one edit and after deleting the first item;
// against the settings file read and written key by key through the
// profile calls, as the program did before it kept a snapshot.
//   vxsched_bench ITEMS PROGRAM     (the settings file is written beside
//                                    the benchmark)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app.h"
#include "owl/time.h"
#include "runlist.h"

using namespace vxsched;

namespace {

owl::ClockReading g_now{1996, 5, 15, 9, 0, 30};

bool Clock(owl::ClockReading &r) {
  r = g_now;
  return true;
}

double Ms(LARGE_INTEGER a, LARGE_INTEGER b) {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return 1000.0 * static_cast<double>(b.QuadPart - a.QuadPart) / static_cast<double>(f.QuadPart);
}

LARGE_INTEGER Now() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t;
}

// Items of all kinds of rule, as the program writes them (paths in lower
// case); none due while the benchmark runs.
std::string Items(int n, std::string program, std::string dir) {
  CharLowerBuffA(&program[0], static_cast<DWORD>(program.size()));
  CharLowerBuffA(&dir[0], static_cast<DWORD>(dir.size()));
  std::string s = "[Startup]\r\nPROMPTFORRUN=1\r\n[Items]\r\nTotal=" + std::to_string(n) + "\r\n";
  for (int i = 0; i < n; ++i) {
    char b[1400];
    const int kind = i % 4;
    snprintf(b, sizeof b,
             "[Item%d]\r\nWhoAmI=item %d\r\nIconPath=%s\r\nWorkDir=%s\r\nArguments=-n %d\r\nProgram=%s\r\n"
             "Description=item %d\r\nShowState=1\r\nIcon=0\r\nDayFreq=%d\r\nFrequency=%d\r\nDays=%d\r\n"
             "Months=0\r\nDate=5/20/96\r\nTimeFreq=%d\r\nOnce=%02d:%02d\r\nIncBegin=13:00\r\nIncEnd=17:00\r\n"
             "Interval=00:%02d\r\nExBegin=%s\r\nExEnd=%s\r\n",
             i, i, program.c_str(), dir.c_str(), i, program.c_str(), i, kind == 0 ? 1 : kind == 3 ? 3 : 2,
             kind == 3 ? 1 + i % 5 : 0, i % 10, kind == 2 ? 3 : 1, 10 + i % 12, i % 60, 5 + i % 50,
             kind == 2 ? "14:00" : "00:00", kind == 2 ? "14:30" : "00:00");
    s += b;
  }
  return s;
}

void WriteFile(const std::string &path, const std::string &text) {
  FILE *f = fopen(path.c_str(), "wb");
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
}

int Answer(HWND, const char *, UINT) { return IDNO; }

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: vxsched_bench ITEMS PROGRAM\n");
    return 2;
  }
  const int n = atoi(argv[1]);
  const std::string program = argv[2];
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string dir = self;
  dir = dir.substr(0, dir.find_last_of('\\') + 1);
  const std::string ini = dir + "vxsched.ini";
  const std::string text = Items(n, program, dir);
  owl::SetClockSource(Clock);
  SetBoxHook(Answer);

  // The program's own way: the start-up, one check, one edit.
  WriteFile(ini, text);
  LARGE_INTEGER t0 = Now();
  auto *app = new wcApp;
  app->InitMainWindow();
  app->GetMainWindow()->Create();
  app->GetMainWindow()->Show(SW_SHOWNORMAL);
  UpdateWindow(app->GetMainWindow()->GetHandle());
  LARGE_INTEGER t1 = Now();
  RunList *list = app->List();
  const double startup = Ms(t0, t1);
  if (list->Count() != n) {
    fprintf(stderr, "loaded %d items of %d\n", list->Count(), n);
    return 1;
  }

  double check = 0, checkMax = 0;
  const int checks = 20;
  for (int i = 0; i < checks; ++i) {
    g_now.minute = 1 + i;
    g_now.second = 0;
    LARGE_INTEGER a = Now();
    list->CheckEvents(TTime::Now());
    app->UpdateDisplay();
    RedrawWindow(list->GetHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    LARGE_INTEGER b = Now();
    check += Ms(a, b);
    if (Ms(a, b) > checkMax) checkMax = Ms(a, b);
  }
  check /= checks;

  Schedule s;
  list->GetSchedule(n / 2, s);
  s.Once = s.Once + 60;
  LARGE_INTEGER e0 = Now();
  list->SetSchedule(n / 2, s);
  LARGE_INTEGER e1 = Now();
  const double edit = Ms(e0, e1);

  const long callsBefore = app->Ini().Calls();
  list->SetSelIndex(0);
  SetBoxHook([](HWND, const char *, UINT) { return IDYES; });
  LARGE_INTEGER d0 = Now();
  list->DeleteSelected();
  LARGE_INTEGER d1 = Now();
  const double del = Ms(d0, d1);
  const long deleteCalls = app->Ini().Calls() - callsBefore;
  SetBoxHook(Answer);
  delete app;

  // The settings read and written key by key through the profile calls.
  WriteFile(ini, text);
  char buf[260];
  LARGE_INTEGER r0 = Now();
  for (int i = 0; i < n; ++i) {
    const std::string sec = "Item" + std::to_string(i);
    for (const char *key : kItemKeys) GetPrivateProfileStringA(sec.c_str(), key, "", buf, sizeof buf, ini.c_str());
  }
  LARGE_INTEGER r1 = Now();
  const double readByKey = Ms(r0, r1);
  // One edit saved key by key: every key of every item written again
  // (the same values but one).
  LARGE_INTEGER w0 = Now();
  for (int i = 0; i < n; ++i) {
    const std::string sec = "Item" + std::to_string(i);
    for (const char *key : kItemKeys) {
      GetPrivateProfileStringA(sec.c_str(), key, "", buf, sizeof buf, ini.c_str());
      if (i == n / 2 && !strcmp(key, "Once")) snprintf(buf, sizeof buf, "23:59");
      WritePrivateProfileStringA(sec.c_str(), key, buf, ini.c_str());
    }
  }
  LARGE_INTEGER w1 = Now();
  const double saveByKey = Ms(w0, w1);

  printf("items %d\n", n);
  printf("startup_ms %.1f\n", startup);
  printf("check_ms %.2f\n", check);
  printf("check_max_ms %.2f\n", checkMax);
  printf("edit_save_ms %.1f\n", edit);
  printf("delete_first_ms %.1f\n", del);
  printf("delete_first_writes %ld\n", deleteCalls);
  printf("read_by_key_ms %.1f\n", readByKey);
  printf("save_by_key_ms %.1f\n", saveByKey);
  return 0;
}
