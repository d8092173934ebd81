// windrive: the suite's window driver.
//
//   windrive [-t MS] SCRIPT      run the steps of a file, stop at the first failure
//   windrive [-t MS] -           steps from standard input, answered one by one
//   windrive [-t MS] -e STEP...  steps from the command line
//
// It starts programs, finds their windows, posts commands, keys and mouse
// messages, presses the buttons of boxes and dialogs, reads texts, states,
// lists, menus and the clipboard, and waits with a time limit. A step that
// passes its limit, or a box or dialog that appears without a step that
// looks for it, fails with a report of every window of the programs; the
// programs are ended when the steps end. tests/harness/README.md lists the
// steps. Exit status: 0 every step passed, 1 a step failed, 2 a bad script.
#include <windows.h>
// after windows.h, whose types it uses
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "windrive_hook.h"

namespace {

// ---------------------------------------------------------------- output

HANDLE g_out;
// Output gathered by Line. RunStep flushes it when the step is over, so the lines of a step leave
// together.
std::string g_pending;

// WriteFile may take less than it was given, so the loop goes on from where it stopped, 65536
// bytes at most at a time. When a write fails the rest is dropped and the driver carries on.
void Flush() {
  const char *p = g_pending.data();
  size_t left = g_pending.size();
  while (left) {
    DWORD done = 0;
    if (!WriteFile(g_out, p, static_cast<DWORD>(std::min<size_t>(left, 65536)), &done, nullptr) ||
        !done)
      break;
    p += done;
    left -= done;
  }
  g_pending.clear();
}

// Does not escape. Text that came from a window or a file has to pass through Escape first, or a
// newline in it would break the rule of one answer per line.
void Line(const std::string &s) {
  g_pending += s;
  g_pending += '\n';
}

// One line of output for any text: backslash escapes for control
// characters and the backslash itself; other bytes (UTF-8) as they are.
std::string Escape(const std::string &s) {
  std::string out;
  // The unsigned type matters: as a signed char a UTF-8 byte of 0x80 or more would be negative,
  // fall under the test for less than 32 and be escaped.
  for (unsigned char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 32 || c == 127) {
          char b[8];
          snprintf(b, sizeof b, "\\x%02x", c);
          out += b;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

// Asks for the length, then converts. The count is passed explicitly, so NULs inside the text
// survive and no terminator is added. Zero is handled first because the conversion call treats a
// count of 0 as an error.
std::string Utf8(const wchar_t *w, int n) {
  if (n <= 0) return std::string();
  int len = WideCharToMultiByte(CP_UTF8, 0, w, n, nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(len), 0);
  WideCharToMultiByte(CP_UTF8, 0, w, n, &s[0], len, nullptr, nullptr);
  return s;
}

std::string Utf8(const std::wstring &w) { return Utf8(w.data(), static_cast<int>(w.size())); }

// The reverse of Utf8, with the same early return for an empty text. The result is what the wide
// Windows calls get for paths, titles and typed text.
std::wstring Wide(const std::string &s) {
  if (s.empty()) return std::wstring();
  int len = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(len), 0);
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), &w[0], len);
  return w;
}

std::string Hex(const void *p) {
  char b[32];
  snprintf(b, sizeof b, "0x%lx", static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(p)));
  return b;
}

// Carries a step's failure from Die up to RunStep, which catches it and reports. Code outside
// RunStep has no handler, so Die belongs in steps and what they call.
struct Fail {
  std::string message;
};

[[noreturn]] void Die(const std::string &m) { throw Fail{m}; }

// ---------------------------------------------------------------- state

struct Proc {
  std::string name;
  // Stays open for the driver's whole run. Windows does not give a process id to another process
  // while a handle to the old one is open, and Ours relies on that.
  HANDLE process = nullptr;
  DWORD pid = 0;
  // The program's first thread, which Resolve asks for the focus, active and capture windows.
  DWORD tid = 0;
  // Set together with status by Reap; both are stale until it has run.
  bool ended = false;
  DWORD status = 0;
  LARGE_INTEGER started = {};  // just before CreateProcess
};

// In starting order. The front entry is the program meant when a step names none. Adding one can
// move the others, so a pointer from FindProc must not be kept across a start.
std::vector<Proc> g_procs;
// Window names without their "$". An entry stays when its window is destroyed, which is why
// Resolve checks the handle; binding a name again replaces it.
std::map<std::string, HWND> g_names;
std::set<HWND> g_expected;  // dialogs a step has found: not unexpected
// The limit from -t or the timeout step. RunStep copies it to g_stepTimeout before each step; a
// timeout= option goes through TimeoutOf and changes neither variable.
DWORD g_timeout = 10000;
DWORD g_stepTimeout = 10000;
// The message-only window whose handle goes out with hook requests and queries, so that the answer
// can come back to ReplyProc.
HWND g_reply;
UINT g_hookMessage;
HMODULE g_hookDll;
HOOKPROC g_hookProc;
// Installed hooks by thread id. They stay for later steps and are removed in Finish.
std::map<DWORD, HHOOK> g_hooks;
// Raised for each hook request and each batch of real input, so that their tags differ and a late
// answer to an earlier one is not taken for the present one.
unsigned g_sequence;
// The last WM_COPYDATA that reached the reply window.
bool g_replied;
ULONG_PTR g_replyTag;
std::string g_replyData;
// Texts and lists are read up to this size: a window cannot make the driver
// allocate without bound.
constexpr size_t kMaxText = 1 << 20;

// Matches the recorded ids, ended programs included. A process that one of the programs starts
// itself is not in the list and counts as foreign.
bool Ours(DWORD pid) {
  for (auto &p : g_procs)
    if (p.pid == pid) return true;
  return false;
}

// A wait of 0 just polls. The exit code is read once, when the end is first seen, and the ended
// flag keeps the entry from being asked again.
void Reap() {
  for (auto &p : g_procs) {
    if (!p.ended && WaitForSingleObject(p.process, 0) == WAIT_OBJECT_0) {
      p.ended = true;
      GetExitCodeProcess(p.process, &p.status);
    }
  }
}

bool AllEnded() {
  Reap();
  for (auto &p : g_procs)
    if (!p.ended) return false;
  // With nothing started this is false, so a search made before a start is not reported as a
  // program that ended.
  return !g_procs.empty();
}

Proc *FindProc(const std::string &name) {
  for (auto &p : g_procs)
    if (p.name == name) return &p;
  return nullptr;
}

Proc &MainProc() {
  if (g_procs.empty()) Die("no program started");
  return g_procs.front();
}

// ---------------------------------------------------------------- windows

std::string ClassOf(HWND h) {
  wchar_t b[256];
  int n = GetClassNameW(h, b, 256);
  return Utf8(b, n);
}

// WM_GETTEXT with the window's own length first; any length is read (up to
// kMaxText) and nothing is overrun.
std::string TextOf(HWND h, DWORD wait = 0) {
  // Left at 0, the wait is the step's limit but no more than 5 seconds. A window that does not
  // answer in time gives an empty text and not a failure, so a search goes on past a hung window.
  if (!wait) wait = std::min<DWORD>(g_stepTimeout, 5000);
  DWORD_PTR len = 0;
  if (!SendMessageTimeoutW(h, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, wait, &len))
    return std::string();
  if (len > kMaxText) len = kMaxText;
  std::wstring buf(len + 1, 0);
  DWORD_PTR got = 0;
  if (!SendMessageTimeoutW(h, WM_GETTEXT, len + 1, reinterpret_cast<LPARAM>(&buf[0]),
                           SMTO_ABORTIFHUNG, wait, &got))
    return std::string();
  // Drops the terminator's place and what was not filled. The smaller of the two numbers counts,
  // so a window that claims more than it was offered cannot enlarge the text.
  buf.resize(std::min<size_t>(got, len));
  return Utf8(buf);
}

DWORD PidOf(HWND h) {
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  return pid;
}

BOOL CALLBACK Collect(HWND h, LPARAM l) {
  reinterpret_cast<std::vector<HWND> *>(l)->push_back(h);
  return TRUE;
}

std::vector<HWND> TopLevels() {
  std::vector<HWND> v;
  EnumWindows(Collect, reinterpret_cast<LPARAM>(&v));
  return v;
}

// EnumChildWindows goes through the children's children as well, so the result covers the whole
// tree below parent, without parent itself.
std::vector<HWND> Descendants(HWND parent) {
  std::vector<HWND> v;
  EnumChildWindows(parent, Collect, reinterpret_cast<LPARAM>(&v));
  return v;
}

// #32770 is the system's class for dialog boxes, message boxes among them.
bool IsDialog(HWND h) { return ClassOf(h) == "#32770"; }

// Prints the window and then its children, down to depth 6. The budget is a copy: a first child
// gets one less than its parent had, the next child two less, and a window reached with 0 or less
// is printed without its children.
void DumpTree(HWND h, int depth, int budget) {
  RECT r = {};
  GetWindowRect(h, &r);
  std::string line(static_cast<size_t>(depth) * 2, ' ');
  char head[160];
  snprintf(head, sizeof head, "%s id=%ld %s%s (%ld,%ld %ldx%ld) ", Hex(h).c_str(),
           static_cast<long>(GetDlgCtrlID(h)), IsWindowVisible(h) ? "" : "hidden ",
           IsWindowEnabled(h) ? "" : "disabled ", r.left, r.top, r.right - r.left,
           r.bottom - r.top);
  // Half a second per window keeps a hung program from holding up the report for long. The cut at
  // 200 counts UTF-8 bytes.
  std::string text = TextOf(h, 500);
  if (text.size() > 200) text = text.substr(0, 200) + "...";
  Line("| " + line + head + "\"" + Escape(ClassOf(h)) + "\" \"" + Escape(text) + "\"");
  if (depth >= 6 || budget <= 0) return;
  for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    DumpTree(c, depth + 1, --budget);
}

// What was on the screen: every visible window of the programs with its
// children, and the captions of other programs' visible windows.
void DumpScreen() {
  Reap();
  for (auto &p : g_procs) {
    char b[160];
    if (p.ended)
      snprintf(b, sizeof b, "| program %s (pid %lu) ended with status %lu", p.name.c_str(), p.pid,
               p.status);
    else snprintf(b, sizeof b, "| program %s (pid %lu) running", p.name.c_str(), p.pid);
    Line(b);
  }
  for (HWND h : TopLevels()) {
    if (!IsWindowVisible(h)) continue;
    if (Ours(PidOf(h))) DumpTree(h, 0, 200);
    else if (PidOf(h) != GetCurrentProcessId())
      Line("| other " + Hex(h) + " \"" + Escape(ClassOf(h)) + "\" \"" + Escape(TextOf(h, 300)) +
           "\"");
  }
}

// A visible dialog of the programs that no step has looked for.
HWND UnexpectedBox() {
  for (HWND h : TopLevels())
    if (IsWindowVisible(h) && Ours(PidOf(h)) && !g_expected.count(h) && IsDialog(h)) return h;
  return nullptr;
}

