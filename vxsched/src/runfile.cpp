// Run items' commands: look-up, icons and start through the shell.
#include "runfile.h"

#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace vxsched {

namespace {

// Turns a path into something the shell can start. Resolve reads the path left by the constructor
// or SetPath, asks the shell which program opens it, and fills in the program, folder, arguments,
// description and icon file; Run then passes the program, arguments, folder and show state to
// ShellExecute. The other setters replace single parts and leave failures in status_, while the
// two Keep methods store their text without looking anything up. Icon handles are made late:
// GetIcon extracts one on first use and keeps it in icon_ until DropIcon destroys it.
bool g_rememberCounts = false;
// Filled only while g_rememberCounts is on. The key is the exact spelling of the file name, so
// callers pass lower-case paths to avoid counting one file twice.
std::map<std::string, int> g_iconCounts;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The parts of a path: drive ("c:"), directory (up to and including the
// last separator), base name and extension (from the last "." of the name).
struct PathParts {
  // "c:\docs\read.me.txt" splits into "c:", "\docs\", "read.me" and ".txt". Joining the four parts
  // gives the path back.
  std::string drive, dir, base, ext;
  explicit PathParts(const char *path) {
    std::string p = path ? path : "";
    size_t start = 0;
    if (p.size() >= 2 && p[1] == ':') {
      drive = p.substr(0, 2);
      start = 2;
    }
    size_t slash = std::string::npos;
    for (size_t i = start; i < p.size(); ++i)
      if (IsSeparator(p[i])) slash = i;
    size_t nameStart = slash == std::string::npos ? start : slash + 1;
    dir = p.substr(start, nameStart - start);
    std::string name = p.substr(nameStart);
    // The dot is sought in the name alone, so "c:\v1.2\setup" has no extension.
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
      base = name;
    } else {
      base = name.substr(0, dot);
      ext = name.substr(dot);
    }
  }
};

bool IsDirectory(const char *path) {
  if (!path || !*path) return false;
  std::string p = path;
  // A trailing separator is dropped, but not the one of a root ("c:\").
  while (p.size() > 1 && IsSeparator(p.back()) && !(p.size() == 3 && p[1] == ':')) p.pop_back();
  DWORD a = GetFileAttributesA(p.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// The icon from LoadIcon is shared and must not be destroyed. A copy lets DropIcon treat it like
// an extracted one.
HICON QuestionMark() { return CopyIcon(LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_QUESTION))); }

// The shell's executable look-up into a buffer of kPathSize; its result.
int LookUpExecutable(const char *file, const char *dir, char *result) {
  // The result is emptied before the shell is asked, so file and dir must not point into it.
  result[0] = '\0';
  char buf[MAX_PATH + 1] = "";
  int r = static_cast<int>(reinterpret_cast<INT_PTR>(
      FindExecutableA(file, dir && *dir ? dir : nullptr, buf)));
  buf[MAX_PATH] = '\0';
  CopyText(result, kPathSize, buf);
  return r;
}

}  // namespace

// The size counts the terminator: "abcd" into 4 bytes becomes "abc". A null source gives an empty
// string. The two buffers must not overlap, because memcpy moves the bytes.
void CopyText(char *dst, int size, const char *src) {
  if (!dst || size <= 0) return;
  int n = 0;
  if (src)
    while (n < size - 1 && src[n]) ++n;
  memcpy(dst, src ? src : "", static_cast<size_t>(n));
  dst[n] = '\0';
}

void CopyLower(char *dst, int size, const char *src) {
  CopyText(dst, size, src);
  if (dst && size > 0) CharLowerBuffA(dst, static_cast<DWORD>(strlen(dst)));
}

// Returns 1 to 4 by position in the table, or 0 for no match. The extension includes its dot, and
// case is ignored.
int ExecutableKind(const char *extension) {
  static const char *const kinds[] = {".exe", ".com", ".pif", ".bat"};
  if (!extension) return 0;
  for (int i = 0; i < 4; ++i)
    if (lstrcmpiA(extension, kinds[i]) == 0) return i + 1;
  return 0;
}

char *LongDateTime(TTime t, char *buf, int size) {
  if (!buf || size <= 0) return buf;
  buf[0] = '\0';
  if (!t.IsValid()) return buf;
  char date[40];
  TDate(t).LongText(date, sizeof date);
  const int hour = t.Hour();
  // Noon stays 12 instead of becoming 0; 13:05:09 is written as "1:05:09 pm".
  const int h12 = hour == 12 ? 12 : hour % 12;
  snprintf(buf, static_cast<size_t>(size), "%s %d:%02d:%02d %s", date, h12, t.Minute(), t.Second(),
           hour < 12 ? "am" : "pm");
  return buf;
}

char *NumericDate(TDate d, char *buf, int size) {
  if (!buf || size <= 0) return buf;
  buf[0] = '\0';
  if (!d.IsValid()) return buf;
  // Years 1901 to 1999 lose their century and others stay whole: 1999 prints as 99, 2005 as 2005.
  const int y = d.Year();
  snprintf(buf, static_cast<size_t>(size), "%d/%d/%d", d.Month(), d.DayOfMonth(),
           y >= 1901 && y <= 1999 ? y - 1900 : y);
  return buf;
}

