// duo32's settings: duo.ini's keys, the colour table, the display font and
// the comment strings.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "duo.h"

// Reads and writes the program's settings in the profile file that SettingsPath names, and holds
// the current colours, display font and comment strings in globals. Names of sections and keys are
// looked up by resource id in SettingName, and the Profile functions hand them to Windows.
// LoadColours and LoadComments fill the globals directly, while LoadDisplayFont only returns a
// font, which becomes the current one through SetDisplayFont. The Set functions change memory
// alone; the Save functions write to the file.
ColourEntry g_colours[8];

namespace {

HFONT g_font;
int g_pointSize;
char g_commentBegin[25] = "/*";
char g_commentEnd[25] = "*/";

struct Name {
  unsigned id;
  const char *text;
};
// LoadColour and SaveColour add a table index from 0 to 5 to IDS_KEY_COLOUR0, so these six ids
// must stay consecutive and in the order of g_colours.
const Name kNames[] = {
    {IDS_KEY_VIEW, "View"},
    {IDS_KEY_LINENUMBERS, "LineNumbers"},
    {IDS_KEY_COMMONLINES, "CommonLines"},
    {IDS_SEC_OPTIONS, "Options"},
    {IDS_KEY_IGNORECASE, "IgnoreCase"},
    {IDS_KEY_IGNOREBLANKS, "IgnoreBlanks"},
    {IDS_KEY_IGNOREWHITESPACE, "IgnoreWhiteSpace"},
    {IDS_KEY_FRAMECOORDINATES, "FrameCoordinates"},
    {IDS_FRAMEDEFAULT, "-1,-1,-1,-1"},
    {IDS_SEC_GENERAL, "General"},
    {IDS_SEC_FONTS, "Fonts"},
    {IDS_KEY_NORMALVIEW, "NormalView"},
    {IDS_SEC_COLOURS, "Colours"},
    {IDS_KEY_COLOUR0 + 0, "NORMAL_LINES"},
    {IDS_KEY_COLOUR0 + 1, "CHANGED_LINES"},
    {IDS_KEY_COLOUR0 + 2, "ADDED_LINES"},
    {IDS_KEY_COLOUR0 + 3, "DELETED_LINES"},
    {IDS_KEY_COLOUR0 + 4, "FILE1_LINES"},
    {IDS_KEY_COLOUR0 + 5, "FILE2_LINES"},
    {IDS_KEY_PRESERVECASE, "PreserveFileCase"},
    {IDS_KEY_COMMENTBEGIN, "CommentBegin"},
    {IDS_KEY_COMMENTEND, "CommentEnd"},
};

// Each name loaded once; the string table's text, else the built-in one.
struct Loaded {
  unsigned id;
  std::string text;
};

}  // namespace

// Searches the cache first, so the string table is asked for an id only once. An id that kNames
// lacks has an empty fallback, and that result is cached as well.
const char *SettingName(unsigned id) {
  static std::vector<Loaded> cache;
  for (auto &l : cache)
    if (l.id == id) return l.text.c_str();
  const char *fallback = "";
  for (auto &n : kNames)
    if (n.id == id) fallback = n.text;
  cache.push_back(Loaded{id, LoadText(id, fallback)});
  return cache.back().text.c_str();
}

int ProfileInt(unsigned section, unsigned key, int def) {
  return static_cast<int>(GetPrivateProfileIntA(SettingName(section), SettingName(key), def, SettingsPath()));
}

// Returns the length of the text left in buf, at most size - 1; a longer value is cut. The default
// applies when the key is missing, so a key stored with an empty value gives an empty text. A size
// of 0 leaves before size - 1 could wrap round.
int ProfileString(unsigned section, unsigned key, char *buf, unsigned size, const char *def) {
  if (!size) return 0;
  DWORD n = GetPrivateProfileStringA(SettingName(section), SettingName(key), def, buf, size, SettingsPath());
  buf[size - 1] = 0;
  return static_cast<int>(n < size ? n : size - 1);
}

void ProfileWrite(unsigned section, unsigned key, const char *value) {
  WritePrivateProfileStringA(SettingName(section), SettingName(key), value, SettingsPath());
}

void ProfileWriteInt(unsigned section, unsigned key, int value) {
  char b[16];
  snprintf(b, sizeof b, "%d", value);
  ProfileWrite(section, key, b);
}

// ---------------------------------------------------------------- colours