// The caption and the visible Static texts, each in quotes. It serves failure messages and is also
// the text that a text~= condition searches, so a change of its form changes which boxes match.
std::string BoxSummary(HWND box) {
  std::string s = "\"" + TextOf(box) + "\"";
  for (HWND c : Descendants(box)) {
    if (!IsWindowVisible(c)) continue;
    std::string cls = ClassOf(c);
    if (cls == "Static") {
      std::string t = TextOf(c);
      if (!t.empty()) s += " \"" + t + "\"";
    }
  }
  return s;
}

void CheckBoxes() {
  if (HWND b = UnexpectedBox()) Die("unexpected box " + Escape(BoxSummary(b)));
}

// Waits for the time or for something to arrive, whichever is first. Messages sent by other
// processes, such as WM_COPYDATA to the reply window, are delivered inside PeekMessageW, so a wait
// that did not come through here would not see its answer.
void Pump(DWORD ms) {
  MsgWaitForMultipleObjects(0, nullptr, FALSE, ms, QS_ALLINPUT);
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// Waits until pred() holds, watching for unexpected boxes (unless boxes is
// false) and for the programs' end; false when the time ran out.
template <class F>
bool WaitFor(DWORD ms, F pred, bool boxes = true) {
  // The condition is tested at least once, even with a limit of 0. The unsigned difference stays
  // right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
  DWORD start = GetTickCount();
  for (;;) {
    if (boxes) CheckBoxes();
    if (pred()) return true;
    if (GetTickCount() - start >= ms) return false;
    Pump(15);
  }
}

// Runs on the driver's own thread while it pumps messages or waits for a sent one to return. The
// block belongs to the sender and is valid just during the message, so its bytes are copied, at
// most 16 MiB; a null pointer gives an empty answer.
LRESULT CALLBACK ReplyProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_COPYDATA) {
    auto *cds = reinterpret_cast<COPYDATASTRUCT *>(l);
    g_replyTag = cds->dwData;
    size_t n = std::min<size_t>(cds->cbData, 16 << 20);
    g_replyData.assign(static_cast<const char *>(cds->lpData), cds->lpData ? n : 0);
    g_replied = true;
    return TRUE;
  }
  return DefWindowProcW(h, msg, w, l);
}

// ---------------------------------------------------------------- words

struct Words {
  // A step's words with a reading position. Steps take words with Next, whose argument names the
  // word in the failure text, and RunStep rejects what is left over, so a step must consume what
  // it accepts.
  std::vector<std::string> w;
  size_t i = 0;
  bool More() const { return i < w.size(); }
  const std::string &Peek() const { return w[i]; }
  std::string Next(const char *what) {
    if (!More()) Die(std::string("missing ") + what);
    return w[i++];
  }
};

// Splits a step into words: blanks separate; "..." groups with the escapes
// \" \\ \n \r \t \0 \xNN (any other backslash is kept as it is); '...'
// groups literally; quotes may sit inside a word.
std::vector<std::string> Split(const std::string &line) {
  std::vector<std::string> out;
  size_t i = 0, n = line.size();
  auto hex = [](char c) { return isxdigit(static_cast<unsigned char>(c)) != 0; };
  while (i < n) {
    while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= n) break;
    std::string word;
    // One word may be built from several pieces: a"b c"d gives ab cd. A pair of quotes with
    // nothing between them gives an empty word, which is how an empty text is passed.
    while (i < n && line[i] != ' ' && line[i] != '\t') {
      char c = line[i];
      if (c == '"') {
        ++i;
        while (i < n && line[i] != '"') {
          if (line[i] == '\\' && i + 1 < n) {
            char e = line[i + 1];
            switch (e) {
              case 'n':
                word += '\n';
                i += 2;
                continue;
              case 'r':
                word += '\r';
                i += 2;
                continue;
              case 't':
                word += '\t';
                i += 2;
                continue;
              case '0':
                word += '\0';
                i += 2;
                continue;
              case '"':
              case '\\':
                word += e;
                i += 2;
                continue;
              case 'x':
                // Needs two hex digits inside the line: \x41 adds the byte 0x41, an A. Otherwise
                // control leaves the switch and the backslash is added as it stands, with the x
                // following as plain text.
                if (i + 3 < n && hex(line[i + 2]) && hex(line[i + 3])) {
                  word += static_cast<char>(strtol(line.substr(i + 2, 2).c_str(), nullptr, 16));
                  i += 4;
                  continue;
                }
                break;
            }
          }
          word += line[i++];
        }
        if (i >= n) Die("unclosed quote");
        ++i;
      } else if (c == '\'') {
        size_t e = line.find('\'', i + 1);
        if (e == std::string::npos) Die("unclosed quote");
        word += line.substr(i + 1, e - i - 1);
        i = e + 1;
      } else {
        word += c;
        ++i;
      }
    }
    out.push_back(word);
  }
  return out;
}

long Number(const std::string &s, const char *what) {
  char *end = nullptr;
  errno = 0;
  // Base 0 follows the C prefixes: 0x1F is 31 and 010 is 8.
  long v = strtol(s.c_str(), &end, 0);
  if (s.empty() || *end || errno) {
    // Unsigned values such as 0xFFFFFFFF.
    errno = 0;
    // long has 32 bits on Windows, so 0xFFFFFFFF overflows strtol. Read as unsigned it fits, and
    // the cast gives -1 with the same bits.
    unsigned long u = strtoul(s.c_str(), &end, 0);
    if (s.empty() || *end || errno) Die(std::string("bad ") + what + " \"" + s + "\"");
    v = static_cast<long>(u);
  }
  return v;
}

// key=value options among the words, taken out of them; a word that is not
// of a listed key stays, and so does everything after "--" (or, with
// leading, everything from the first word that is not an option on). A
// repeated key keeps its last value; all holds every one in order.
std::map<std::string, std::string> Options(
    Words &ws, std::initializer_list<const char *> keys, bool leading = false,
    std::vector<std::pair<std::string, std::string>> *all = nullptr) {
  std::map<std::string, std::string> o;
  std::vector<std::string> rest;
  bool done = false;
  // Starts at the reading position, so words a step has already taken are not looked at.
  for (size_t k = ws.i; k < ws.w.size(); ++k) {
    const std::string &word = ws.w[k];
    if (word == "--") done = true;
    size_t eq = word.find('=');
    // The first "=" separates, so "title~=Save" has the key "title~" and a later "=" belongs to
    // the value. A key without "=" is a flag with an empty value.
    std::string key = eq == std::string::npos ? word : word.substr(0, eq);
    bool known = false;
    for (const char *c : keys)
      if (!done && key == c) known = true;
    if (known) {
      std::string value = eq == std::string::npos ? std::string() : word.substr(eq + 1);
      o[key] = value;
      if (all) all->emplace_back(key, value);
    } else {
      if (leading) done = true;
      // A "--" ends up here too, because done is set before the keys are compared. It stays among
      // the words and the caller has to step over it.
      rest.push_back(word);
    }
  }
  // Keeps the words already read and puts the remaining ones behind them, so the position i stays
  // right.
  ws.w.resize(ws.i);
  ws.w.insert(ws.w.end(), rest.begin(), rest.end());
  return o;
}

DWORD TimeoutOf(const std::map<std::string, std::string> &o) {
  auto it = o.find("timeout");
  return it == o.end() ? g_timeout : static_cast<DWORD>(Number(it->second, "timeout"));
}

// ---------------------------------------------------------------- references

HWND Resolve(const std::string &ref, bool mayBeGone = false) {
  if (ref.empty() || ref[0] != '$') Die("\"" + ref + "\" is not a window ($name)");
  size_t dot = ref.find('.');
  std::string name = ref.substr(1, dot == std::string::npos ? std::string::npos : dot - 1);
  HWND h = nullptr;
  // These names and "fore" are tested before g_names, so a window bound under one of them cannot
  // be reached by it.
  if (name == "focus" || name == "active" || name == "capture") {
    GUITHREADINFO gi = {};
    gi.cbSize = sizeof gi;
    if (!GetGUIThreadInfo(MainProc().tid, &gi)) Die("no thread information for the program");
    h = name == "focus" ? gi.hwndFocus : name == "active" ? gi.hwndActive : gi.hwndCapture;
    if (!h) Die("the program has no " + name + " window");
  } else if (name == "fore") {
    h = GetForegroundWindow();
  } else {
    auto it = g_names.find(name);
    if (it == g_names.end()) Die("no window named $" + name);
    h = it->second;
  }
  // Follows the control ids one by one: "$dlg.100.5" takes the first control 100 at any depth
  // below $dlg, then the first control 5 below that one.
  while (dot != std::string::npos) {
    size_t next = ref.find('.', dot + 1);
    std::string part =
        ref.substr(dot + 1, next == std::string::npos ? std::string::npos : next - dot - 1);
    long id = Number(part, "control id");
    HWND found = nullptr;
    for (HWND c : Descendants(h))
      if (GetDlgCtrlID(c) == id) {
        found = c;
        break;
      }
    if (!found) Die(ref + ": no control " + part);
    h = found;
    dot = next;
  }
  // Handles outlive their windows in g_names, so a dead one is refused here. StepGone passes
  // mayBeGone because a destroyed window is just what it waits for.
  if (!mayBeGone && !IsWindow(h)) Die(ref + " is gone");
  return h;
}

// ---------------------------------------------------------------- messages

struct Named {
  const char *name;
  UINT value;
};

