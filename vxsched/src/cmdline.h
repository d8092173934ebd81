// vxsched's command line: the options that schedule a command from a script,
// and the hand-over of a second start's line to the running scheduler.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace vxsched {

// A value as the options take it: blanks at pos skipped; a value that
// begins with a double quote runs to the next one (or the end), without
// the quotes; otherwise to the next blank (or the end). Only the blank
// separates, not the tab. pos is left at the character that ended it.
std::string GetArg(const std::string &text, size_t &pos);

// What one command line asks for.
struct CommandLine {
  bool valid = true;
  std::vector<std::string> programs;  // -p, in order
  bool hasArguments = false, hasDescription = false;
  std::string arguments, description;  // -a, -d (the last of each)
  long window = 0;                     // -h, -H
  bool isNew = false;                  // -n, -N
  bool properties = false;             // -r
  bool schedule = false;               // -s
  bool close = false;                  // -X
  bool handOver = false;               // -*
  int show = 6;                        // -m: 6 (minimised), -M: 3 (maximised)
};

// Scans a command line; an option letter the program does not know, or a
// value option with nothing after it, makes it invalid.
CommandLine ScanCommandLine(const std::string &text);

// A second start: when a scheduler runs already, hands it this program's
// command line (or raises its window) and answers true; otherwise keeps the
// instance's mark in instance and answers false.
bool HandOverToRunning(HANDLE &instance);

}  // namespace vxsched