COLORREF DefaultForeground(int i) {
  static const COLORREF fg[6] = {RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 255),
                                 RGB(128, 0, 0)};
  return i >= 0 && i < 6 ? fg[i] : RGB(0, 0, 0);
}

COLORREF DefaultBackground(int i) {
  static const COLORREF bg[6] = {RGB(255, 255, 255), RGB(255, 255, 0), RGB(0, 255, 0), RGB(255, 0, 0),
                                 RGB(192, 192, 192), RGB(192, 192, 192)};
  // An index outside 0 to 5 gets white here and black from DefaultForeground, the same pair as
  // entry 0.
  return i >= 0 && i < 6 ? bg[i] : RGB(255, 255, 255);
}

// An index outside 0 to 7 is ignored here, whereas GetColourEntry answers it with entry 0, so its
// two outputs are filled in either case.
void SetColourEntry(int i, COLORREF fg, COLORREF bg) {
  if (i < 0 || i > 7) return;
  g_colours[i].fg = fg;
  g_colours[i].bg = bg;
  g_colours[i].set = 1;
}

void GetColourEntry(int i, COLORREF &fg, COLORREF &bg) {
  if (i < 0 || i > 7) i = 0;
  fg = g_colours[i].fg;
  bg = g_colours[i].bg;
}

// The value is "foreground,background" as decimal COLORREFs, with red in the lowest byte:
// "255,65535" gives RGB(255, 0, 0) on RGB(255, 255, 0). The index is not checked and must be one
// that has a key, 0 to 5. On a return of 0 the entry keeps its old colours with set cleared, and
// LoadColours then puts the defaults in.
int LoadColour(int i) {
  char text[100];
  ProfileString(IDS_SEC_COLOURS, IDS_KEY_COLOUR0 + static_cast<unsigned>(i), text, sizeof text, "");
  const char *comma = strchr(text, ',');
  // A value without a comma is taken as absent.
  if (!text[0] || !comma) {
    g_colours[i].set = 0;
    return 0;
  }
  // A COLORREF holds 24 bits of colour; other bits are cut.
  g_colours[i].fg = static_cast<COLORREF>(strtoul(text, nullptr, 10)) & 0xFFFFFF;
  g_colours[i].bg = static_cast<COLORREF>(strtoul(comma + 1, nullptr, 10)) & 0xFFFFFF;
  g_colours[i].set = 1;
  return 1;
}

void SaveColour(int i) {
  char b[40];
  snprintf(b, sizeof b, "%ld,%ld", static_cast<long>(g_colours[i].fg), static_cast<long>(g_colours[i].bg));
  ProfileWrite(IDS_SEC_COLOURS, IDS_KEY_COLOUR0 + static_cast<unsigned>(i), b);
}

void LoadColours() {
  for (int i = 0; i < 6; ++i)
    if (!LoadColour(i)) SetColourEntry(i, DefaultForeground(i), DefaultBackground(i));
  // Copied after the loop, so that it takes the colours just loaded. This entry and HIGHLIGHT,
  // which follows the system colours, are not stored: SaveColours stops at index 5.
  g_colours[EMPTY_LINES] = g_colours[NORMAL_LINES];
  SetColourEntry(HIGHLIGHT, GetSysColor(COLOR_HIGHLIGHTTEXT), GetSysColor(COLOR_HIGHLIGHT));
}

void SaveColours() {
  for (int i = 0; i < 6; ++i) SaveColour(i);
}

// ---------------------------------------------------------------- font

HFONT DisplayFont() { return g_font; }
int DisplayPointSize() { return g_pointSize; }

// Takes over the font: the handle held before is deleted here, so callers must not keep using it.
// Passing the current handle again, for instance to change only the point size, deletes nothing.
void SetDisplayFont(HFONT font, int pointSize) {
  if (g_font && g_font != font) DeleteObject(g_font);
  g_font = font;
  g_pointSize = pointSize;
}