// The names a script may use, compared with their exact case. A message that is not listed can be
// given as a number or, when registered, as "reg:" and its name.
const Named kMessages[] = {
    {"WM_NULL", 0x0000},           {"WM_CLOSE", 0x0010},         {"WM_QUIT", 0x0012},
    {"WM_SETFOCUS", 0x0007},       {"WM_KILLFOCUS", 0x0008},     {"WM_ENABLE", 0x000A},
    {"WM_SETTEXT", 0x000C},        {"WM_PAINT", 0x000F},         {"WM_SIZE", 0x0005},
    {"WM_MOVE", 0x0003},           {"WM_ACTIVATE", 0x0006},      {"WM_SETFONT", 0x0030},
    {"WM_SYSCOLORCHANGE", 0x0015}, {"WM_CANCELMODE", 0x001F},    {"WM_KEYDOWN", 0x0100},
    {"WM_KEYUP", 0x0101},          {"WM_CHAR", 0x0102},          {"WM_SYSKEYDOWN", 0x0104},
    {"WM_COMMAND", 0x0111},        {"WM_SYSCOMMAND", 0x0112},    {"WM_TIMER", 0x0113},
    {"WM_HSCROLL", 0x0114},        {"WM_VSCROLL", 0x0115},       {"WM_MOUSEMOVE", 0x0200},
    {"WM_LBUTTONDOWN", 0x0201},    {"WM_LBUTTONUP", 0x0202},     {"WM_LBUTTONDBLCLK", 0x0203},
    {"WM_RBUTTONDOWN", 0x0204},    {"WM_RBUTTONUP", 0x0205},     {"WM_CAPTURECHANGED", 0x0215},
    {"WM_MDIACTIVATE", 0x0222},    {"WM_MDIMAXIMIZE", 0x0225},   {"WM_DROPFILES", 0x0233},
    {"WM_MENUSELECT", 0x011F},     {"WM_INITMENUPOPUP", 0x0117}, {"WM_EXITMENULOOP", 0x0212},
    {"WM_MOUSELEAVE", 0x02A3},     {"WM_SETCURSOR", 0x0020},     {"WM_GETMINMAXINFO", 0x0024},
    {"LB_GETITEMHEIGHT", 0x01A1},  {"LB_GETSELCOUNT", 0x0190},   {"LB_GETSEL", 0x0187},
    {"WM_USER", 0x0400},           {"LB_GETCOUNT", 0x018B},      {"LB_GETCURSEL", 0x0188},
    {"LB_SETCURSEL", 0x0186},      {"LB_GETTOPINDEX", 0x018E},   {"LB_SETTOPINDEX", 0x0197},
    {"CB_GETCOUNT", 0x0146},       {"CB_GETCURSEL", 0x0147},     {"CB_SETCURSEL", 0x014E},
    {"BM_GETCHECK", 0x00F0},       {"BM_CLICK", 0x00F5},         {"EM_SETSEL", 0x00B1},
};

UINT MessageNumber(const std::string &s) {
  // Registered messages get their number from the system at run time, so they go by name:
  // registering the same name again returns the same number.
  if (s.rfind("reg:", 0) == 0) return RegisterWindowMessageW(Wide(s.substr(4)).c_str());
  for (auto &m : kMessages)
    if (s == m.name) return m.value;
  return static_cast<UINT>(Number(s, "message"));
}

const Named kKeys[] = {
    {"Back", VK_BACK},     {"Backspace", VK_BACK}, {"Tab", VK_TAB},      {"Return", VK_RETURN},
    {"Enter", VK_RETURN},  {"Shift", VK_SHIFT},    {"Ctrl", VK_CONTROL}, {"Control", VK_CONTROL},
    {"Alt", VK_MENU},      {"Menu", VK_MENU},      {"Pause", VK_PAUSE},  {"Escape", VK_ESCAPE},
    {"Esc", VK_ESCAPE},    {"Space", VK_SPACE},    {"PageUp", VK_PRIOR}, {"Prior", VK_PRIOR},
    {"PageDown", VK_NEXT}, {"Next", VK_NEXT},      {"End", VK_END},      {"Home", VK_HOME},
    {"Left", VK_LEFT},     {"Up", VK_UP},          {"Right", VK_RIGHT},  {"Down", VK_DOWN},
    {"Insert", VK_INSERT}, {"Delete", VK_DELETE},  {"Del", VK_DELETE},   {"Apps", VK_APPS},
};

// Tries a code after "vk:", the table in any case, a single letter or digit, then F1 to F24. A
// lone "F" is therefore the letter key, while "F5" gives VK_F1 + 4.
UINT KeyNumber(const std::string &s) {
  if (s.rfind("vk:", 0) == 0) return static_cast<UINT>(Number(s.substr(3), "key"));
  for (auto &k : kKeys)
    if (!lstrcmpiA(s.c_str(), k.name)) return k.value;
  if (s.size() == 1 && isalnum(static_cast<unsigned char>(s[0])))
    return static_cast<UINT>(toupper(static_cast<unsigned char>(s[0])));
  if ((s[0] == 'F' || s[0] == 'f') && s.size() <= 3) {
    long n = strtol(s.c_str() + 1, nullptr, 10);
    if (n >= 1 && n <= 24) return static_cast<UINT>(VK_F1 + n - 1);
  }
  Die("unknown key \"" + s + "\"");
}

// Keys that share a scan code with the numeric keypad, and the Apps key. Without the extended mark
// a program would take an arrow for the keypad's key.
bool ExtendedKey(UINT vk) {
  switch (vk) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_INSERT:
    case VK_DELETE:
    case VK_APPS: return true;
  }
  return false;
}

// For messages whose answer is needed. It returns the window's result and fails the step when the
// window hangs or runs past the step's limit.
DWORD_PTR Send(HWND h, UINT msg, WPARAM w, LPARAM l) {
  DWORD_PTR r = 0;
  if (!SendMessageTimeoutW(h, msg, w, l, SMTO_ABORTIFHUNG, g_stepTimeout, &r))
    Die("the window did not answer within " + std::to_string(g_stepTimeout) + " ms");
  return r;
}

void Post(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (!PostMessageW(h, msg, w, l))
    Die("PostMessage failed (" + std::to_string(GetLastError()) + ")");
}

void InstallHook(DWORD tid) {
  if (!g_hooks.count(tid)) {
    // A missing hook library is noticed here and not at the start, so scripts that need no hook
    // run without it.
    if (!g_hookProc) Die("the hook library windhook.dll was not found beside windrive.exe");
    HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, g_hookProc, g_hookDll, tid);
    if (!hook) Die("the hook cannot be installed (" + std::to_string(GetLastError()) + ")");
    g_hooks[tid] = hook;
  }
}

// The hook on the window's thread, installed once per thread.
std::string HookRequest(HWND h, int op) {
  InstallHook(GetWindowThreadProcessId(h, nullptr));
  // The sequence number sits above four bits for the request: sequence 5 with request 2 gives
  // 0x52. A request number must therefore stay below 16.
  LPARAM tag = static_cast<LPARAM>((++g_sequence << 4) | static_cast<unsigned>(op));
  // Cleared before the post, so an answer left from earlier does not end the wait. The tag is
  // compared as well, since a late answer to a request that ran out of time could still arrive.
  // Boxes are not checked, so that the hook can be asked while one is open.
  g_replied = false;
  Post(h, g_hookMessage, reinterpret_cast<WPARAM>(g_reply), tag);
  if (!WaitFor(
          g_stepTimeout, [&] { return g_replied && g_replyTag == static_cast<ULONG_PTR>(tag); },
          false))
    Die("the window's thread took no message within " + std::to_string(g_stepTimeout) + " ms");
  return g_replyData;
}

// Sends real input and, when a program's thread has the foreground (where
// keys go), waits until that thread has taken all of it: the marker key
// comes last and the hook answers when it sees it.
void SendReal(std::vector<INPUT> in) {
  HWND fore = GetForegroundWindow();
  DWORD pid = 0, tid = fore ? GetWindowThreadProcessId(fore, &pid) : 0;
  bool mark = fore && Ours(pid);
  // Eight bits, because the number travels as the marker key's scan code. The tag expected below
  // is built from the same reduced value.
  unsigned seq = (++g_sequence) & 0xFF;
  if (mark) {
    InstallHook(tid);
    INPUT k = {};
    k.type = INPUT_KEYBOARD;
    k.ki.wVk = WINDRIVE_MARKER_KEY;
    k.ki.wScan = static_cast<WORD>(seq);
    // Nothing may be added to the batch after this pair: the marker's arrival stands for all the
    // input before it.
    in.push_back(k);
    k.ki.dwFlags = KEYEVENTF_KEYUP;
    in.push_back(k);
  }
  g_replied = false;
  // SendInput returns how many events it put in; fewer than asked means that part of the input is
  // missing, and the marker with it.
  if (SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT)) != in.size())
    Die("SendInput failed");
  ULONG_PTR tag = (seq << 4) | kHookMarker;
  // With no thread of the programs in front there is nobody to answer the marker, so a fixed tenth
  // of a second has to do.
  if (!mark) Pump(100);
  else if (!WaitFor(
               g_stepTimeout, [&] { return g_replied && g_replyTag == tag; }, false))
    Die("the program took no input within " + std::to_string(g_stepTimeout) + " ms");
}

// ---------------------------------------------------------------- steps

struct Step {
  // A step's results, one "= " line each. A check at the end of the step compares them joined by
  // newlines.
  std::vector<std::string> values;
};

// Quotes one argument by the usual rules of Windows command lines, where backslashes are special
// just in front of a quote. One without blanks, tabs or quotes passes unchanged; an empty one
// becomes a pair of quotes and so is not lost.
std::wstring QuoteArg(const std::wstring &a) {
  if (!a.empty() && a.find_first_of(L" \t\"") == std::wstring::npos) return a;
  std::wstring out = L"\"";
  size_t slashes = 0;
  for (wchar_t c : a) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    // Backslashes before a quote are doubled and one more escapes the quote: one backslash and a
    // quote become three backslashes and a quote. Before other characters they are put out as
    // counted.
    if (c == L'"') out.append(slashes * 2 + 1, L'\\');
    else out.append(slashes, L'\\');
    slashes = 0;
    out += c;
  }
  // The closing quote comes next, so trailing backslashes are doubled too; otherwise the last one
  // would escape it and the argument would run on into the next.
  out.append(slashes * 2, L'\\');
  return out + L"\"";
}

HANDLE OpenStd(const std::string &path, bool write) {
  // TRUE makes the handle inheritable, without which the started program could not use it as a
  // standard handle.
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE h = CreateFileW(Wide(path).c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                         write ? CREATE_ALWAYS : OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) Die("cannot open " + path);
  return h;
}

