// Console tests of vxsched's parts: commands and their look-up, the long
// and numeric date forms, the settings file's reader and writer, the run
// list's operations and loading, the command-line scanner, the validators'
// checks, the version reader and the minimised clock drawn into a bitmap.
// Message boxes are answered here.
//   vxsched_parts WORKDIR      (ZEB_BIN names the programs' directory)
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app.h"
#include "check.h"
#include "filetext.h"
#include "cmdline.h"
#include "dialogs.h"
#include "runfile.h"
#include "runlist.h"
#include "settings.h"

using namespace vxsched;

#define CHECK_S(a, b)                          \
  do {                                         \
    std::string s_ = (a), t_ = (b);            \
    CHECK_EQ_STR(s_.c_str(), t_.c_str());      \
  } while (0)

namespace {

std::string g_dir;  // the work directory, a Win32 name
std::vector<std::string> g_boxes;
int g_answer = IDYES;

int Answer(HWND, const char *text, UINT) {
  g_boxes.push_back(text);
  return g_answer;
}

std::string Win32Name(const char *unix) {
  std::string s = unix;
  if (!s.empty() && s[0] == '/') s = "Z:" + s;
  for (char &c : s)
    if (c == '/') c = '\\';
  return s;
}

std::string Path(const std::string &name) { return g_dir + "\\" + name; }

std::string Lower(std::string s) {
  CharLowerBuffA(&s[0], static_cast<DWORD>(s.size()));
  return s;
}

void Write(const std::string &path, const std::string &text) { check::write_file(path, text); }

std::string Read(const std::string &path) { return check::read_file(path); }

// The marker's log once it holds a whole line (the marker makes the file
// before it writes), or what it holds after 10 s.
std::string MarkerLog() {
  std::string log;
  for (int i = 0; i < 200; ++i) {
    log = Read(Path("marker.log"));
    if (log.size() >= 2 && log.compare(log.size() - 2, 2, "\r\n") == 0) break;
    Sleep(50);
  }
  return log;
}

std::string Profile(const std::string &file, const char *section, const char *key) {
  char b[1024];
  GetPrivateProfileStringA(section, key, "(missing)", b, sizeof b, file.c_str());
  return b;
}

TTime At(int y, int mo, int d, int h, int mi, int s = 0) { return TTime(TDate(d, mo, y), h, mi, s); }

// ---------------------------------------------------------------- commands

void RunFileTable(const std::string &bin) {
  CreateDirectoryA(Path("my docs").c_str(), nullptr);
  CopyFileA((bin + "\\vxsched_marker.exe").c_str(), Path("tool.exe").c_str(), FALSE);
  Write(Path("report.ini"), "[x]\n");
  Write(Path("my docs\\report.ini"), "[x]\n");
  Write(Path("unknown.zzq"), "x");
  const std::string dir = Lower(g_dir) + "\\";

  {  // a program: itself, no arguments, its base name in capitals
    RunFile f(Path("tool.exe").c_str());
    CHECK(f.Resolve() > 32);
    CHECK_S(f.Program(), Lower(Path("tool.exe")).c_str());
    CHECK_S(f.Arguments(), "");
    CHECK_S(f.WorkDir(), dir.c_str());
    CHECK_S(f.Description(), "TOOL");
    CHECK_S(f.WhoAmI(), "TOOL");
    CHECK_EQ_INT(f.Status(), 0);
    // No icons in it: the Program Manager's program icon, or the question
    // mark; an icon is there either way.
    CHECK_EQ_INT(f.IconIndex(), 9);
    CHECK(f.GetIcon() != nullptr);
  }
  {  // a document: the program that opens it, the document as argument
    RunFile f(Path("report.ini").c_str());
    CHECK(f.Resolve() > 32);
    CHECK(strstr(f.Program(), "notepad.exe") != nullptr);
    CHECK_S(f.Arguments(), Lower(Path("report.ini")).c_str());
    CHECK_S(f.Description(), "REPORT");
    CHECK_S(f.IconPath(), f.Program());
    CHECK_EQ_INT(f.IconIndex(), 0);
    CHECK(f.IconCount() >= 1);
  }
  {  // blanks in a document's path: quoted as one argument
    RunFile f(Path("my docs\\report.ini").c_str());
    CHECK(f.Resolve() > 32);
    CHECK_S(f.Arguments(), ("\"" + Lower(Path("my docs\\report.ini")) + "\"").c_str());
    CHECK_S(f.WorkDir(), (dir + "my docs\\").c_str());
  }
  {  // a type without association
    RunFile f(Path("unknown.zzq").c_str());
    CHECK_EQ_INT(f.Resolve(), 31);
    CHECK_EQ_INT(f.Status(), 31);
    CHECK_S(f.Description(), "No asscociation for file ");
  }
  {  // a missing file
    RunFile f(Path("missing.exe").c_str());
    CHECK_EQ_INT(f.Resolve(), 2);
    CHECK_EQ_INT(f.Status(), 2);
  }
  {  // the single operations
    RunFile f;
    CHECK_EQ_INT(f.Resolve(), 0);
    f.SetProgram("");
    CHECK_EQ_INT(f.Status(), 2);
    f.SetProgram(Path("tool.exe").c_str());
    CHECK_EQ_INT(f.Status(), 0);
    CHECK_S(f.Program(), Lower(Path("tool.exe")).c_str());
    f.SetProgram(Path("missing.exe").c_str());
    CHECK_EQ_INT(f.Status(), 2);
    f.SetWorkDir(Path("My Docs").c_str());  // an existing directory, kept whole
    CHECK_EQ_INT(f.Status(), 0);
    CHECK_S(f.WorkDir(), (dir + "my docs\\").c_str());
    f.SetWorkDir(Path("tool.exe").c_str());
    CHECK_S(f.WorkDir(), dir.c_str());
    f.SetWorkDir(Path("gone\\sub").c_str());
    CHECK_EQ_INT(f.Status(), 3);
    CHECK_S(f.WorkDir(), (dir + "gone\\").c_str());
    f.SetWorkDir("");
    CHECK_EQ_INT(f.Status(), 3);
    CHECK(!f.SetIconFile(Path("missing.ico").c_str()));
    CHECK_EQ_INT(f.Status(), 2);
    CHECK(!f.SetIconFile(Path("tool.exe").c_str()));  // no icons: unchanged
    CHECK_EQ_INT(f.Status(), 0);
    CHECK_S(f.IconPath(), "");
    RunFile n(Path("report.ini").c_str());
    n.Resolve();
    CHECK(f.SetIconFile(n.Program()));
    CHECK_EQ_INT(f.IconIndex(), 0);
    CHECK_EQ_INT(f.SelectIcon(f.IconCount()), -1);
    CHECK_EQ_INT(f.Status(), 38);
    CHECK_EQ_INT(f.IconIndex(), -1);
    CHECK(f.SelectIcon(0) == -1 && f.IconIndex() == 0);
    f.SetDescription("a description longer than twenty-five");
    CHECK_S(f.Description(), "a description longer than");
    f.SetShowState(7);
    CHECK_EQ_INT(f.ShowState(), 1);
    // Copies extract their own icon.
    RunFile g = f;
    CHECK(g.GetIcon() != f.GetIcon());
  }
  {  // starting: the marker records its directory and arguments
    RunFile f;
    f.SetProgram(Path("tool.exe").c_str());
    f.SetWorkDir(Path("my docs").c_str());
    f.SetArguments("one \"two words\"");
    DeleteFileA(Path("marker.log").c_str());
    CHECK(f.Run() > 32);
    const std::string log = MarkerLog();
    CHECK_S(Lower(log), (Lower(Path("my docs")) + "\tone \"two words\"\r\n").c_str());
    CHECK_S(Read(Path("marker.show")).c_str(), "1");
    // The show state reaches the started program.
    for (int show : {kShowMinimized, kShowMaximized}) {
      DeleteFileA(Path("marker.log").c_str());
      f.SetShowState(show);
      CHECK(f.Run() > 32);
      MarkerLog();
      CHECK_S(Read(Path("marker.show")).c_str(), std::to_string(show).c_str());
    }
    RunFile m;
    m.SetProgram(Path("tool.exe").c_str());
    m.KeepProgram(Path("gone.exe").c_str());
    CHECK(m.Run() <= 32);
  }
  struct {
    const char *ext;
    int kind;
  } kinds[] = {{".exe", 1}, {".COM", 2}, {".Pif", 3}, {".bat", 4}, {".cmd", 0}, {"", 0}, {"exe", 0}};
  for (auto &k : kinds) CHECK_EQ_INT(ExecutableKind(k.ext), k.kind);
}

void DateForms() {
  char b[64];
  struct {
    TTime t;
    const char *text;
  } longForms[] = {
      {At(1996, 1, 5, 15, 5, 0), "January 5, 1996 3:05:00 pm"},
      {At(1996, 1, 5, 0, 5, 9), "January 5, 1996 0:05:09 am"},
      {At(2026, 12, 31, 12, 0, 0), "December 31, 2026 12:00:00 pm"},
      {At(2000, 2, 29, 23, 59, 59), "February 29, 2000 11:59:59 pm"},
      {At(1901, 1, 1, 11, 30, 0), "January 1, 1901 11:30:00 am"},
      {TTime(0u), ""},
  };
  for (auto &c : longForms) CHECK_EQ_STR(LongDateTime(c.t, b, sizeof b), c.text);
  struct {
    TDate d;
    const char *text;
  } numeric[] = {
      {TDate(5, 1, 1996), "1/5/96"},    {TDate(5, 1, 2026), "1/5/2026"}, {TDate(31, 12, 1901), "12/31/1"},
      {TDate(1, 1, 2000), "1/1/2000"},  {TDate(5, 1, 1900), "1/5/1900"}, {TDate(29, 2, 2036), "2/29/2036"},
      {TDate(0u), ""},
  };
  for (auto &c : numeric) CHECK_EQ_STR(NumericDate(c.d, b, sizeof b), c.text);
  // Every date the form writes reads back as it was, in both centuries.
  int bad = 0;
  for (TDate d(1, 1, 1901); d <= TDate(31, 12, 2036); d = d + 1)
    if (ParseDate(NumericDate(d, b, sizeof b)) != d) ++bad;
  CHECK_EQ_INT(bad, 0);
}

// ---------------------------------------------------------------- settings file

void SettingsReader() {
  const std::string file = Path("reader.ini");
  Write(file,
        "\xEF\xBB\xBF"
        "ignored=1\r\n"
        "[Sect]\r\n"
        "  Key = value with blanks  \r\n"
        "quoted=\"in quotes\"\r\n"
        "single='x'\r\n"
        "half=\"open\r\n"
        "dup=first\r\n"
        "DUP=second\r\n"
        "hex=0x1F\r\n"
        "neg=-2147483648\r\n"
        "wrap=99999999999\r\n"
        "text=abc\r\n"
        "empty=\r\n"
        "novalue\r\n"
        "eq=a=b\r\n"
        "[broken\r\n"
        "[sect]\r\n"
        "other=not read\r\n"
        "[Item3]\r\n"
        "[item10]\r\n"
        "[Item05]\r\n");
  IniFile ini(file);
  CHECK_S(ini.GetString("sect", "key"), "value with blanks");
  CHECK_S(ini.GetString("Sect", "quoted"), "in quotes");
  CHECK_S(ini.GetString("Sect", "single"), "x");
  CHECK_S(ini.GetString("Sect", "half"), "\"open");
  CHECK_S(ini.GetString("Sect", "dup"), "first");
  CHECK_S(ini.GetString("Sect", "eq"), "a=b");
  CHECK_S(ini.GetString("Sect", "novalue", "def"), "def");
  CHECK_S(ini.GetString("Sect", "other", "def"), "def");
  CHECK_S(ini.GetString("Sect", "missing", "def"), "def");
  CHECK_S(ini.GetString("", "ignored", "def"), "def");
  CHECK_S(ini.GetString("Sect", "key", "", 6), "value");
  CHECK_EQ_INT(ini.GetInt("Sect", "hex", 7), 31);
  CHECK_EQ_INT(ini.GetInt("Sect", "neg", 7), -2147483647 - 1);
  CHECK_EQ_INT(ini.GetInt("Sect", "wrap", 7), 1215752191);
  CHECK_EQ_INT(ini.GetInt("Sect", "text", 7), 0);
  CHECK_EQ_INT(ini.GetInt("Sect", "empty", 7), 7);
  CHECK_EQ_INT(ini.GetInt("Sect", "missing", 7), 7);
  // The profile calls themselves read the same.
  for (const char *key : {"key", "quoted", "single", "half", "dup", "eq", "hex", "empty"})
    CHECK_S(ini.GetString("Sect", key, "(missing)"), Profile(file, "Sect", key).c_str());
  for (const char *key : {"hex", "neg", "wrap", "text", "empty"})
    CHECK_EQ_INT(ini.GetInt("Sect", key, 7),
                 static_cast<int>(GetPrivateProfileIntA("Sect", key, 7, file.c_str())));
  std::vector<std::string> names = ini.SectionNames();
  CHECK_EQ_INT(names.size(), 5);
}

void SettingsWriter() {
  const std::string file = Path("writer.ini");
  Write(file, "[A]\r\nx=1\r\nkeep=me\r\n[B]\r\ny=2\r\n");
  IniFile ini(file);
  const long calls = ini.Calls();
  CHECK(ini.Write("A", "x", "1"));  // the file holds it: not written
  CHECK(ini.Write("A", "X", " 1 "));
  CHECK(ini.Write("C", "gone", nullptr));
  CHECK_EQ_INT(ini.Calls(), calls);
  CHECK(ini.Write("A", "x", "2"));
  CHECK_EQ_INT(ini.Calls(), calls + 1);
  CHECK_S(Profile(file, "A", "x"), "2");
  // A line end in a value cannot start a line of its own.
  CHECK(ini.Write("A", "z", "one\r\n[B]\r\ny=evil"));
  CHECK_S(Profile(file, "A", "z"), "one  [B]  y=evil");
  CHECK_S(Profile(file, "B", "y"), "2");
  // A section of several changed keys in one write, its other keys kept
  // after the given ones; one changed key alone is written by itself.
  const long before = ini.Calls();
  CHECK(ini.WriteSection("A", {{"p", "1"}, {"x", "3"}, {"q", "2"}}));
  CHECK_EQ_INT(ini.Calls(), before + 1);
  CHECK(ini.WriteSection("A", {{"p", "1"}, {"x", "4"}, {"q", "2"}}));
  CHECK_EQ_INT(ini.Calls(), before + 2);
  CHECK(ini.WriteSection("A", {{"p", "1"}, {"x", "4"}, {"q", "2"}}));
  CHECK_EQ_INT(ini.Calls(), before + 2);
  const std::string text = Read(file);
  CHECK(text.find("[A]\r\np=1\r\nx=4\r\nq=2\r\nkeep=me\r\nz=one  [B]  y=evil\r\n") != std::string::npos);
  CHECK(ini.Write("A", "keep", nullptr));
  CHECK_S(Profile(file, "A", "keep"), "(missing)");
  // A change behind the program's back is seen at the next refresh.
  Sleep(20);
  WritePrivateProfileStringA("A", "p", "outside", file.c_str());
  ini.Refresh();
  CHECK_S(ini.GetString("A", "p"), "outside");
  CHECK(ini.Write("A", "p", "1"));
  CHECK_S(Profile(file, "A", "p"), "1");

  // Writes that fail are said once.
  CreateDirectoryA(Path("dir.ini").c_str(), nullptr);
  IniFile bad(Path("dir.ini"));
  int said = 0;
  bad.OnWriteFailure([&said]() { ++said; });
  CHECK(!bad.Write("A", "x", "1"));
  CHECK(!bad.Write("A", "y", "1"));
  CHECK(!bad.WriteSection("B", {{"a", "1"}, {"b", "2"}}));
  CHECK_EQ_INT(said, 1);
  CHECK(bad.WriteFailed());

  char settings[260], help[260];
  MakePaths("C:\\Program Files\\ZEB\\vxsched.exe", settings, help, sizeof settings);
  CHECK_EQ_STR(settings, "C:\\Program Files\\ZEB\\vxsched.ini");
  CHECK_EQ_STR(help, "C:\\Program Files\\ZEB\\vxsched.hlp");
  MakePaths("Z:/srv/bin/vxsched.exe", settings, help, sizeof settings);
  CHECK_EQ_STR(settings, "Z:/srv/bin\\vxsched.ini");
  MakePaths("vxsched.exe", settings, help, sizeof settings);
  CHECK_EQ_STR(settings, "vxsched.ini");
}

// ---------------------------------------------------------------- run list

struct Host {
  owl::Window parent{nullptr, "parts"};
  IniFile ini;
  RunList *list;
  explicit Host(const std::string &file) : ini(file) {
    parent.Attr.style = WS_OVERLAPPEDWINDOW;
    parent.Create();
    list = new RunList(&parent, &ini);
    list->Create();
  }
};

std::string ItemText(int i, const char *who, const char *once, int dayFreq = 2) {
  char b[600];
  snprintf(b, sizeof b,
           "[Item%d]\r\nWhoAmI=%s\r\nIconPath=%s\r\nWorkDir=%s\r\nArguments=\r\nProgram=%s\r\nDescription=%s\r\n"
           "ShowState=1\r\nIcon=0\r\nDayFreq=%d\r\nFrequency=0\r\nDays=0\r\nMonths=0\r\nDate=1/5/96\r\n"
           "TimeFreq=1\r\nOnce=%s\r\nIncBegin=00:00\r\nIncEnd=00:00\r\nInterval=00:01\r\nExBegin=00:00\r\n"
           "ExEnd=00:00\r\n",
           i, who, Path("tool.exe").c_str(), (g_dir + "\\").c_str(), Path("tool.exe").c_str(), who, dayFreq, once);
  return b;
}

void RunListOperations() {
  const std::string file = Path("list.ini");
  // Three items due at the same time, two of them of one name; the third
  // at another time.
  Write(file, "[Items]\r\nTotal=4\r\n" + ItemText(0, "alpha", "10:00") + ItemText(1, "dup", "10:00") +
                  ItemText(2, "dup", "10:00") + ItemText(3, "later", "11:00"));
  g_boxes.clear();
  Host h(file);
  RunList &l = *h.list;
  CHECK_EQ_INT(l.Count(), 4);
  CHECK_EQ_INT(g_boxes.size(), 0);
  CHECK_S(l.Line(1)->command.WhoAmI(), "dup");

  int start = 0;
  CHECK_EQ_INT(l.FindByName("DUP", start), 1);
  CHECK_EQ_INT(start, 2);
  start = 2;
  CHECK_EQ_INT(l.FindByName("dup", start), 2);
  CHECK_EQ_INT(start, 1);
  start = 0;
  CHECK_EQ_INT(l.FindByName("none", start), -1);
  CHECK_EQ_INT(start, 0);

  // The earliest next event; a tie goes to the item further down.
  RunFile out;
  const TTime t = At(2030, 5, 15, 9, 0);
  CHECK(l.NextEventAfter(t, out) == At(2030, 5, 15, 10, 0));
  CHECK_S(out.WhoAmI(), "dup");
  CHECK_S(l.NextName(), "dup");
  CHECK(l.Line(2)->command.WhoAmI() == std::string(out.WhoAmI()));
  CHECK_S(l.StatusText(l.NextEvent()), "Next event is dup on May 15, 2030 10:00:00 am");
  // An event at t itself is not after it; after 10:00 the later item wins.
  CHECK(l.NextEventAfter(At(2030, 5, 15, 10, 0), out) == At(2030, 5, 15, 11, 0));
  CHECK_S(out.WhoAmI(), "later");
  // No item with a further event: all bits set.
  Schedule over(At(2030, 5, 15, 12, 0));
  over.DayFreq = DayOnce;
  for (int i = 0; i < 4; ++i) l.Line(i)->schedule = over;
  CHECK_EQ_INT(l.NextEventAfter(At(2030, 5, 15, 12, 0), out).Seconds(), kNoEvent);
  CHECK_S(l.StatusText(l.NextEvent()), "Completed all scheduled activity");

  // Deleting asks by the item's name; Yes deletes and saves.
  l.SetSelIndex(3);
  g_boxes.clear();
  g_answer = IDNO;
  CHECK_EQ_INT(l.DeleteSelected(), 3);
  CHECK_EQ_INT(l.Count(), 4);
  g_answer = IDYES;
  CHECK_EQ_INT(l.DeleteSelected(), 3);
  CHECK_EQ_INT(l.Count(), 3);
  CHECK_EQ_INT(g_boxes.size(), 2);
  if (g_boxes.size() == 2) CHECK_S(g_boxes[1], "Delete item later");
  CHECK_S(Profile(file, "Items", "Total"), "3");
  for (const char *key : kItemKeys) CHECK_S(Profile(file, "Item3", key), "(missing)");
  l.SetSelIndex(-1);
  CHECK_EQ_INT(l.DeleteSelected(), -1);
  CHECK_EQ_INT(l.RunSelected(), -1);
  // An empty description is named by the program.
  RunFile unnamed;
  unnamed.SetProgram(Path("tool.exe").c_str());
  l.SetRunFile(0, unnamed);
  l.SetSelIndex(0);
  g_boxes.clear();
  g_answer = IDNO;
  l.DeleteSelected();
  if (g_boxes.size() == 1) CHECK_S(g_boxes[0], ("Delete item " + Lower(Path("tool.exe"))).c_str());
  g_answer = IDYES;
}

// A damaged settings file: nothing crashes, nothing hangs, every problem
// is said once per item, and the file stays the program's own.
void DamagedFile() {
  const std::string file = Path("damaged.ini");
  std::string huge(1000, 'x');
  Write(file,
        "[LastTime]\r\nHigh=-1\r\nLow=abc\r\n"
        "[Items]\r\nTotal=2000000000\r\n"
        "[Item0]\r\nWhoAmI=%s%n%s\r\nProgram=" + Path("tool.exe") + "\r\nWorkDir=" + g_dir +
            "\\\r\nDescription=%s%n%x%x%x\r\nArguments=" + huge +
            "\r\nDayFreq=99\r\nDays=-5\r\nMonths=400\r\nShowState=9\r\nIcon=-7\r\nTimeFreq=-3\r\n"
            "Once=99:99\r\nIncBegin=abc\r\nIncEnd=" + huge + "\r\nInterval=00:00\r\nDate=99/99/99\r\n"
        "[Item2]\r\nProgram=" + Path("gone\\tool.exe") + "\r\nIconPath=" + Path("gone\\tool.ico") +
            "\r\nIcon=4\r\nWorkDir=" + Path("gone") + "\\\r\n");
  g_boxes.clear();
  {
    Host h(file);
    RunList &l = *h.list;
    // Read up to the last item section there is.
    CHECK_EQ_INT(l.Count(), 3);
    RunLine *a = l.Line(0);
    CHECK_S(a->command.Description(), "%s%n%x%x%x");
    CHECK_EQ_INT(strlen(a->command.Arguments()), 254);
    CHECK_EQ_INT(a->command.ShowState(), 1);
    CHECK_EQ_INT(a->schedule.DayFreq, 99);
    CHECK(!a->schedule.Date.IsValid());
    RunFile out;
    l.NextEventAfter(TTime::Now(), out);
    // The missing section and the offline item: their problems each shown.
    int icons = 0, dirs = 0, programs = 0;
    for (const std::string &b : g_boxes) {
      icons += b.find("Icon File entry empty") != std::string::npos || b.find("tool.ico") != std::string::npos;
      dirs += b.find("Work Directory entry empty") != std::string::npos ||
              b.find("gone\\\r") != std::string::npos || b.find("gone\\") != std::string::npos;
      programs += b.find("Program entry empty") != std::string::npos || b.find("gone\\tool.exe") != std::string::npos;
    }
    CHECK(programs >= 2 && icons >= 2 && dirs >= 2);
    // The offline item keeps what was stored.
    RunLine *c = l.Line(2);
    CHECK_S(c->command.Program(), Lower(Path("gone\\tool.exe")).c_str());
    CHECK_S(c->command.IconPath(), Lower(Path("gone\\tool.ico")).c_str());
    CHECK_EQ_INT(c->command.IconIndex(), 4);
    l.SaveItems();
  }
  CHECK_S(Profile(file, "Items", "Total"), "3");
  CHECK_S(Profile(file, "Item2", "Program"), Lower(Path("gone\\tool.exe")).c_str());
  CHECK_S(Profile(file, "Item2", "IconPath"), Lower(Path("gone\\tool.ico")).c_str());
  CHECK_S(Profile(file, "Item2", "Icon"), "4");
  CHECK_S(Profile(file, "Item0", "Description"), "%s%n%x%x%x");
  CHECK_S(Profile(file, "Item0", "Date"), "");
  CHECK_S(Profile(file, "Item0", "Icon"), "0");
  // A negative Total: no items.
  Write(file, "[Items]\r\nTotal=-4\r\n" + ItemText(0, "alpha", "10:00"));
  {
    Host h(file);
    CHECK_EQ_INT(h.list->Count(), 0);
  }
  // LastTime's halves (read before the first check replaces them).
  Write(file, "[LastTime]\r\nHigh=45707\r\nLow=12345\r\n");
  {
    IniFile ini(file);
    owl::Window parent(nullptr, "unmade");
    RunList list(&parent, &ini);
    list.LoadItems();
    CHECK(list.LastCheck().Seconds() == 45707u * 65536u + 12345u);
  }
}

// ---------------------------------------------------------------- command line

void CommandLines() {
  struct Case {
    const char *text;
    bool valid;
    const char *program, *arguments, *description;
    long window;
    bool isNew, properties, schedule, close, handOver;
    int show;
  } cases[] = {
      {"-p c:\\x.exe -s", true, "c:\\x.exe", "", "", 0, false, false, true, false, false, 6},
      {"-p \"c:\\a b\\x.exe\" -a \"two words\" -d Name", true, "c:\\a b\\x.exe", "two words", "Name", 0},
      {"-a\tx y", true, "", "x", "", 0},                          // the tab is no separator
      {"-a \"open", true, "", "open", "", 0},                      // an unbalanced quote runs to the end
      {"-h 1234 -n -r -M -X", true, "", "", "", 1234, true, true, false, true, false, 3},
      {"-H abc -N -m -*", true, "", "", "", 0, true, false, false, false, true, 6},
      {"-x", false},
      {"-p", false},                                               // a value option at the very end
      {"-s -p", false},
      {"-d", false},
      {"-", false},
      {"-q -s", false},
      {"word -s", true, "", "", "", 0, false, false, true},
      {"", true},
  };
  for (const Case &c : cases) {
    CommandLine l = ScanCommandLine(c.text);
    if (l.valid != c.valid) {
      check::fail(__FILE__, __LINE__, c.text);
      continue;
    }
    if (!c.valid) continue;
    CHECK_S(l.programs.empty() ? "" : l.programs.back(), c.program ? c.program : "");
    CHECK_S(l.arguments, c.arguments ? c.arguments : "");
    CHECK_S(l.description, c.description ? c.description : "");
    CHECK_EQ_INT(l.window, c.window);
    CHECK(l.isNew == c.isNew && l.properties == c.properties && l.schedule == c.schedule &&
          l.close == c.close && l.handOver == c.handOver);
    CHECK_EQ_INT(l.show, c.show ? c.show : 6);
  }
  // GetArg: blanks before skipped, quotes dropped, the end at the blank or
  // the closing quote.
  std::string text = "   value rest \"quoted text\" tail";
  size_t pos = 0;
  CHECK_S(GetArg(text, pos), "value");
  CHECK_EQ_INT(pos, 8);
  pos = 13;
  CHECK_S(GetArg(text, pos), "quoted text");
  CHECK_EQ_INT(pos, 26);
  pos = text.size();
  CHECK_S(GetArg(text, pos), "");
  // A line of 32 K characters and one value of 1000.
  std::string big = "-a " + std::string(32768, 'a') + " -d " + std::string(1000, 'd') + " -s";
  CommandLine l = ScanCommandLine(big);
  CHECK(l.valid && l.arguments.size() == 32768 && l.description.size() == 1000 && l.schedule);
}

void Validators() {
  struct {
    const char *text;
    bool ok;
  } times[] = {{"", true},     {"2", true},     {"24", true},   {"24:00", true}, {"25", false}, {"10:", true},
               {"10:5", true}, {"10:59", true}, {"10:7", false}, {"10:60", false}, {"1a", false}, {"-1", false},
               {"99999999999", false}};
  for (auto &c : times)
    if (TimeValidator::Acceptable(c.text) != c.ok) check::fail(__FILE__, __LINE__, c.text);
  TTime field(0u);
  TimeValidator tv(&field);
  char t1[] = "10:";
  CHECK(tv.IsValidInput(t1, false) && field.Hour() == 10 && field.Minute() == 0);
  char t2[] = "24:00";
  CHECK(tv.IsValidInput(t2, false) && field.Hour() == 0 && TDate(field) == TDate::Today() + 1);

  struct {
    const char *text;
    bool ok;
    bool made;
  } typing[] = {
      {"1", true, false},         {"13", false, false},       {"12", true, false},       {"2/", true, false},
      {"2/29", true, false},      {"2/30", false, false},     {"4/31", false, false},    {"2/29/", true, false},
      {"2/29/1", true, false},    {"2/29/97", true, false},  {"2/29/19", true, false},  {"2/30/19", false, false},
      {"4/31/20", false, false},   {"2/29/96", true, true},   {"2/29/199", true, false},
      {"2/29/1996", true, true},  {"2/29/1997", false, false}, {"2/29/19960", false, false}, {"1/2/3/", false, false},
      {"1-2", false, false},      {"12/31/2036", true, true},
  };
  for (auto &c : typing) {
    TDate made;
    if (DateValidator::Typing(c.text, made) != c.ok || made.IsValid() != c.made)
      check::fail(__FILE__, __LINE__, c.text);
  }
  struct {
    const char *text;
    bool ok;
  } whole[] = {{"1/5/96", true}, {"12/31/2036", true}, {"1/1/2037", false}, {"12/31/1900", false},
               {"1/5", false},   {"199", false},       {"2/29/2000", true}, {"", false}};
  for (auto &c : whole) {
    TDate made;
    if (DateValidator::Whole(c.text, made) != c.ok) check::fail(__FILE__, __LINE__, c.text);
  }
  NoSpace ns;
  char a[] = "abc", b[] = "abc ", e[] = "";
  CHECK(ns.IsValidInput(a, false) && !ns.IsValidInput(b, false) && ns.IsValidInput(e, false));
}

void VersionReader(const std::string &bin) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  g_boxes.clear();
  ProjectRCVersion v(self);
  CHECK_S(v.Value("ProductName") ? v.Value("ProductName") : "(none)", "ZEB Quire Scheduler");
  CHECK_S(v.Value("ProductVersion") ? v.Value("ProductVersion") : "(none)", "1.0");
  CHECK(v.Value("NoSuchName") == nullptr);
  CHECK_EQ_INT(g_boxes.size(), 0);
  // Without a version resource, and with one without its translation.
  ProjectRCVersion none((bin + "\\muscrl32.dll").c_str());
  CHECK(none.Value("ProductName") == nullptr);
  ProjectRCVersion untranslated((bin + "\\vxsched_noxlate.exe").c_str());
  CHECK(untranslated.Value("ProductName") == nullptr);
  CHECK_EQ_INT(g_boxes.size(), 2);
  if (g_boxes.size() == 2) {
    CHECK_S(g_boxes[0], "GetFileVersionInfo() failed");
    CHECK_S(g_boxes[1], "VerQueryValue() failed");
  }
}

