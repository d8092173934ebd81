// The command of a scheduled item: the program (or document) to start, its
// arguments, working directory, icon, description and show state, found
// with the shell's executable look-up and started with the shell's execute
// call.
#pragma once

#include <windows.h>

#include "schedule.h"

namespace vxsched {

// Sizes of the fields, terminating NUL included.
enum : int {
  kPathSize = 260,
  kArgumentsSize = 255,
  kDescriptionSize = 27,
  kDescriptionChars = 25,
};

// Status values besides the shell's codes 0-32.
enum : int {
  kStatusNoDirectory = 3,
  kStatusNoIcon = 38,
};

// How the started program's window opens.
enum : int { kShowNormal = 1, kShowMinimized = 2, kShowMaximized = 3 };

class RunFile {
 public:
  RunFile();
  explicit RunFile(const char *path);
  // Copies every field but the icon handle: the copy extracts its own.
  RunFile(const RunFile &other);
  RunFile &operator=(const RunFile &other);
  ~RunFile();

  // Finds the program from the path as the user named it (a program or a
  // document); answers the look-up's result (32 or more: found).
  int Resolve();
  // A new path: program, working directory and arguments emptied.
  void SetPath(const char *text);
  // The program through the shell's look-up; status the look-up's error.
  void SetProgram(const char *text);
  // The working directory: an existing directory named by text, else the
  // directory part of text; status 3 when it cannot be opened.
  void SetWorkDir(const char *text);
  // The icon file, when it names an existing file with icons (icon 0 is
  // selected then); false otherwise, status the open error (0 for a file
  // without icons).
  bool SetIconFile(const char *text);
  void SetArguments(const char *text);
  void SetDescription(const char *text);
  // Selects icon index of the icon file; answers the previous index, or -1
  // (index -1, status 38) when the file has no such icon.
  int SelectIcon(int index);
  // The item's icon (extracted when none is held); the question mark when
  // the icon file gives none. Owned by the record.
  HICON GetIcon();
  // The item's name: the description, else the program.
  const char *WhoAmI() const;
  // Starts the program through the shell; answers the shell's result (above
  // 32: started).
  int Run();

  // Values a stored item brings back as they were when its program or icon
  // file cannot be looked up (an offline drive).
  void KeepProgram(const char *text);
  void KeepIconFile(const char *text, int index);

  int Status() const { return status_; }
  void SetStatus(int s) { status_ = s; }
  const char *Path() const { return path_; }
  const char *IconPath() const { return iconFile_; }
  const char *WorkDir() const { return workDir_; }
  const char *Arguments() const { return arguments_; }
  const char *Program() const { return program_; }
  const char *Description() const { return description_; }
  int IconCount() const { return iconCount_; }
  int IconIndex() const { return iconIndex_; }
  int ShowState() const { return showState_; }
  // A show state outside 1-3 is normal.
  void SetShowState(int state);

  // The number of icons of a file (ExtractIconA's count; 0 for none). During
  // a load of many items the counts of files met before are remembered.
  static int CountIcons(const char *file);
  static void RememberIconCounts(bool on);

 private:
  void DropIcon();

  int status_ = 0;
  HICON icon_ = nullptr;
  char path_[kPathSize] = "";
  char iconFile_[kPathSize] = "";
  char workDir_[kPathSize] = "";
  char arguments_[kArgumentsSize] = "";
  char program_[kPathSize] = "";
  char description_[kDescriptionSize] = "";
  int iconCount_ = 0;
  int iconIndex_ = -1;
  int showState_ = kShowNormal;
};

// 1 ".exe", 2 ".com", 3 ".pif", 4 ".bat" (any case), else 0.
int ExecutableKind(const char *extension);

// The class library's long date-and-time form: "January 5, 1996 3:05:00 pm"
// (the hour unpadded on a 12-hour clock, 0 at midnight, 12 at noon); an
// empty text for the invalid time. Writes at most size - 1 characters.
char *LongDateTime(TTime t, char *buf, int size);

// The numeric date form of the settings file: month/day/year without
// leading zeros, the year of the century for 1901-1999 and four digits for
// other years ("1/5/96", "1/5/2026"); empty for the invalid date.
char *NumericDate(TDate d, char *buf, int size);

// Bounded copies: at most size - 1 characters and a NUL; lower case.
void CopyText(char *dst, int size, const char *src);
void CopyLower(char *dst, int size, const char *src);

}  // namespace vxsched