void StepStart(Words &ws, Step &) {
  std::vector<std::pair<std::string, std::string>> all;
  // With leading set, options are recognised up to the first other word, so an argument such as
  // name=x after the command reaches the program. The list in all keeps repeated env= entries, of
  // which the map holds the last.
  auto o = Options(
      ws, {"name", "dir", "env", "clearenv", "stdin", "stdout", "stderr", "cmdline", "show"}, true,
      &all);
  if (ws.More() && ws.Peek() == "--") ++ws.i;
  std::wstring cmd;
  if (o.count("cmdline")) {
    // Taken as it is, without QuoteArg, for command lines whose exact spelling matters.
    cmd = Wide(o["cmdline"]);
  } else {
    while (ws.More()) {
      if (!cmd.empty()) cmd += L' ';
      cmd += QuoteArg(Wide(ws.Next("word")));
    }
  }
  if (cmd.empty()) Die("start: no command");
  // The first program is "main", later ones "p1", "p2" and so on by the number started so far,
  // those with names of their own included.
  std::string name = o.count("name")   ? o["name"]
                     : g_procs.empty() ? "main"
                                       : "p" + std::to_string(g_procs.size());
  if (FindProc(name)) Die("a program named " + name + " was started already");

  // The environment block: the driver's own (unless clearenv) with the
  // env= entries put over it, sorted as Windows keeps it.
  std::vector<std::wstring> env;
  if (!o.count("clearenv")) {
    wchar_t *block = GetEnvironmentStringsW();
    for (wchar_t *p = block; *p; p += wcslen(p) + 1) env.push_back(p);
    FreeEnvironmentStringsW(block);
  }
  for (auto &kv : all) {
    if (kv.first != "env") continue;
    std::wstring we = Wide(kv.second);
    // Searches from the second character because Windows keeps entries such as "=C:=C:\dir", whose
    // names begin with "=".
    size_t eq = we.find(L'=', 1);
    std::wstring key = we.substr(0, eq);
    env.erase(std::remove_if(env.begin(), env.end(),
                             [&](const std::wstring &x) {
                               size_t xe = x.find(L'=', 1);
                               return !_wcsicmp(x.substr(0, xe).c_str(), key.c_str());
                             }),
              env.end());
    // An env= option that has no value part has just removed the variable; "NAME=" sets it to an
    // empty text.
    if (eq != std::wstring::npos) env.push_back(we);
  }
  std::sort(env.begin(), env.end(), [](const std::wstring &a, const std::wstring &b) {
    return _wcsicmp(a.c_str(), b.c_str()) < 0;
  });
  std::wstring block;
  for (auto &e : env) block += e + L'\0';
  block += L'\0';
  // The block ends with an empty string after the last entry. With no entries that would be a
  // single NUL, while two are needed.
  if (env.empty()) block += L'\0';

  STARTUPINFOW si = {};
  si.cb = sizeof si;
  BOOL inherit = FALSE;
  HANDLE std3[3] = {nullptr, nullptr, nullptr};
  if (o.count("stdin") || o.count("stdout") || o.count("stderr")) {
    // This flag makes the program take all three handles from here, so when one is redirected the
    // others are opened on NUL instead of being left unset.
    si.dwFlags = STARTF_USESTDHANDLES;
    std3[0] = o.count("stdin") ? OpenStd(o["stdin"], false) : OpenStd("NUL", false);
    std3[1] = o.count("stdout") ? OpenStd(o["stdout"], true) : OpenStd("NUL", true);
    std3[2] = o.count("stderr") ? OpenStd(o["stderr"], true) : OpenStd("NUL", true);
    si.hStdInput = std3[0];
    si.hStdOutput = std3[1];
    si.hStdError = std3[2];
    inherit = TRUE;
  }
  if (o.count("show")) {
    si.dwFlags |= STARTF_USESHOWWINDOW;
    si.wShowWindow = static_cast<WORD>(Number(o["show"], "show"));
  }
  PROCESS_INFORMATION pi = {};
  std::wstring dir = o.count("dir") ? Wide(o["dir"]) : std::wstring();
  LARGE_INTEGER started;
  // Taken just before the call, so that the time StepPainted reports includes the creation of the
  // process.
  QueryPerformanceCounter(&started);
  BOOL ok = CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, inherit, CREATE_UNICODE_ENVIRONMENT,
                           &block[0], dir.empty() ? nullptr : dir.c_str(), &si, &pi);
  // Saved at once, because the CloseHandle calls below may change it.
  DWORD err = GetLastError();
  // The program has its inherited copies. Keeping the driver's would hold the redirected files
  // open for the rest of the run.
  for (HANDLE h : std3)
    if (h) CloseHandle(h);
  if (!ok) Die("cannot start " + Utf8(cmd) + " (error " + std::to_string(err) + ")");
  CloseHandle(pi.hThread);
  Proc p;
  p.name = name;
  p.process = pi.hProcess;
  p.pid = pi.dwProcessId;
  p.tid = pi.dwThreadId;
  p.started = started;
  g_procs.push_back(p);
  Line("| started " + name + " pid " + std::to_string(p.pid));
}

// The conditions for a window. An empty text or an id of -1 sets no condition. With a parent the
// search covers its descendants, otherwise the top-level windows; unbound leaves out dialogs that
// a step has already found.
struct Selector {
  std::string cls, title, titlePart, textPart, proc;
  long id = -1;
  HWND parent = nullptr;
  bool any = false, hidden = false, unbound = false;
};

// Tests that need no answer from the window come first. TextOf and BoxSummary send messages and
// may wait for a slow program, so they run for the candidates that are left.
bool Matches(HWND h, const Selector &s) {
  if (!s.hidden && !IsWindowVisible(h)) return false;
  if (!s.cls.empty() && lstrcmpiA(ClassOf(h).c_str(), s.cls.c_str())) return false;
  if (s.id >= 0 && GetDlgCtrlID(h) != s.id) return false;
  if (s.unbound && g_expected.count(h)) return false;
  // A given parent already settles whose window it is, so the program is checked for top-level
  // windows alone. The driver's own windows are refused even with any.
  if (!s.parent) {
    DWORD pid = PidOf(h);
    if (pid == GetCurrentProcessId()) return false;
    if (!s.proc.empty()) {
      Proc *p = FindProc(s.proc);
      if (!p || p->pid != pid) return false;
    } else if (!s.any && !Ours(pid)) {
      return false;
    }
  }
  if (!s.title.empty() || !s.titlePart.empty()) {
    std::string t = TextOf(h);
    if (!s.title.empty() && t != s.title) return false;
    if (!s.titlePart.empty() && t.find(s.titlePart) == std::string::npos) return false;
  }
  if (!s.textPart.empty() && BoxSummary(h).find(s.textPart) == std::string::npos) return false;
  return true;
}

HWND Search(const Selector &s) {
  std::vector<HWND> all = s.parent ? Descendants(s.parent) : TopLevels();
  for (HWND h : all)
    if (Matches(h, s)) return h;
  return nullptr;
}

Selector ReadSelector(std::map<std::string, std::string> &o) {
  Selector s;
  if (o.count("class")) s.cls = o["class"];
  if (o.count("title")) s.title = o["title"];
  if (o.count("title~")) s.titlePart = o["title~"];
  if (o.count("text~")) s.textPart = o["text~"];
  if (o.count("id")) s.id = Number(o["id"], "id");
  if (o.count("parent")) s.parent = Resolve(o["parent"]);
  if (o.count("proc")) s.proc = o["proc"];
  // Presence counts, not the value: any=0 switches it on as well.
  s.any = o.count("any") > 0;
  s.hidden = o.count("hidden") > 0;
  return s;
}

void Bind(const std::string &name, HWND h) {
  // Resolve cuts a reference at the first dot and takes off one "$", so a name containing a dot or
  // starting with "$" could not be found again.
  if (name.empty() || name[0] == '$' || name.find('.') != std::string::npos)
    Die("bad window name " + name);
  g_names[name] = h;
  // From here on UnexpectedBox passes over this dialog, so steps can run while it is open.
  if (IsDialog(h)) g_expected.insert(h);
  Line("| $" + name + " = " + Hex(h) + " \"" + Escape(ClassOf(h)) + "\" \"" + Escape(TextOf(h)) +
       "\"");
}

// Ends a search early once no program is left that could open the window. As long as one of them
// runs the search goes on; the status quoted is the main program's.
void Lost(const Selector &) {
  if (AllEnded()) {
    Proc &p = MainProc();
    Die("the program ended (status " + std::to_string(p.status) + ")");
  }
}

void StepFind(Words &ws, Step &) {
  std::string name = ws.Next("name");
  auto o = Options(ws, {"class", "title", "title~", "text~", "id", "parent", "proc", "any",
                        "hidden", "timeout"});
  Selector s = ReadSelector(o);
  HWND found = nullptr;
  // A dialog looked for is expected: the box check does not see it.
  bool dialogWanted = !s.cls.empty() && s.cls == "#32770";
  if (!WaitFor(
          TimeoutOf(o),
          [&] {
            found = Search(s);
            // With any or a parent the window may belong to another program, so the end of the
            // started ones does not settle the search.
            if (!found && !s.any && !s.parent) Lost(s);
            return found != nullptr;
          },
          !dialogWanted))
    Die("no such window within " + std::to_string(TimeoutOf(o)) + " ms");
  Bind(name, found);
}

void StepBox(Words &ws, Step &st) {
  std::string name = ws.Next("name");
  auto o = Options(ws, {"title", "title~", "text~", "timeout", "any", "proc"});
  Selector s = ReadSelector(o);
  s.cls = "#32770";
  // Leaves out dialogs already bound, so a second box step waits for the next box while the first
  // is still open.
  s.unbound = true;
  HWND found = nullptr;
  if (!WaitFor(
          TimeoutOf(o),
          [&] {
            found = Search(s);
            if (!found) Lost(s);
            return found != nullptr;
          },
          false))
    Die("no box within " + std::to_string(TimeoutOf(o)) + " ms");
  Bind(name, found);
  // The values are the caption, the visible Static texts in enumeration order and, last, one line
  // with the push buttons, such as "[OK] [Cancel]". That line is added even when it is empty.
  st.values.push_back(TextOf(found));
  std::string buttons;
  for (HWND c : Descendants(found)) {
    if (!IsWindowVisible(c)) continue;
    std::string cls = ClassOf(c);
    std::string t = TextOf(c);
    if (cls == "Static" && !t.empty()) st.values.push_back(t);
    if (cls == "Button") {
      // The low four bits hold the button's kind; 0 and 1 are the plain and the default push
      // button. Check boxes, radio buttons and group frames have higher values and are left out.
      LONG style = GetWindowLongW(c, GWL_STYLE) & 15;
      if (style <= BS_DEFPUSHBUTTON)
        buttons += (buttons.empty() ? "" : " ") + std::string("[") + t + "]";
    }
  }
  st.values.push_back(buttons);
}

// Takes out the marks of access keys: "&Save" gives "Save" and "A&&B" gives "A&B". A single "&" at
// the very end stays.
std::string StripAmp(const std::string &s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&' && i + 1 < s.size()) ++i;
    out += s[i];
  }
  return out;
}

void StepPress(Words &ws, Step &) {
  HWND w = Resolve(ws.Next("window"));
  HWND button = w;
  if (ws.More()) {
    std::string which = ws.Next("button");
    button = nullptr;
    char *end;
    long id = strtol(which.c_str(), &end, 0);
    // A word that reads as a number to its end is a control id, so a button labelled with digits
    // has to be pressed by its id. Other words are compared with the labels, without "&" and
    // ignoring case.
    bool numeric = !which.empty() && !*end;
    for (HWND c : Descendants(w)) {
      if (ClassOf(c) != "Button") continue;
      if (numeric ? GetDlgCtrlID(c) == id
                  : !lstrcmpiA(StripAmp(TextOf(c)).c_str(), StripAmp(which).c_str())) {
        button = c;
        break;
      }
    }
    if (!button) Die("no button \"" + which + "\" in " + Escape(BoxSummary(w)));
  }
  if (!IsWindowEnabled(button)) Die("the button is disabled");
  // Posted and not sent: the click may open a modal box, and a sent message would not return
  // before that box was closed.
  Post(button, BM_CLICK, 0, 0);
}