// ---------------------------------------------------------------- clock

// The minimised clock at 03:20 with an event today at 09:30: the hour hand
// a third of the way from three to four, the minute hand on four, the red
// event hand halfway between nine and ten.
void Clock() {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = 32;
  bi.bmiHeader.biHeight = -32;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void *bits = nullptr;
  HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bmp);
  RECT r = {0, 0, 32, 32};
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HPEN black = CreatePen(PS_SOLID, 1, RGB(0, 0, 0)), red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HICON face = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(102));
  CHECK(face != nullptr);
  const TDate day(15, 5, 1996);
  DrawClock(dc, TTime(day, 3, 20), TTime(day, 9, 30), true, face, POINT{16, 16}, 12, black, red);
  GdiFlush();
  auto px = [&](int x, int y) {
    const uint32_t v = static_cast<const uint32_t *>(bits)[y * 32 + x];
    return RGB((v >> 16) & 255, (v >> 8) & 255, v & 255);
  };
  // Points along each hand, away from the centre where they meet.
  auto along = [&](double degrees, double from, double to, COLORREF want) {
    int hits = 0, n = 0;
    for (double l = from; l <= to; l += 1.0, ++n) {
      const double a = degrees * 3.14159265358979 / 180;
      const int x = static_cast<int>(16 + std::sin(a) * l), y = static_cast<int>(16 - std::cos(a) * l);
      bool found = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) found = found || px(x + dx, y + dy) == want;
      hits += found;
    }
    return hits == n;
  };
  CHECK(along(100, 3, 7, RGB(0, 0, 0)));      // the hour hand at 3:20
  CHECK(along(120, 4, 9, RGB(0, 0, 0)));      // the minute hand on four
  CHECK(along(285, 3, 8, RGB(255, 0, 0)));    // the event at 9:30
  CHECK(!along(285, 3, 8, RGB(0, 0, 0)));
  CHECK(!along(100, 3, 7, RGB(255, 0, 0)));
  // Without an event today there is no red hand.
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  DrawClock(dc, TTime(day, 3, 20), TTime(day, 9, 30), false, face, POINT{16, 16}, 12, black, red);
  GdiFlush();
  int reds = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) reds += px(x, y) == RGB(255, 0, 0);
  CHECK_EQ_INT(reds, 0);
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteObject(black);
  DeleteObject(red);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: vxsched_parts WORKDIR\n");
    return 2;
  }
  g_dir = Win32Name(argv[1]);
  while (g_dir.size() > 3 && g_dir.back() == '\\') g_dir.pop_back();
  CreateDirectoryA(g_dir.c_str(), nullptr);
  char binBuf[MAX_PATH] = "";
  GetEnvironmentVariableA("ZEB_BIN", binBuf, sizeof binBuf);
  const std::string bin = Win32Name(binBuf);
  SetBoxHook(Answer);
  RunFileTable(bin);
  DateForms();
  SettingsReader();
  SettingsWriter();
  RunListOperations();
  DamagedFile();
  CommandLines();
  Validators();
  VersionReader(bin);
  Clock();
  if (check::failures) {
    printf("%d failure(s)\n", check::failures);
    return 1;
  }
  printf("ok\n");
  return 0;
}