// Returns a newly created font that the caller owns, on the system font path too, where the stock
// font is copied. The point size stays 0 unless all eight values are present.
HFONT LoadDisplayFont(int &pointSize) {
  pointSize = 0;
  char text[100];
  ProfileString(IDS_SEC_FONTS, IDS_KEY_NORMALVIEW, text, sizeof text, "");
  // The face, then lfHeight, lfItalic, lfWeight, lfCharSet and
  // lfPitchAndFamily; a seventh value (lfWidth) needs an eighth (the point
  // size). Fewer than six, or seven, give the system font.
  const char *parts[8];
  int n = 0;
  // Cuts the text in place at its commas and stops after eight parts, so anything after an eighth
  // comma is dropped. "Arial,-13,0,400,0,34" gives n = 6, and an empty text gives n = 1, which
  // leads to the system font.
  for (char *p = text; n < 8;) {
    parts[n++] = p;
    char *comma = strchr(p, ',');
    if (!comma) break;
    *comma = 0;
    p = comma + 1;
  }
  if (n < 6 || n == 7) {
    LOGFONTA sys = {};
    GetObjectA(GetStockObject(SYSTEM_FONT), sizeof sys, &sys);
    return CreateFontIndirectA(&sys);
  }
  LOGFONTA lf = {};
  lstrcpynA(lf.lfFaceName, parts[0], 32);
  lf.lfHeight = atol(parts[1]);
  lf.lfItalic = static_cast<BYTE>(atol(parts[2]));
  lf.lfWeight = atol(parts[3]);
  lf.lfCharSet = static_cast<BYTE>(atol(parts[4]));
  lf.lfPitchAndFamily = static_cast<BYTE>(atol(parts[5]));
  if (n == 8) {
    lf.lfWidth = atol(parts[6]);
    pointSize = atoi(parts[7]);
  }
  return CreateFontIndirectA(&lf);
}

void SaveDisplayFont(HFONT font, int pointSize) {
  LOGFONTA lf;
  if (!font || GetObjectA(font, sizeof lf, &lf) != sizeof lf) return;
  lf.lfFaceName[LF_FACESIZE - 1] = 0;
  char b[160];
  // The order must match the parts that LoadDisplayFont reads. At most 31 characters of face,
  // seven commas, four numbers of up to 11 characters and three bytes of up to 3 make 91, which
  // also fits its buffer of 100.
  snprintf(b, sizeof b, "%s,%d,%d,%d,%d,%d,%d,%d", lf.lfFaceName, static_cast<int>(lf.lfHeight), lf.lfItalic,
           static_cast<int>(lf.lfWeight), lf.lfCharSet, lf.lfPitchAndFamily, static_cast<int>(lf.lfWidth), pointSize);
  ProfileWrite(IDS_SEC_FONTS, IDS_KEY_NORMALVIEW, b);
}

// Describes the font that Windows really selected, which may differ from the one asked for, by
// selecting it into a memory DC and reading its face and metrics. lfWidth stays 0, which lets
// Windows choose the width.
int FontToLogFont(HFONT font, LOGFONTA &lf) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, font);
  lf = LOGFONTA{};
  int ok = GetTextFaceA(dc, LF_FACESIZE, lf.lfFaceName) > 0;
  if (ok) {
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    // A negative height means the character height without internal leading: a tmHeight of 16 with
    // a leading of 3 gives -13.
    lf.lfHeight = tm.tmInternalLeading - tm.tmHeight;
    lf.lfItalic = tm.tmItalic;
    lf.lfWeight = tm.tmWeight;
    lf.lfUnderline = tm.tmUnderlined;
    lf.lfStrikeOut = tm.tmStruckOut;
    lf.lfCharSet = tm.tmCharSet;
    lf.lfPitchAndFamily = tm.tmPitchAndFamily;
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  return ok;
}

// ---------------------------------------------------------------- comments

void LoadComments() {
  ProfileString(IDS_SEC_OPTIONS, IDS_KEY_COMMENTBEGIN, g_commentBegin, sizeof g_commentBegin, "/*");
  ProfileString(IDS_SEC_OPTIONS, IDS_KEY_COMMENTEND, g_commentEnd, sizeof g_commentEnd, "*/");
}

void SaveComments() {
  ProfileWrite(IDS_SEC_OPTIONS, IDS_KEY_COMMENTBEGIN, g_commentBegin);
  ProfileWrite(IDS_SEC_OPTIONS, IDS_KEY_COMMENTEND, g_commentEnd);
}

const char *CommentBegin() { return g_commentBegin; }
const char *CommentEnd() { return g_commentEnd; }

// A null string counts as empty, and a text longer than 24 characters is cut to fit. The file
// keeps the old strings until SaveComments runs.
void SetComments(const char *begin, const char *end) {
  lstrcpynA(g_commentBegin, begin ? begin : "", sizeof g_commentBegin);
  lstrcpynA(g_commentEnd, end ? end : "", sizeof g_commentEnd);
}