void StepGone(Words &ws, Step &) {
  std::string ref = ws.Next("window");
  auto o = Options(ws, {"timeout"});
  HWND h = Resolve(ref, true);
  // A hidden window counts as gone too, since programs may hide a dialog instead of destroying it.
  auto gone = [&] { return !IsWindow(h) || !IsWindowVisible(h); };
  // A box the program opens as soon as this window goes belongs to the
  // next step: the window's going is looked at before and after the boxes.
  DWORD start = GetTickCount(), ms = TimeoutOf(o);
  for (;;) {
    if (gone()) return;
    if (UnexpectedBox()) {
      if (gone()) return;
      CheckBoxes();
    }
    if (GetTickCount() - start >= ms) break;
    Pump(15);
  }
  Die(ref + " still there after " + std::to_string(TimeoutOf(o)) + " ms");
}

void StepCommand(Words &ws, Step &) {
  HWND h = Resolve(ws.Next("window"));
  long id = Number(ws.Next("command"), "command");
  long code = ws.More() ? Number(ws.Next("code"), "code") : 0;
  HWND ctl = nullptr;
  if (ws.More()) {
    std::string c = ws.Next("control");
    ctl = c[0] == '$' ? Resolve(c) : reinterpret_cast<HWND>(Number(c, "control"));
  }
  // The id goes in the low word and the code in the high word: id 100 with code 1 gives 0x10064.
  // Being posted, the command may open a box without holding up the driver.
  Post(h, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(ctl));
}

void StepMessage(Words &ws, Step &st, bool send) {
  HWND h = Resolve(ws.Next("window"));
  UINT msg = MessageNumber(ws.Next("message"));
  // A missing parameter is 0, and "$name" passes the window's handle.
  auto param = [&](const char *what) -> UINT_PTR {
    if (!ws.More()) return 0;
    std::string p = ws.Next(what);
    if (p[0] == '$') return reinterpret_cast<UINT_PTR>(Resolve(p));
    return static_cast<UINT_PTR>(Number(p, what));
  };
  WPARAM w = param("wParam");
  LPARAM l = static_cast<LPARAM>(param("lParam"));
  // Printed as a signed long, so an answer such as LB_ERR reads -1.
  if (send) st.values.push_back(std::to_string(static_cast<long>(Send(h, msg, w, l))));
  else Post(h, msg, w, l);
}

// Takes a window when the next word starts with "$", otherwise the window with the focus. A text
// that itself starts with "$" therefore needs the window named before it.
HWND FocusTarget(Words &ws) {
  if (ws.More() && ws.Peek()[0] == '$') return Resolve(ws.Next("window"));
  return Resolve("$focus");
}

void StepChar(Words &ws, Step &) {
  HWND h = FocusTarget(ws);
  while (ws.More()) {
    std::wstring text = Wide(ws.Next("text"));
    // One WM_CHAR for each UTF-16 unit, with a repeat count of 1 and without key messages around
    // it. A program that acts on WM_KEYDOWN sees nothing of this.
    for (wchar_t c : text) Post(h, WM_CHAR, c, 1);
  }
}

void StepKey(Words &ws, Step &) {
  HWND h = FocusTarget(ws);
  while (ws.More()) {
    std::string k = ws.Next("key");
    int only = 0;  // 1 down, 2 up
    if (k.rfind("down:", 0) == 0) only = 1, k = k.substr(5);
    else if (k.rfind("up:", 0) == 0) only = 2, k = k.substr(3);
    UINT vk = KeyNumber(k);
    // The message's lParam has the repeat count in the low word, the scan code from bit 16 and the
    // extended mark in bit 24. The release adds bits 30 and 31, for a key that was down and is
    // going up. With scan code 0x1C the press is 0x001C0001 and the release 0xC01C0001.
    LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(vk, 0)) << 16;
    if (ExtendedKey(vk)) scan |= 1 << 24;
    // Windows reports Alt with the system key messages, so a posted Alt has to look the same.
    // Posting does not change the key state a program can ask for, so combinations with Ctrl or
    // Shift belong to the input step.
    UINT down = vk == VK_MENU ? WM_SYSKEYDOWN : WM_KEYDOWN,
         up = vk == VK_MENU ? WM_SYSKEYUP : WM_KEYUP;
    if (only != 2) Post(h, down, vk, 1 | scan);
    if (only != 1) Post(h, up, vk, static_cast<LPARAM>(1 | scan | 0xC0000000u));
  }
}

// Real input, as from the keyboard: "ctrl+c", "shift+Tab", or "text:abc".
void StepInput(Words &ws, Step &) {
  std::vector<INPUT> in;
  auto key = [&](WORD vk, bool up) {
    INPUT i = {};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = vk;
    i.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, 0));
    i.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (ExtendedKey(vk) ? KEYEVENTF_EXTENDEDKEY : 0);
    in.push_back(i);
  };
  while (ws.More()) {
    std::string typed = ws.Next("keys");
    if (typed.rfind("text:", 0) == 0) {
      // Each UTF-16 unit is typed as a character by itself, independent of the keyboard layout,
      // with its press and release.
      for (wchar_t c : Wide(typed.substr(5))) {
        INPUT i = {};
        i.type = INPUT_KEYBOARD;
        i.ki.wScan = c;
        i.ki.dwFlags = KEYEVENTF_UNICODE;
        in.push_back(i);
        i.ki.dwFlags |= KEYEVENTF_KEYUP;
        in.push_back(i);
      }
      continue;
    }
    std::vector<WORD> keys;
    size_t start = 0;
    for (;;) {
      // Searching from start + 1 gives each part at least one character. "ctrl+shift+Tab" is split
      // into three keys.
      size_t plus = typed.find('+', start + 1);
      keys.push_back(static_cast<WORD>(
          KeyNumber(typed.substr(start, plus == std::string::npos ? plus : plus - start))));
      if (plus == std::string::npos) break;
      start = plus + 1;
    }
    // Pressed in the order written and released in reverse, as fingers do: for "ctrl+c" Ctrl goes
    // down, C goes down and up, and Ctrl goes up last.
    for (WORD k : keys) key(k, false);
    for (size_t k = keys.size(); k-- > 0;) key(keys[k], true);
  }
  if (!in.empty()) SendReal(in);
}

// A point in a window's client area: a number, a negative number counted
// from the right or bottom edge, or "c" for the middle.
POINT ClientPoint(HWND h, const std::string &xs, const std::string &ys) {
  RECT r;
  GetClientRect(h, &r);
  // In a client area 200 wide, "c" gives 100, "-1" gives 199 and "30" stays 30. The result is not
  // held inside the area.
  auto coord = [](const std::string &s, LONG size) -> LONG {
    if (s == "c") return size / 2;
    long v = Number(s, "coordinate");
    return v < 0 ? size + v : v;
  };
  return POINT{coord(xs, r.right), coord(ys, r.bottom)};
}

// What ReadMouse collected. An empty action means the step's own default, a click.
struct MouseOpts {
  UINT button = 0;  // 0 left, 1 right, 2 middle
  bool shift = false, ctrl = false;
  std::string action;
};

MouseOpts ReadMouse(Words &ws, std::initializer_list<const char *> actions) {
  MouseOpts m;
  while (ws.More()) {
    std::string w = ws.Next("option");
    if (w == "left") m.button = 0;
    else if (w == "right") m.button = 1;
    else if (w == "middle") m.button = 2;
    else if (w == "shift") m.shift = true;
    else if (w == "ctrl") m.ctrl = true;
    else {
      bool ok = false;
      // The caller lists the actions it knows, so a word that another mouse step accepts is
      // refused here. Of several actions the last one counts.
      for (const char *a : actions)
        if (w == a) ok = true;
      if (!ok) Die("unknown mouse option " + w);
      m.action = w;
    }
  }
  return m;
}

