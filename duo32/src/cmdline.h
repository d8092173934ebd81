// duo32's command line: -d N (delete on close), -m (the Compare dialog),
// -n (end when the comparison fails), -t1/-t2 TITLE, and two file words;
// words quoted with a double quote or "|", a doubled quote for one.
#pragma once

#include <cstddef>
#include <string>

struct CommandLine {
  bool error = false;
  long deleteMode = 0;
  bool compareDialog = false;  // -m
  bool endOnFailure = false;   // -n
  bool haveTitle[2] = {false, false};
  std::string title[2];
  bool haveFile[2] = {false, false};
  std::string file[2];
  // Where each file word stands in the text: from its first character to
  // after what ReadWord consumed.
  size_t fileStart[2] = {0, 0}, fileEnd[2] = {0, 0};
};

// Reads a word at pos (blanks skipped first; a first '"' or '|' quotes it,
// else a blank ends it; a doubled quote character is one of it); pos moves
// past what was consumed.
std::string ReadWord(const std::string &text, size_t &pos);
CommandLine ScanCommandLine(const std::string &text);
// The text with its relative file words made absolute against dir (each a
// "-quoted word then), for the hand-over to a running copy.
std::string AbsoluteOperands(const std::string &text, const char *dir);
