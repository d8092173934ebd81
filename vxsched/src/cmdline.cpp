// The command line: scanning, what it does in the running scheduler, and
// the hand-over from a second start.
#include "cmdline.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app.h"
#include "dialogs.h"

namespace vxsched {

namespace {

// Both starts must pass this same name to CreateMutexA; it is how a second start learns of the
// first before either has a window.
const char kInstanceMutex[] = "ZEBVX_SCHEDULER_INSTANCE";

// The longest part of a command line that its error box shows.
constexpr size_t kShownText = 1024;

}  // namespace

std::string GetArg(const std::string &text, size_t &pos) {
  while (pos < text.size() && text[pos] == ' ') ++pos;
  // A value asked for at the very end is empty, and pos stays at the size, which ends the
  // scanner's loop.
  if (pos >= text.size()) return std::string();
  if (text[pos] == '"') {
    const size_t start = pos + 1;
    size_t end = text.find('"', start);
    if (end == std::string::npos) end = text.size();
    // pos rests on the closing quote, which the scanner then passes over like other text, so
    // dashes inside the quotes are never taken for options.
    pos = end;
    return text.substr(start, end - start);
  }
  const size_t start = pos;
  size_t end = text.find(' ', start);
  if (end == std::string::npos) end = text.size();
  pos = end;
  return text.substr(start, end - start);
}

// A dash counts as an option wherever it stands outside a value, even inside a word. Other
// characters are skipped without complaint, so stray text does not make the line invalid.
CommandLine ScanCommandLine(const std::string &text) {
  CommandLine c;
  size_t pos = 0;
  while (pos < text.size()) {
    if (text[pos] != '-') {
      ++pos;
      continue;
    }
    // A dash that ends the line gives '\0' here, which falls to the default case and makes the
    // line invalid.
    const char opt = pos + 1 < text.size() ? text[pos + 1] : '\0';
    switch (opt) {
      case 'p':
      case 'a':
      case 'd':
      case 'h':
      case 'H': {
        // The option letter and the character after it are passed over; a
        // value option at the very end has no value.
        if (pos + 2 >= text.size()) {
          c.valid = false;
          return c;
        }
        // In "-p calc" the dash is at 0, the letter at 1 and the blank at 2, so the value is read
        // from 3.
        size_t at = pos + 3;
        const std::string value = GetArg(text, at);
        if (opt == 'p') {
          c.programs.push_back(value);
        } else if (opt == 'a') {
          c.arguments = value;
          c.hasArguments = true;
        } else if (opt == 'd') {
          c.description = value;
          c.hasDescription = true;
        } else {
          // Text that is no number gives 0, which later means that there is no window to go back
          // to.
          c.window = strtol(value.c_str(), nullptr, 10);
        }
        pos = at;
        // pos already stands behind the value; the step of two below is only for options without
        // one.
        continue;
      }
      case 'n':
      case 'N': c.isNew = true; break;
      case 'r': c.properties = true; break;
      case 's': c.schedule = true; break;
      case 'm': c.show = 6; break;
      case 'M': c.show = 3; break;
      case 'X': c.close = true; break;
      case '*': c.handOver = true; break;
      default:
        c.valid = false;
        return c;
    }
    pos += 2;
  }
  return c;
}

// ---------------------------------------------------------------- in the scheduler

void wcApp::ParseCommandLine(const char *text) {
  const std::string line = text ? text : "";
  if (line.empty()) return;
  const HWND frame = frame_ ? frame_->GetHandle() : nullptr;
  CommandLine c = ScanCommandLine(line);
  RunFile command;
  Schedule schedule;
  for (const std::string &p : c.programs) {
    if (!c.valid) break;
    // Each -p is applied to the same command in turn, and the first one that fails ends the loop
    // through c.valid.
    command.SetProgram(p.c_str());
    if (command.Status() > 0) c.valid = false;
    if (c.valid) command.SetWorkDir(p.c_str());
    if (c.valid && command.Status() > 0) c.valid = false;
    const bool icons = c.valid && command.SetIconFile(p.c_str());
    if (c.valid && command.Status() > 0) c.valid = false;
    if (c.valid) command.SelectIcon(0);
    // A program without icons is still the item's icon file (its icon the
    // question mark): stored so, the item reloads without a report.
    if (c.valid && !icons) command.KeepIconFile(p.c_str(), 0);
  }
  if (!c.valid) {
    std::string shown = line.size() > kShownText ? line.substr(0, kShownText) + "..." : line;
    Box(nullptr, ("Invalid Command Line: " + shown).c_str(), MB_OK);
    return;
  }
  if (c.hasArguments) command.SetArguments(c.arguments.c_str());
  if (c.hasDescription) command.SetDescription(c.description.c_str());

  // index stays -1 unless an item of that name is found; without one, the line adds a new item
  // even when -n was not given.
  int index = -1;
  bool isNew = c.isNew;
  if (!isNew) {
    int count = 0;
    index = list_->FindByName(command.WhoAmI(), count);
    if (index >= 0) {
      if (count > 1) {
        char name[kPathSize];
        CopyText(name, sizeof name, command.WhoAmI());
        char warning[3 * kPathSize];
        snprintf(warning, sizeof warning,
                 "%s has %d events scheduled already.\nCurrenty modifing the first %s event in the schedule "
                 "list.\nPlease use the ZEB Scheduler program to modify the others.",
                 name, count, name);
        MessageBeep(MB_ICONWARNING);
        Box(frame, warning, MB_ICONWARNING);
      }
      list_->GetRunFile(index, command);
      list_->GetSchedule(index, schedule);
    } else {
      isNew = true;
    }
  }

  // Only a dialog closed with OK calls this, so a line with neither -r nor -s leaves the list as
  // it was.
  auto commit = [&]() {
    const TTime t = schedule.NextEvent(TTime::Now());
    if (isNew) {
      list_->AddItem(command, schedule);
    } else {
      list_->SetRunFile(index, command);
      list_->SetSchedule(index, schedule);
    }
    list_->Invalidate();
    char when[48];
    char text[kPathSize + 80];
    snprintf(text, sizeof text, "%s is now scheduled to execute on %s", command.WhoAmI(),
             LongDateTime(t, when, sizeof when));
    MessageBeep(MB_ICONWARNING);
    Box(frame, text, MB_ICONWARNING);
    UpdateDisplay();
  };
  if (c.properties) {
    PropertiesDlg dlg(frame_, command, schedule);
    if (dlg.Execute() == IDOK) commit();
    // The Properties dialog opens the schedule from a button of its own, so -s after -r would ask
    // for it a second time.
    c.schedule = false;
  }
  if (c.schedule) {
    SchedDlg dlg(frame_, schedule);
    if (dlg.Execute() == IDOK) commit();
  }
  if (!frame) return;
  // The second start appends -*, so a handed-over line leaves the running frame's size alone; a
  // line of the scheduler's own minimises it unless -M was given.
  if (!c.handOver) PostMessageA(frame, WM_SYSCOMMAND, c.show == 3 ? SC_MAXIMIZE : SC_MINIMIZE, 0);
  const HWND back = reinterpret_cast<HWND>(static_cast<INT_PTR>(c.window));
  if (c.window && IsWindow(back)) {
    BringWindowToTop(back);
    SetForegroundWindow(back);
  }
  // Posted after the size command, so the frame handles that one first.
  if (c.close) PostMessageA(frame, WM_CLOSE, 0, 0);
}

// ---------------------------------------------------------------- second start

bool HandOverToRunning(HANDLE &instance) {
  // The mutex is never owned; its existence is the mark, so the handle must stay open while the
  // scheduler runs. GetLastError has to be read before another call can change it.
  instance = CreateMutexA(nullptr, FALSE, kInstanceMutex);
  if (!instance || GetLastError() != ERROR_ALREADY_EXISTS) return false;
  // The running scheduler may still be making its window.
  HWND frame = nullptr;
  // At most 100 waits of 100 ms, about ten seconds; after that the caller is told that nobody took
  // the line.
  for (int i = 0; i < 100 && !(frame = FindWindowA(kFrameClass, nullptr)); ++i) Sleep(100);
  if (!frame) return false;
  DWORD pid = 0;
  GetWindowThreadProcessId(frame, &pid);
  AllowSetForegroundWindow(pid);
  const std::string cmd = owl::Application::GetCmdLine();
  if (cmd.find_first_not_of(" \t") == std::string::npos) {
    if (IsIconic(frame)) ShowWindow(frame, SW_RESTORE);
    SetForegroundWindow(frame);
    BringWindowToTop(frame);
    return true;
  }
  std::string text = cmd + " -*";
  COPYDATASTRUCT cds = {};
  cds.dwData = RegisterWindowMessageA(kHandOverName);
  // The closing null is counted, so the receiver gets a terminated string.
  cds.cbData = static_cast<DWORD>(text.size() + 1);
  cds.lpData = &text[0];
  DWORD_PTR result = 0;
  // The call waits up to 15 seconds, and text must live until it returns. Anything but an answer
  // of 1 counts as a failure.
  if (!SendMessageTimeoutA(frame, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_ABORTIFHUNG, 15000,
                           &result) ||
      result != 1)
    MessageBoxExA(nullptr, "Post Message Failed", kAppTitle, MB_ICONERROR | MB_TASKMODAL, 0);
  return true;
}

}  // namespace vxsched