// ---------------------------------------------------------------- RunFile

RunFile::RunFile() = default;

RunFile::RunFile(const char *path) { CopyLower(path_, kPathSize, path); }

RunFile::RunFile(const RunFile &o) { *this = o; }

RunFile &RunFile::operator=(const RunFile &o) {
  if (this == &o) return *this;
  // The icon handle is not copied. Each object destroys its own, so a shared handle would be
  // destroyed twice; the copy extracts its icon again in GetIcon.
  DropIcon();
  status_ = o.status_;
  memcpy(path_, o.path_, sizeof path_);
  memcpy(iconFile_, o.iconFile_, sizeof iconFile_);
  memcpy(workDir_, o.workDir_, sizeof workDir_);
  memcpy(arguments_, o.arguments_, sizeof arguments_);
  memcpy(program_, o.program_, sizeof program_);
  memcpy(description_, o.description_, sizeof description_);
  iconCount_ = o.iconCount_;
  iconIndex_ = o.iconIndex_;
  showState_ = o.showState_;
  return *this;
}

RunFile::~RunFile() { DropIcon(); }

void RunFile::DropIcon() {
  if (icon_) DestroyIcon(icon_);
  icon_ = nullptr;
}

void RunFile::SetShowState(int state) {
  showState_ = state >= kShowNormal && state <= kShowMaximized ? state : kShowNormal;
}

// Clears the counts on every call, so switching on starts fresh and files changed in the meantime
// are counted again.
void RunFile::RememberIconCounts(bool on) {
  g_rememberCounts = on;
  g_iconCounts.clear();
}

int RunFile::CountIcons(const char *file) {
  if (!file || !*file) return 0;
  if (g_rememberCounts) {
    auto it = g_iconCounts.find(file);
    if (it != g_iconCounts.end()) return it->second;
  }
  // Index -1 asks ExtractIcon for the number of icons, which comes back in place of a handle.
  INT_PTR n = reinterpret_cast<INT_PTR>(ExtractIconA(GetModuleHandleA(nullptr), file, static_cast<UINT>(-1)));
  int count = n > 0 && n < 0x10000 ? static_cast<int>(n) : 0;
  if (g_rememberCounts) g_iconCounts[file] = count;
  return count;
}

// Returns the shell's code: 31 or less is a failure, and 0 also stands for an empty path. For
// "c:\docs\a b.txt" the folder becomes "c:\docs\" and the description "A B"; if the shell names an
// editor, that becomes the program and its icon file, with the quoted path as argument.
int RunFile::Resolve() {
  status_ = 0;
  showState_ = kShowNormal;
  if (!path_[0]) return 0;
  CharLowerBuffA(path_, static_cast<DWORD>(strlen(path_)));
  const PathParts pp(path_);
  CopyLower(workDir_, kPathSize, (pp.drive + pp.dir).c_str());
  std::string upper = pp.base;
  CharUpperBuffA(&upper[0], static_cast<DWORD>(upper.size()));
  CopyText(description_, kDescriptionChars + 1, upper.c_str());
  CopyText(iconFile_, kPathSize, path_);

  const int r = LookUpExecutable(path_, workDir_, program_);
  if (r <= 31) {
    status_ = r;
    if (r == SE_ERR_NOASSOC) CopyText(description_, kDescriptionChars + 1, "No asscociation for file type");
    return r;
  }

  CharLowerBuffA(program_, static_cast<DWORD>(strlen(program_)));
  const PathParts prog(program_);
  // When the shell answers with the path's own name, the item is itself a program. A path without
  // an extension is compared by base name only, so "edit" found as "edit.exe" still counts as a
  // program.
  if (lstrcmpiA(prog.base.c_str(), pp.base.c_str()) != 0 ||
      (!pp.ext.empty() && lstrcmpiA(prog.ext.c_str(), pp.ext.c_str()) != 0)) {
    // A document: the program opens it. A path holding blanks is quoted so
    // that it reaches the program as one argument.
    std::string args = arguments_;
    if (!args.empty()) args += ' ';
    if (strchr(path_, ' '))
      args += std::string("\"") + path_ + "\"";
    else
      args += path_;
    CopyText(arguments_, kArgumentsSize, args.c_str());
    CopyText(iconFile_, kPathSize, program_);
  }

  CharLowerBuffA(arguments_, static_cast<DWORD>(strlen(arguments_)));
  DropIcon();
  iconIndex_ = 0;
  iconCount_ = CountIcons(iconFile_);
  if (iconCount_ <= 0) {
    // The Program Manager's default icons: 9 for programs, 36 for others.
    iconIndex_ = ExecutableKind(prog.ext.c_str()) != 0 ? 9 : 36;
    char progman[kPathSize];
    const int found = LookUpExecutable("progman.exe", "", progman);
    if (found > 31) {
      CopyLower(iconFile_, kPathSize, progman);
      iconCount_ = CountIcons(iconFile_);
    } else {
      iconCount_ = 0;
      // Placing the question mark in icon_ makes GetIcon return it without trying to extract
      // anything.
      icon_ = QuestionMark();
      status_ = found;
      return found;
    }
  }
  // The icon itself is extracted when it is first shown (GetIcon): the
  // question mark when the file has none at that index.
  return r;
}