// Posted mouse messages at a client point, with the MK_ flags of the options.
void StepClick(Words &ws, Step &) {
  HWND h = Resolve(ws.Next("window"));
  std::string xs = ws.Next("x"), ys = ws.Next("y");
  POINT p = ClientPoint(h, xs, ys);
  MouseOpts m = ReadMouse(ws, {"double", "down", "up", "move"});
  static const UINT downs[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
  static const UINT ups[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
  static const UINT dbls[] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
  static const WPARAM mk[] = {MK_LBUTTON, MK_RBUTTON, MK_MBUTTON};
  WPARAM mods = (m.shift ? MK_SHIFT : 0) | (m.ctrl ? MK_CONTROL : 0);
  LPARAM at = MAKELPARAM(p.x, p.y);
  // The move comes first in each case, as it would from a real pointer, so a window that tracks
  // the mouse knows the place before the button goes down.
  Post(h, WM_MOUSEMOVE, mods, at);
  if (m.action == "move") return;
  if (m.action != "up") Post(h, downs[m.button], mods | mk[m.button], at);
  if (m.action != "down") Post(h, ups[m.button], mods, at);
  // A double click is down, up, double-click message, up. The first pair was posted above, this
  // adds the second; the MK_ flag of the button is left out on release because it is up by then.
  if (m.action == "double") {
    Post(h, dbls[m.button], mods | mk[m.button], at);
    Post(h, ups[m.button], mods, at);
  }
}

// Real mouse input at a client point (the pointer moves there).
//
// Wine moves the X server's pointer after a move and takes the X server's
// later reports of its position as input too. Under load the X server can
// report an earlier position after a later move (the cursor goes back), and
// an X report that comes while a key held by SendInput is down can lose
// that key for the click (the X server does not know it is down). So the
// pointer moves first, on its own, until the X server agrees (Wine asks it
// again once its own last change is 100 ms old) and the program has taken
// what that brought; then the keys and buttons follow with no movement.
void StepMouse(Words &ws, Step &) {
  HWND h = Resolve(ws.Next("window"));
  std::string xs = ws.Next("x"), ys = ws.Next("y");
  POINT p = ClientPoint(h, xs, ys);
  ClientToScreen(h, &p);
  MouseOpts m = ReadMouse(ws, {"move", "down", "up", "click", "double"});
  if (m.action.empty()) m.action = "click";
  auto move = [&] {
    INPUT i = {};
    i.type = INPUT_MOUSE;
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // Absolute positions run over 65536 units per screen width. The 1 added keeps the way back
    // from falling short: on a screen 1000 wide, x = 2 gives 131, which scales back to 1.999 and
    // would be cut to 1; 132 gives 2.01.
    i.mi.dx = MulDiv(p.x, 65536, sw) + 1;
    i.mi.dy = MulDiv(p.y, 65536, sh) + 1;
    i.mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
    SendReal({i});
    return GetTickCount();
  };
  DWORD moved = move();
  bool settled = WaitFor(g_stepTimeout, [&] {
    POINT c;
    GetCursorPos(&c);
    bool there = c.x == p.x && c.y == p.y;
    // The position is not judged until 150 ms have passed since the last move, so a report that
    // puts the pointer back has time to show. Each new move starts that time again, within the
    // step's limit.
    if (GetTickCount() - moved <= 150) return false;
    if (there) return true;
    moved = move();  // the X server put it back: again
    return false;
  });
  if (!settled) Die("the pointer did not stay at " + std::to_string(p.x) + "," + std::to_string(p.y));
  // Makes sure the window's thread has taken its messages after the last move, before keys and
  // buttons are sent.
  HookRequest(h, kHookPing);
  std::vector<INPUT> in;
  auto key = [&](WORD vk, bool up) {
    INPUT i = {};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = vk;
    i.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    in.push_back(i);
  };
  auto button = [&](DWORD flags) {
    INPUT i = {};
    i.type = INPUT_MOUSE;
    i.mi.dwFlags = flags;
    in.push_back(i);
  };
  static const DWORD downs[] = {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_RIGHTDOWN,
                                MOUSEEVENTF_MIDDLEDOWN};
  static const DWORD ups[] = {MOUSEEVENTF_LEFTUP, MOUSEEVENTF_RIGHTUP, MOUSEEVENTF_MIDDLEUP};
  if (m.action == "move") return;
  if (m.shift) key(VK_SHIFT, false);
  if (m.ctrl) key(VK_CONTROL, false);
  // Two plain clicks in one batch; the system turns the second into a double click because it
  // follows at once at the same place.
  int clicks = m.action == "double" ? 2 : 1;
  for (int k = 0; k < clicks; ++k) {
    if (m.action != "up") button(downs[m.button]);
    if (m.action != "down") button(ups[m.button]);
  }
  // Modifiers go up in the reverse of the order they went down, after the buttons, so that they
  // are held for the whole click.
  if (m.ctrl) key(VK_CONTROL, true);
  if (m.shift) key(VK_SHIFT, true);
  SendReal(in);
}

void StepSetText(Words &ws, Step &) {
  HWND h = Resolve(ws.Next("window"));
  // Without a text the window's text is emptied. WM_SETTEXT is one of the messages whose string
  // the system carries to another process, so the driver's own pointer can be sent.
  std::wstring t = Wide(ws.More() ? ws.Next("text") : std::string());
  Send(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t.c_str()));
}

void StepText(Words &ws, Step &st) { st.values.push_back(TextOf(Resolve(ws.Next("window")))); }

void StepState(Words &ws, Step &st) {
  HWND h = Resolve(ws.Next("window"));
  std::string s = IsWindowEnabled(h) ? "enabled" : "disabled";
  s += IsWindowVisible(h) ? " visible" : " hidden";
  if (ClassOf(h) == "Button")
    s += " checked=" + std::to_string(static_cast<long>(Send(h, BM_GETCHECK, 0, 0)));
  GUITHREADINFO gi = {};
  gi.cbSize = sizeof gi;
  // Asked of the thread that owns this window, which need not be the main program's first thread.
  if (GetGUIThreadInfo(GetWindowThreadProcessId(h, nullptr), &gi)) {
    if (gi.hwndFocus == h) s += " focus";
    if (gi.hwndActive == h) s += " active";
  }
  if (IsIconic(h)) s += " minimised";
  if (IsZoomed(h)) s += " maximised";
  st.values.push_back(s);
}

// Moves and sizes a window (screen coordinates for a top-level window).
void StepPlace(Words &ws, Step &) {
  HWND h = Resolve(ws.Next("window"));
  int v[4];
  for (int &x : v) x = static_cast<int>(Number(ws.Next("position or size"), "position or size"));
  if (!SetWindowPos(h, nullptr, v[0], v[1], v[2], v[3], SWP_NOZORDER | SWP_NOACTIVATE))
    Die("cannot place the window (error " + std::to_string(GetLastError()) + ")");
}

void StepRect(Words &ws, Step &st) {
  HWND h = Resolve(ws.Next("window"));
  RECT r, c;
  GetWindowRect(h, &r);
  GetClientRect(h, &c);
  POINT o = {0, 0};
  ClientToScreen(h, &o);
  char b[160];
  // Eight numbers: the outer left, top, width and height, then the screen position of the client
  // area's corner and the client width and height.
  snprintf(b, sizeof b, "%ld %ld %ld %ld %ld %ld %ld %ld", r.left, r.top, r.right - r.left,
           r.bottom - r.top, o.x, o.y, c.right, c.bottom);
  st.values.push_back(b);
}

bool IsCombo(HWND h) {
  std::string c = ClassOf(h);
  return !lstrcmpiA(c.c_str(), "ComboBox") ||
         (GetWindowLongW(h, GWL_STYLE) & 0x3) != 0 && c == "ComboLBox";
}

// The items of a list or combo box: its strings (the wide messages, which
// reach another process whole), or the item data of an owner-drawn list
// without strings.
void StepList(Words &ws, Step &st) {
  HWND h = Resolve(ws.Next("window"));
  // "combo" after the window: a combo box of a class made from the
  // system's, which its name does not tell.
  bool combo = !lstrcmpiA(ClassOf(h).c_str(), "ComboBox");
  if (ws.More() && ws.Peek() == "combo") {
    ++ws.i;
    combo = true;
  }
  LONG style = GetWindowLongW(h, GWL_STYLE);
  bool strings =
      combo ? !(style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) || (style & CBS_HASSTRINGS)
            : !(style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) || (style & LBS_HASSTRINGS);
  long n = static_cast<long>(Send(h, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
  size_t total = 0;
  // An error answer of -1 for the count skips the loop. The limit is on the characters collected
  // so far and is tested before each item, so the item that passes it is still reported whole.
  for (long i = 0; i < n && total < kMaxText; ++i) {
    if (!strings) {
      DWORD_PTR d = Send(h, combo ? CB_GETITEMDATA : LB_GETITEMDATA, static_cast<WPARAM>(i), 0);
      st.values.push_back(Hex(reinterpret_cast<void *>(d)));
      continue;
    }
    long len = static_cast<long>(
        Send(h, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, static_cast<WPARAM>(i), 0));
    // An item that is gone by now answers -1, which is treated as an empty text.
    if (len < 0) len = 0;
    if (static_cast<size_t>(len) > kMaxText) len = kMaxText;
    std::wstring b(static_cast<size_t>(len) + 1, 0);
    // The answer is the length copied; a list that answers more than it was
    // asked for is cut to the buffer.
    long got = static_cast<long>(Send(h, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(i),
                                      reinterpret_cast<LPARAM>(&b[0])));
    // Puts the terminator back in case the list wrote over it, so wcslen stays in the buffer. An
    // error answer to the text message then gives an empty item.
    b[static_cast<size_t>(len)] = 0;
    b.resize(std::min<size_t>(wcslen(b.c_str()), got < 0 ? 0 : static_cast<size_t>(got)));
    total += b.size();
    st.values.push_back(Utf8(b));
  }
}

void StepCount(Words &ws, Step &st) {
  HWND h = Resolve(ws.Next("window"));
  // "combo" after the window: a combo box of a class made from the
  // system's, which its name does not tell.
  bool combo = !lstrcmpiA(ClassOf(h).c_str(), "ComboBox");
  if (ws.More() && ws.Peek() == "combo") {
    ++ws.i;
    combo = true;
  }
  st.values.push_back(std::to_string(static_cast<long>(Send(h, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0))));
}

void StepSel(Words &ws, Step &st) {
  HWND h = Resolve(ws.Next("window"));
  // "combo" after the window: a combo box of a class made from the
  // system's, which its name does not tell.
  bool combo = !lstrcmpiA(ClassOf(h).c_str(), "ComboBox");
  if (ws.More() && ws.Peek() == "combo") {
    ++ws.i;
    combo = true;
  }
  // -1 is the answer when nothing is selected, for both kinds of control.
  st.values.push_back(std::to_string(static_cast<long>(Send(h, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0))));
}

void StepTop(Words &ws, Step &st) {
  HWND h = Resolve(ws.Next("window"));
  st.values.push_back(std::to_string(static_cast<long>(Send(h, LB_GETTOPINDEX, 0, 0))));
}

// Menu lines from the hook, as "ID flags text" (pop-ups with their depth).
void StepMenu(Words &ws, Step &st, bool system) {
  HWND h = Resolve(ws.Next("window"));
  long want = ws.More() ? Number(ws.Next("item id"), "item id") : -1;
  // The menu is read by the hook inside the program and comes back as text, a line per item:
  // depth, id, flags and text separated by tabs.
  std::string dump = HookRequest(h, system ? kHookSysMenu : kHookMenu);
  size_t start = 0;
  bool found = false;
  while (start < dump.size()) {
    size_t nl = dump.find('\n', start);
    std::string line = dump.substr(start, nl == std::string::npos ? nl : nl - start);
    start = nl == std::string::npos ? dump.size() : nl + 1;
    std::vector<std::string> f;
    size_t a = 0;
    // Splits off three fields only; the rest of the line is the item's text, so the tab in front
    // of a shortcut such as Ctrl+C stays part of it.
    for (int k = 0; k < 3; ++k) {
      size_t t = line.find('\t', a);
      if (t == std::string::npos) break;
      f.push_back(line.substr(a, t - a));
      a = t + 1;
    }
    if (f.size() < 3) continue;
    f.push_back(line.substr(a));
    int depth = atoi(f[0].c_str());
    std::string flags = f[2];
    // A separator is named as such whether or not it is also greyed; checked and popup are added
    // after this first word.
    std::string state = flags.find('s') != std::string::npos   ? "separator"
                        : flags.find('g') != std::string::npos ? "disabled"
                                                               : "enabled";
    if (flags.find('c') != std::string::npos) state += " checked";
    if (flags.find('p') != std::string::npos) state += " popup";
    // With an id asked for, pop-ups are passed over and the first item with that id gives one
    // value, "enabled checked Text" for example. Without one, each line is reported, indented by
    // two blanks per level.
    if (want >= 0) {
      if (flags.find('p') == std::string::npos && atol(f[1].c_str()) == want) {
        st.values.push_back(state + " " + f[3]);
        found = true;
        break;
      }
      continue;
    }
    st.values.push_back(std::string(static_cast<size_t>(depth) * 2, ' ') + f[1] + " " + state +
                        " " + f[3]);
  }
  if (want >= 0 && !found) Die("no menu item " + std::to_string(want));
}

void StepClip(Words &ws, Step &st) {
  std::string what = ws.More() ? ws.Next("what") : "text";
  // One window at a time can have the clipboard open, so a busy one is tried again until the
  // step's limit.
  if (!WaitFor(
          g_stepTimeout, [] { return OpenClipboard(g_reply) != 0; }, false))
    Die("the clipboard stays busy");
  // Closes the clipboard on every way out, Die's exception included; left open, it would be shut
  // to the programs.
  struct Closer {
    ~Closer() { CloseClipboard(); }
  } closer;
  if (what == "empty") {
    EmptyClipboard();
    return;
  }
  if (what == "set") {
    std::string text = ws.Next("text");
    EmptyClipboard();
    // One byte more for the NUL that CF_TEXT ends with. Once SetClipboardData succeeds the block
    // belongs to the system, so it is freed here just when the call fails.
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (!g) Die("no memory");
    memcpy(GlobalLock(g), text.c_str(), text.size() + 1);
    GlobalUnlock(g);
    if (!SetClipboardData(CF_TEXT, g)) {
      GlobalFree(g);
      Die("SetClipboardData failed");
    }
    return;
  }
  bool wide = what == "unicode";
  if (!wide && what != "text") Die("clip: text, unicode, set TEXT or empty");
  HANDLE g = GetClipboardData(wide ? CF_UNICODETEXT : CF_TEXT);
  if (!g) {
    st.values.push_back("(none)");
    return;
  }
  size_t size = GlobalSize(g);
  const char *p = static_cast<const char *>(GlobalLock(g));
  if (!p) Die("the clipboard block cannot be read");
  if (wide) {
    const wchar_t *w = reinterpret_cast<const wchar_t *>(p);
    // Stops at the NUL or at the end of the block, since the block may be larger than the text and
    // need not hold a NUL. The size is in bytes, hence the half for 16-bit units.
    size_t n = 0;
    while (n < size / 2 && w[n]) ++n;
    st.values.push_back(Utf8(w, static_cast<int>(n)));
  } else {
    size_t n = 0;
    while (n < size && p[n]) ++n;
    // CF_TEXT is the ANSI code page's.
    std::string a(p, n);
    int len = MultiByteToWideChar(CP_ACP, 0, a.data(), static_cast<int>(a.size()), nullptr, 0);
    std::wstring wt(static_cast<size_t>(len), 0);
    MultiByteToWideChar(CP_ACP, 0, a.data(), static_cast<int>(a.size()), &wt[0], len);
    st.values.push_back(Utf8(wt));
  }
  GlobalUnlock(g);
}

// A registered message sent with wParam = the driver's reply window; the
// program answers with WM_COPYDATA to that window before it returns.
void StepQuery(Words &ws, Step &st) {
  HWND h = Resolve(ws.Next("window"));
  std::string name = ws.Next("message name");
  auto o = Options(ws, {"out", "hex", "timeout"});
  LPARAM l = ws.More() ? static_cast<LPARAM>(Number(ws.Next("lParam"), "lParam")) : 0;
  UINT msg = RegisterWindowMessageW(Wide(name).c_str());
  // Has to come before the message goes out, because the answer usually arrives while
  // SendMessageTimeoutW is still waiting: ReplyProc runs inside that call. The wait below then
  // ends at its first test.
  g_replied = false;
  DWORD_PTR r = 0;
  DWORD limit = TimeoutOf(o);
  if (!SendMessageTimeoutW(h, msg, reinterpret_cast<WPARAM>(g_reply), l, SMTO_ABORTIFHUNG, limit,
                           &r))
    Die("no answer to " + name + " within " + std::to_string(limit) + " ms");
  if (!WaitFor(
          limit, [] { return g_replied; }, false))
    Die("no WM_COPYDATA answer to " + name);
  // The file receives the raw bytes. With out= the data itself is not printed, unless hex asks for
  // it; the summary line with tag, size and result comes in each case.
  if (o.count("out")) {
    HANDLE f =
        CreateFileW(Wide(o["out"]).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD done = 0;
    if (f == INVALID_HANDLE_VALUE ||
        !WriteFile(f, g_replyData.data(), static_cast<DWORD>(g_replyData.size()), &done, nullptr))
      Die("cannot write " + o["out"]);
    CloseHandle(f);
  }
  st.values.push_back("data=" + std::to_string(static_cast<unsigned long>(g_replyTag)) +
                      " size=" + std::to_string(g_replyData.size()) +
                      " result=" + std::to_string(static_cast<long>(r)));
  if (o.count("hex")) {
    std::string hx;
    for (unsigned char c : g_replyData) {
      char b[4];
      snprintf(b, sizeof b, "%02x", c);
      hx += b;
    }
    st.values.push_back(hx);
  } else if (!o.count("out")) {
    st.values.push_back(g_replyData);
  }
}

void StepSync(Words &ws, Step &) {
  HWND h = Resolve(ws.Next("window"));
  // The ping goes through the thread's message queue behind what was posted before it, so its
  // answer shows that the earlier posted messages have been taken.
  if (HookRequest(h, kHookPing) != "pong") Die("the hook answered wrongly");
}

void StepWait(Words &ws, Step &) {
  DWORD ms = static_cast<DWORD>(Number(ws.Next("milliseconds"), "milliseconds"));
  // The condition cannot hold, so this runs for the full time; what it adds to a plain sleep is
  // that messages are handled and an unexpected box fails the step.
  WaitFor(ms, [] { return false; });
}

void StepExit(Words &ws, Step &st) {
  auto o = Options(ws, {"timeout"});
  Proc *p = ws.More() ? FindProc(ws.Next("program")) : &MainProc();
  if (!p) Die("no such program");
  DWORD limit = TimeoutOf(o);
  // The end is polled through Reap, which also fills in the status reported below. A box that
  // appears in the meantime fails the step, because the program would probably wait for an answer
  // to it.
  if (!WaitFor(limit, [&] {
        Reap();
        return p->ended;
      }))
    Die(p->name + " still running after " + std::to_string(limit) + " ms");
  st.values.push_back(std::to_string(p->status));
}

void StepKill(Words &ws, Step &) {
  Proc *p = ws.More() ? FindProc(ws.Next("program")) : &MainProc();
  if (!p) Die("no such program");
  Reap();
  if (!p->ended) {
    TerminateProcess(p->process, 255);
    WaitForSingleObject(p->process, 5000);
    // Records the end and the status 255, so later steps and Finish do not treat the program as
    // running.
    Reap();
  }
}

double MsSince(const LARGE_INTEGER &t0) {
  LARGE_INTEGER now, freq;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&freq);
  return static_cast<double>(now.QuadPart - t0.QuadPart) * 1000.0 /
         static_cast<double>(freq.QuadPart);
}

// Whether the program has, for each id, a window of that control id that is
// on the screen (it and its ancestors visible), holds items if it is a list
// box, and has nothing left to paint.
bool Painted(const Proc &p, const std::vector<long> &ids) {
  std::vector<bool> seen(ids.size(), false);
  for (HWND top : TopLevels()) {
    if (PidOf(top) != p.pid || !IsWindowVisible(top)) continue;
    for (HWND h : Descendants(top)) {
      long id = GetDlgCtrlID(h);
      for (size_t k = 0; k < ids.size(); ++k) {
        // GetUpdateRect is non-zero while part of the window still waits to be painted, so such a
        // control is tried again on the next call.
        if (seen[k] || ids[k] != id || !IsWindowVisible(h) || GetUpdateRect(h, nullptr, FALSE))
          continue;
        std::string cls = ClassOf(h);
        // An empty list box has nothing to paint and would count too early, before the program has
        // filled it.
        if (!lstrcmpiA(cls.c_str(), "ListBox") && SendMessageW(h, LB_GETCOUNT, 0, 0) <= 0) continue;
        seen[k] = true;
      }
    }
  }
  return std::find(seen.begin(), seen.end(), false) == seen.end();
}

void StepPainted(Words &ws, Step &st) {
  auto o = Options(ws, {"proc", "timeout"});
  Proc *p = o.count("proc") ? FindProc(o["proc"]) : &MainProc();
  if (!p) Die("no such program");
  std::vector<long> ids;
  while (ws.More()) ids.push_back(Number(ws.Next("id"), "id"));
  if (ids.empty()) Die("painted: no control id");
  // Polled about every millisecond: the value is a time.
  DWORD limit = TimeoutOf(o), start = GetTickCount();
  // A loop of its own because WaitFor looks every 15 ms, too coarse for a time given in tenths of
  // a millisecond. Unexpected boxes are not looked for here. Painting is tested before the
  // program's end.
  for (;;) {
    if (Painted(*p, ids)) break;
    Reap();
    if (p->ended) Die("the program ended before its windows were painted");
    if (GetTickCount() - start >= limit) Die("the windows were not painted in time");
    Sleep(1);
  }
  char b[32];
  snprintf(b, sizeof b, "%.1f", MsSince(p->started));
  st.values.push_back(b);
}

void StepMemory(Words &ws, Step &st) {
  Proc *p = ws.More() ? FindProc(ws.Next("program")) : &MainProc();
  if (!p) Die("no such program");
  PROCESS_MEMORY_COUNTERS pmc = {};
  pmc.cb = sizeof pmc;
  if (!GetProcessMemoryInfo(p->process, &pmc, sizeof pmc))
    Die("cannot read the program's memory counters");
  // Two numbers in bytes: the present working set and its highest value so far.
  st.values.push_back(std::to_string(pmc.WorkingSetSize) + " " +
                      std::to_string(pmc.PeakWorkingSetSize));
}

void StepTree(Words &ws, Step &) {
  if (ws.More()) DumpTree(Resolve(ws.Next("window")), 0, 500);
  else DumpScreen();
}

void StepMetric(Words &ws, Step &st) {
  st.values.push_back(
      std::to_string(GetSystemMetrics(static_cast<int>(Number(ws.Next("metric"), "metric")))));
}

void StepActivate(Words &ws, Step &) {
  HWND h = Resolve(ws.Next("window"));
  SetForegroundWindow(h);
  // The foreground window is a top-level one, so for a control the comparison is with the window
  // at the root of its tree.
  if (!WaitFor(g_stepTimeout, [&] { return GetForegroundWindow() == GetAncestor(h, GA_ROOT); }))
    Die("the window did not become the foreground window");
}

void StepPoint(Words &ws, Step &st) {
  // The screen point of a client point, for tools outside (xdotool).
  HWND h = Resolve(ws.Next("window"));
  std::string xs = ws.Next("x"), ys = ws.Next("y");
  POINT p = ClientPoint(h, xs, ys);
  ClientToScreen(h, &p);
  st.values.push_back(std::to_string(p.x) + " " + std::to_string(p.y));
}

void StepCursor(Words &ws, Step &st) {
  if (ws.More() && ws.Peek() == "clip") {
    // The rectangle the pointer is confined to (the whole screen when free).
    ws.Next("clip");
    RECT r;
    GetClipCursor(&r);
    st.values.push_back(std::to_string(r.left) + " " + std::to_string(r.top) + " " +
                        std::to_string(r.right - r.left) + " " + std::to_string(r.bottom - r.top));
    return;
  }
  POINT p;
  GetCursorPos(&p);
  st.values.push_back(std::to_string(p.x) + " " + std::to_string(p.y));
}

void StepFile(Words &ws, Step &st) {
  std::string path = ws.Next("path");
  // Sharing for writing and deleting is allowed, so a file can be read while a program still has
  // it open.
  HANDLE f = CreateFileW(Wide(path).c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    st.values.push_back("(none)");
    return;
  }
  std::string data;
  char buf[65536];
  DWORD got;
  // The size is tested before each read, so the text can pass kMaxText by up to one buffer.
  while (data.size() < kMaxText && ReadFile(f, buf, sizeof buf, &got, nullptr) && got)
    data.append(buf, got);
  CloseHandle(f);
  st.values.push_back(data);
}

// Files held open without sharing (hold), so that programs cannot open them.
std::map<std::string, HANDLE> g_held;

void StepHold(Words &ws, Step &, bool hold) {
  std::string path = ws.Next("path");
  // Held files are known by the path as it was spelt, so release has to use the same spelling as
  // hold.
  auto it = g_held.find(path);
  if (!hold) {
    if (it == g_held.end()) Die("not held: " + path);
    CloseHandle(it->second);
    g_held.erase(it);
    return;
  }
  if (it != g_held.end()) Die("already held: " + path);
  // Share mode 0 keeps others from opening the file while the handle lives. A file that does not
  // exist is created.
  HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                         0, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    Die("cannot hold " + path + " (error " + std::to_string(GetLastError()) + ")");
  g_held[path] = h;
}

// Set for steps from standard input. RunStep then answers a passed step with "ok", so that whoever
// sends them knows when the next can follow.
bool g_interactive;

// Runs one step; true unless it failed.
bool RunStep(const std::string &line) {
  std::vector<std::string> words;
  Step st;
  try {
    words = Split(line);
    if (words.empty() || words[0][0] == '#') return true;
    // A check at the end: == TEXT, != TEXT or ~= TEXT (contains).
    std::string op, want;
    // Three words are the least that make a check: the verb, the operator and the text. The last
    // two are cut off here, so the step does not see them: "text $e == abc" runs as "text $e".
    if (words.size() >= 3) {
      const std::string &o = words[words.size() - 2];
      if (o == "==" || o == "!=" || o == "~=") {
        op = o;
        want = words.back();
        words.resize(words.size() - 2);
      }
    }
    // The position starts at 1, behind the verb.
    Words ws{words, 1};
    const std::string &verb = words[0];
    g_stepTimeout = g_timeout;
    // Steps that look for boxes, end programs or report do not fail on one.
    if (verb != "find" && verb != "box" && verb != "end" && verb != "kill" && verb != "tree" &&
        verb != "timeout")
      CheckBoxes();
    if (verb == "start") StepStart(ws, st);
    else if (verb == "find") StepFind(ws, st);
    else if (verb == "box") StepBox(ws, st);
    else if (verb == "press") StepPress(ws, st);
    else if (verb == "gone") StepGone(ws, st);
    else if (verb == "command") StepCommand(ws, st);
    else if (verb == "post") StepMessage(ws, st, false);
    else if (verb == "send") StepMessage(ws, st, true);
    else if (verb == "char") StepChar(ws, st);
    else if (verb == "key") StepKey(ws, st);
    else if (verb == "input") StepInput(ws, st);
    else if (verb == "click") StepClick(ws, st);
    else if (verb == "mouse") StepMouse(ws, st);
    else if (verb == "settext") StepSetText(ws, st);
    else if (verb == "text") StepText(ws, st);
    else if (verb == "state") StepState(ws, st);
    else if (verb == "rect") StepRect(ws, st);
    else if (verb == "place") StepPlace(ws, st);
    else if (verb == "list") StepList(ws, st);
    else if (verb == "count") StepCount(ws, st);
    else if (verb == "sel") StepSel(ws, st);
    else if (verb == "top") StepTop(ws, st);
    else if (verb == "menu") StepMenu(ws, st, false);
    else if (verb == "sysmenu") StepMenu(ws, st, true);
    else if (verb == "clip") StepClip(ws, st);
    else if (verb == "query") StepQuery(ws, st);
    else if (verb == "sync") StepSync(ws, st);
    else if (verb == "wait") StepWait(ws, st);
    else if (verb == "exit") StepExit(ws, st);
    else if (verb == "kill") StepKill(ws, st);
    else if (verb == "tree") StepTree(ws, st);
    else if (verb == "metric") StepMetric(ws, st);
    else if (verb == "painted") StepPainted(ws, st);
    else if (verb == "memory") StepMemory(ws, st);
    else if (verb == "gdi") st.values.push_back(HookRequest(Resolve(ws.Next("window")), kHookGdi));
    else if (verb == "activate") StepActivate(ws, st);
    else if (verb == "point") StepPoint(ws, st);
    else if (verb == "cursor") StepCursor(ws, st);
    else if (verb == "file") StepFile(ws, st);
    else if (verb == "hold") StepHold(ws, st, true);
    else if (verb == "release") StepHold(ws, st, false);
    else if (verb == "echo") {
      while (ws.More()) st.values.push_back(ws.Next("text"));
    } else if (verb == "timeout") {
      g_timeout = static_cast<DWORD>(Number(ws.Next("milliseconds"), "milliseconds"));
    } else if (verb == "end") {
    } else {
      Die("unknown step \"" + verb + "\"");
    }
    // Tested after the step has run, so a word too many fails it although its action has been
    // carried out.
    if (ws.More()) Die("unexpected word \"" + ws.Peek() + "\"");
    for (auto &v : st.values) Line("= " + Escape(v));
    if (!op.empty()) {
      std::string got;
      // Several values are compared as one text with a newline between them, so a check on a list
      // writes \n inside double quotes.
      for (size_t k = 0; k < st.values.size(); ++k) got += (k ? "\n" : "") + st.values[k];
      bool ok = op == "=="   ? got == want
                : op == "!=" ? got != want
                             : got.find(want) != std::string::npos;
      if (!ok) Die("expected " + op + " \"" + Escape(want) + "\", got \"" + Escape(got) + "\"");
    }
    if (g_interactive) Line("ok");
    Flush();
    return true;
  } catch (const Fail &f) {
    for (auto &v : st.values) Line("= " + Escape(v));
    DumpScreen();
    Line("fail: " + f.message);
    Flush();
    return false;
  }
}

// Ends every program still running and removes the hooks.
void Finish() {
  Reap();
  for (auto &p : g_procs) {
    if (!p.ended) {
      Line("| ending " + p.name + " (still running)");
      TerminateProcess(p.process, 255);
      // Waits up to 5 seconds for the process to be really gone, so that files it held are free
      // when the driver returns.
      WaitForSingleObject(p.process, 5000);
    }
  }
  for (auto &h : g_hooks) UnhookWindowsHookEx(h.second);
  for (auto &h : g_held) CloseHandle(h.second);
  Flush();
}

bool ReadLine(HANDLE in, std::string &line) {
  // Keeps what was read beyond the current line for the next call. At the end of a file it is
  // emptied, so a second input would start clean.
  static std::string buf;
  for (;;) {
    size_t nl = buf.find('\n');
    if (nl != std::string::npos) {
      line = buf.substr(0, nl);
      buf.erase(0, nl + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
    char chunk[4096];
    DWORD got = 0;
    if (!ReadFile(in, chunk, sizeof chunk, &got, nullptr) || !got) {
      // A last line without a newline is still delivered; the call after it finds the buffer empty
      // and returns false.
      if (buf.empty()) return false;
      line = buf;
      buf.clear();
      return true;
    }
    buf.append(chunk, got);
  }
}

}  // namespace

int wmain(int argc, wchar_t **argv) {
  g_out = GetStdHandle(STD_OUTPUT_HANDLE);
  // Nothing of the driver's own standard handles reaches the programs.
  for (DWORD s : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE})
    SetHandleInformation(GetStdHandle(s), HANDLE_FLAG_INHERIT, 0);

  // The reply window must exist before the first step, since hook requests and queries send its
  // handle out.
  WNDCLASSW wc = {};
  wc.lpfnWndProc = ReplyProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"" WINDRIVE_REPLY_CLASS;
  RegisterClassW(&wc);
  // A message-only window is not shown and does not come up in EnumWindows, so it stays out of
  // searches and reports.
  g_reply = CreateWindowW(L"" WINDRIVE_REPLY_CLASS, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                          wc.hInstance, nullptr);
  g_hookMessage = RegisterWindowMessageA(WINDRIVE_HOOK_MESSAGE);
  wchar_t self[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring dir(self, n);
  // Keeps the separator at the end. Without one, find_last_of gives npos, adding 1 makes 0, and
  // the library is looked for by its bare name.
  dir = dir.substr(0, dir.find_last_of(L"\\/") + 1);
  g_hookDll = LoadLibraryW((dir + L"windhook.dll").c_str());
  if (g_hookDll)
    g_hookProc = reinterpret_cast<HOOKPROC>(GetProcAddress(g_hookDll, WINDRIVE_HOOK_PROC));

  std::vector<std::string> steps;
  std::string script;
  bool fromStdin = false;
  for (int i = 1; i < argc; ++i) {
    std::wstring a = argv[i];
    if (a == L"-t" && i + 1 < argc) {
      g_timeout = static_cast<DWORD>(_wtol(argv[++i]));
    } else if (a == L"-e" && i + 1 < argc) {
      steps.push_back(Utf8(argv[++i]));
    } else if (a == L"-") {
      fromStdin = true;
    } else if (a[0] == L'-') {
      fputs("usage: windrive [-t MS] (SCRIPT | - | -e STEP...)\n", stderr);
      return 2;
    } else {
      script = Utf8(a);
    }
  }
  if (!script.empty()) {
    HANDLE f = CreateFileW(Wide(script).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
      fprintf(stderr, "windrive: cannot open %s\n", script.c_str());
      return 2;
    }
    // These lines go behind steps given with -e, so those run first.
    std::string line;
    while (ReadLine(f, line)) steps.push_back(line);
    CloseHandle(f);
  }
  if (!fromStdin && steps.empty()) {
    fputs("usage: windrive [-t MS] (SCRIPT | - | -e STEP...)\n", stderr);
    return 2;
  }
  int status = 0;
  // With "-" the steps come from standard input and those collected above are not run. A failed
  // step sets the status but does not stop the session; the input's end or the line "end" does.
  if (fromStdin) {
    g_interactive = true;
    Line("ready");
    Flush();
    std::string line;
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    while (ReadLine(in, line)) {
      if (!RunStep(line)) status = 1;
      if (line == "end") break;
    }
  } else {
    for (size_t k = 0; k < steps.size(); ++k) {
      if (steps[k].empty() || steps[k][0] == '#') continue;
      Line("> " + steps[k]);
      if (!RunStep(steps[k])) {
        // Blank and comment lines are skipped but still counted, so for a plain script this is the
        // line number in the file.
        Line("| at step " + std::to_string(k + 1));
        status = 1;
        break;
      }
    }
  }
  // Reached after a failure as well, so programs left running are ended and hooks removed before
  // the driver exits.
  Finish();
  return status;
}
