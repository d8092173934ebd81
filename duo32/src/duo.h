// What duo32's parts share: the program-wide values, the message box, the
// settings, colours and display font, the Compare dialog's record and the
// file dialogs.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "filediff.h"
#include "owl/owl.h"
#include "resource.h"
#include "vstring.h"

class DuoWnd;
class DiffChild;

// ---------------------------------------------------------------- program

// The application title (string 1001) and the frame's class.
const char *AppTitle();
extern const char *const kFrameClass;  // "ZEB Duoscope"
// The settings file's path: the Windows directory, one backslash, "duo.ini".
const char *SettingsPath();
// Fills buf (260 bytes) with the settings path; false when it would not fit.
bool MakeSettingsPath(char *buf, const char *windowsDir, const char *name);
const char *HelpPath();
owl::Printer *ThePrinter();
DuoWnd *TheFrame();

// Formats into the 512-byte message buffer (cut at 511 characters) and shows
// a message box without owner, captioned with the title, task-modal unless
// system-modal was asked.
int ShowMessageBox(UINT type, const char *format, ...);
// The same with a literal text (never a format).
int ShowMessageText(UINT type, const char *text);
// The part after the last backslash or slash.
const char *BaseName(const char *path);
// A string of the string table (at most 255 characters), else fallback.
std::string LoadText(unsigned id, const char *fallback = "");

// Text for a stdio stream, written in pieces of about 64 KB: one call (and
// one lock of the stream) a piece rather than one a line. Ok() turns false
// at the first failed write; nothing is written after it.
class LineWriter {
 public:
  explicit LineWriter(FILE *f) : f_(f) { buf_.reserve(kPiece * 2); }
  ~LineWriter() { Flush(); }
  void Put(const char *s) {
    size_t n = strlen(s);
    if (buf_.size() + n > kPiece) Flush();
    if (n > kPiece) Write(s, n);  // a long line goes straight through
    else buf_.append(s, n);
  }
  bool Flush() {
    Write(buf_.data(), buf_.size());
    buf_.clear();
    return ok_;
  }
  bool Ok() const { return ok_; }

 private:
  static constexpr size_t kPiece = 64 * 1024;
  void Write(const char *s, size_t n) {
    if (ok_ && n && fwrite(s, 1, n, f_) != n) ok_ = false;
  }
  FILE *f_;
  std::string buf_;
  bool ok_ = true;
};

// ---------------------------------------------------------------- settings

enum ColourIndex {
  NORMAL_LINES, CHANGED_LINES, ADDED_LINES, DELETED_LINES, FILE1_LINES, FILE2_LINES, EMPTY_LINES, HIGHLIGHT
};

struct ColourEntry {
  int32_t set;
  COLORREF fg, bg;
};
static_assert(sizeof(ColourEntry) * 8 == 96, "the colour table is 96 bytes");
extern ColourEntry g_colours[8];

// [Colours]: 1 when the file has the entry (foreground, then background).
int LoadColour(int i);
void SaveColour(int i);
void SetColourEntry(int i, COLORREF fg, COLORREF bg);
void GetColourEntry(int i, COLORREF &fg, COLORREF &bg);
// Entries 0-5 from the file or the defaults, 6 := 0, 7 := the highlight.
void LoadColours();
void SaveColours();
COLORREF DefaultForeground(int i);
COLORREF DefaultBackground(int i);

// The display font of every pane and printout, and its point size (tenths
// of a point, 0 when the settings gave none).
HFONT DisplayFont();
int DisplayPointSize();
void SetDisplayFont(HFONT font, int pointSize);
// [Fonts] NormalView; pointSize gets the eighth value.
HFONT LoadDisplayFont(int &pointSize);
void SaveDisplayFont(HFONT font, int pointSize);
int FontToLogFont(HFONT font, LOGFONTA &lf);

void LoadComments();
void SaveComments();
const char *CommentBegin();
const char *CommentEnd();
void SetComments(const char *begin, const char *end);

// A section and key of the settings file by their string numbers.
int ProfileInt(unsigned section, unsigned key, int def);
int ProfileString(unsigned section, unsigned key, char *buf, unsigned size, const char *def);
void ProfileWrite(unsigned section, unsigned key, const char *value);
void ProfileWriteInt(unsigned section, unsigned key, int value);
// The built-in names of the settings' sections and keys (1076-1097).
const char *SettingName(unsigned id);

// ---------------------------------------------------------------- compare dialog

struct DiffInfoStruct {
  owl::ComboBoxData file1, file2;
  uint16_t IgnoreBlanks = 0, IgnoreCase = 0, IgnoreWhiteSpace = 0;
};
extern DiffInfoStruct g_DiffInfo;

// Lower-cases name in place when [Options] PreserveFileCase is not "yes".
void NormaliseCase(char *name);
// Appends a name to a history as its selected entry (after the case rule).
void SetHistoryFile(owl::ComboBoxData &history, const char *name);
std::string SelectedFile(const owl::ComboBoxData &history);

// The open and save dialogs of the Browse button, the Save commands and the
// merge: the filter of string 1005, the shared custom filter and index, and
// the centring hook. buf (size bytes) is cleared first; true when a file was
// chosen.
bool OpenFileDialog(owl::Window *owner, const char *title, char *buf, DWORD size);
bool SaveFileDialog(owl::Window *owner, const char *title, char *buf, DWORD size);

// Centres a dialog over its parent (or the screen) as ZEBDialog does.
void CentreDialog(HWND dlg);

// The base of duo32's own dialogs: centred at set-up, its Help button (666)
// opens the help file at its context.
class ZEBDialog : public owl::Dialog {
 public:
  ZEBDialog(owl::Window *parent, int resourceId, int helpContext)
      : owl::Dialog(parent, resourceId), helpContext_(helpContext) {}
  void SetupWindow() override;
  void ShowHelp(int context);

  OWL_MAP(ZEBDialog, owl::Dialog)
    OWL_COMMAND(IDC_HELP, CmHelp)
  OWL_END_MAP()

 protected:
  void CmHelp() { ShowHelp(helpContext_); }
  int helpContext_;
};

// Shows the wait cursor while it lives.
class WaitCursorScope {
 public:
  // Only the outermost scope sets and restores the cursor: a bulk operation
  // made of many small ones sets it once (each SetCursor costs a trip to
  // the window system).
  WaitCursorScope() {
    if (depth_++ == 0) saved_ = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  }
  ~WaitCursorScope() {
    if (--depth_ == 0) SetCursor(saved_);
  }
  WaitCursorScope(const WaitCursorScope &) = delete;
  WaitCursorScope &operator=(const WaitCursorScope &) = delete;

 private:
  static inline int depth_ = 0;
  HCURSOR saved_ = nullptr;
};

// ---------------------------------------------------------------- comparisons

// Formats the description of a hunk into a static buffer (cut, never
// overrun); empty for an unknown op.
const char *DescribeHunk(const DiffHunk *h, const char *name1, const char *name2);