// Arguments are emptied because Resolve appends a document's path to whatever is there; the old
// document would otherwise be passed along too.
void RunFile::SetPath(const char *text) {
  CopyLower(path_, kPathSize, text);
  program_[0] = workDir_[0] = arguments_[0] = '\0';
  DropIcon();
  status_ = 0;
}

void RunFile::SetProgram(const char *text) {
  if (!text || !*text) {
    // The shell answers success for an empty name: no program is found.
    program_[0] = '\0';
    status_ = SE_ERR_FNF;
    return;
  }
  const int r = LookUpExecutable(text, workDir_, program_);
  CharLowerBuffA(program_, static_cast<DWORD>(strlen(program_)));
  CharLowerBuffA(workDir_, static_cast<DWORD>(strlen(workDir_)));
  status_ = r < 32 ? r : 0;
}

void RunFile::SetWorkDir(const char *text) {
  const char *t = text ? text : "";
  if (IsDirectory(t)) {
    // A directory named whole keeps its last component.
    std::string dir = t;
    if (!IsSeparator(dir.back())) dir += '\\';
    CopyLower(workDir_, kPathSize, dir.c_str());
    status_ = 0;
    return;
  }
  // Text that is no directory is cut after its last separator: "c:\work\a.txt" gives "c:\work\".
  // The result is stored even if that folder does not exist, and status_ tells.
  const PathParts pp(t);
  CopyLower(workDir_, kPathSize, (pp.drive + pp.dir).c_str());
  status_ = IsDirectory(workDir_) ? 0 : kStatusNoDirectory;
}

// Check the return value, not status_ alone: an existing file without icons gives false with
// status_ 0.
bool RunFile::SetIconFile(const char *text) {
  if (!text || !*text) {
    status_ = ERROR_FILE_NOT_FOUND;
    return false;
  }
  DWORD a = GetFileAttributesA(text);
  if (a == INVALID_FILE_ATTRIBUTES) {
    DWORD e = GetLastError();
    status_ = e ? static_cast<int>(e) : ERROR_FILE_NOT_FOUND;
    return false;
  }
  if (a & FILE_ATTRIBUTE_DIRECTORY) {
    status_ = ERROR_ACCESS_DENIED;
    return false;
  }
  status_ = 0;
  char lower[kPathSize];
  CopyLower(lower, kPathSize, text);
  iconCount_ = CountIcons(lower);
  if (iconCount_ <= 0) return false;
  CopyText(iconFile_, kPathSize, lower);
  // SelectIcon checks the index against iconFile_ and iconCount_, so both are set first.
  SelectIcon(0);
  return true;
}

void RunFile::SetArguments(const char *text) { CopyText(arguments_, kArgumentsSize, text); }

void RunFile::SetDescription(const char *text) { CopyText(description_, kDescriptionChars + 1, text); }

int RunFile::SelectIcon(int index) {
  const int previous = iconIndex_;
  if (!iconFile_[0] || index < 0 || index >= iconCount_) {
    iconIndex_ = -1;
    status_ = kStatusNoIcon;
    return -1;
  }
  DropIcon();
  iconIndex_ = index;
  return previous;
}

// The object keeps ownership of the handle; callers must not destroy it, and it ends with the next
// DropIcon.
HICON RunFile::GetIcon() {
  if (icon_) return icon_;
  HICON h = nullptr;
  if (iconFile_[0] && iconIndex_ >= 0) {
    h = ExtractIconA(GetModuleHandleA(nullptr), iconFile_, static_cast<UINT>(iconIndex_));
    // 1 says the file is no program or icon file: no icon.
    if (reinterpret_cast<INT_PTR>(h) <= 1) h = nullptr;
  }
  icon_ = h ? h : QuestionMark();
  return icon_;
}

const char *RunFile::WhoAmI() const { return description_[0] ? description_ : program_; }

// On success status_ holds the shell's value above 32, not the 0 that the setters leave.
int RunFile::Run() {
  HINSTANCE r = ShellExecuteA(nullptr, nullptr, program_, arguments_[0] ? arguments_ : nullptr,
                              workDir_[0] ? workDir_ : nullptr, showState_);
  status_ = static_cast<int>(reinterpret_cast<INT_PTR>(r));
  return status_;
}

void RunFile::KeepProgram(const char *text) { CopyLower(program_, kPathSize, text); }

void RunFile::KeepIconFile(const char *text, int index) {
  CopyLower(iconFile_, kPathSize, text);
  DropIcon();
  // The icons are not counted here. GetIcon needs only the file and index, but SelectIcon refuses
  // every index while the count is 0.
  iconCount_ = 0;
  iconIndex_ = index < 0 ? 0 : index;
}

}  // namespace vxsched
