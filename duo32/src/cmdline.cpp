// The command line's scanner.
#include "cmdline.h"

#include <windows.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

bool Blank(char c) { return c == ' ' || c == '\t'; }

bool Absolute(const std::string &p) {
  if (p.size() >= 3 && isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':' && (p[2] == '\\' || p[2] == '/'))
    return true;
  return p.size() >= 2 && (p[0] == '\\' || p[0] == '/') && (p[1] == '\\' || p[1] == '/');
}

}  // namespace

std::string ReadWord(const std::string &s, size_t &pos) {
  size_t n = s.size();
  while (pos < n && Blank(s[pos])) ++pos;
  char quote = ' ';
  if (pos < n && (s[pos] == '"' || s[pos] == '|')) quote = s[pos++];
  std::string word;
  while (pos < n) {
    char c = s[pos];
    if (c == quote || (quote == ' ' && c == '\t')) {
      if (c == quote && pos + 1 < n && s[pos + 1] == quote) {
        word += quote;
        pos += 2;
        continue;
      }
      ++pos;  // the closing quote (or blank) is consumed
      break;
    }
    word += c;
    ++pos;
  }
  return word;
}

CommandLine ScanCommandLine(const std::string &s) {
  CommandLine c;
  size_t i = 0, n = s.size();
  while (i < n && !c.error) {
    char ch = s[i];
    if (ch == '-') {
      char o = i + 1 < n ? s[i + 1] : 0;
      if (o == 'd') {
        // The number after it (a value outside long is no mode); then on to
        // the next blank.
        const char *start = s.c_str() + i + 2;
        errno = 0;
        long v = strtol(start, nullptr, 10);
        c.deleteMode = errno == ERANGE ? LONG_MAX : v;
        i += 2;
        while (i < n && !Blank(s[i])) ++i;
      } else if (o == 'm') {
        c.compareDialog = true;
        i += 2;
      } else if (o == 'n') {
        c.endOnFailure = true;
        i += 2;
      } else if (o == 't') {
        // -t at the very end has no title to read: an error, not a read
        // past the end.
        if (i + 2 >= n) {
          c.error = true;
          break;
        }
        int k = s[i + 2] == '1' ? 0 : 1;
        i += 3;
        c.title[k] = ReadWord(s, i);
        c.haveTitle[k] = true;
      } else {
        c.error = true;
      }
    } else if (Blank(ch)) {
      ++i;
    } else if (!c.haveFile[0] || !c.haveFile[1]) {
      int k = c.haveFile[0] ? 1 : 0;
      c.fileStart[k] = i;
      c.file[k] = ReadWord(s, i);
      c.fileEnd[k] = i;
      c.haveFile[k] = true;
    } else {
      ++i;
    }
  }
  return c;
}

std::string AbsoluteOperands(const std::string &text, const char *dir) {
  CommandLine c = ScanCommandLine(text);
  if (c.error) return text;
  std::string out = text;
  // From the second word back, so the first one's positions stay.
  for (int k = 1; k >= 0; --k) {
    if (!c.haveFile[k] || c.file[k].empty() || Absolute(c.file[k])) continue;
    std::string full = std::string(dir ? dir : "");
    if (!full.empty() && full.back() != '\\' && full.back() != '/') full += '\\';
    full += c.file[k];
    char buf[MAX_PATH * 2];
    DWORD got = GetFullPathNameA(full.c_str(), sizeof buf, buf, nullptr);
    if (got && got < sizeof buf) full = buf;
    std::string word = "\"";
    for (char ch : full) word += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    word += "\"";
    size_t end = c.fileEnd[k];
    // An unquoted word took the blank after it; a quoted word its closing quote.
    if (end > c.fileStart[k] && end <= out.size() && Blank(out[end - 1]) && out[c.fileStart[k]] != '"' &&
        out[c.fileStart[k]] != '|')
      word += ' ';
    out.replace(c.fileStart[k], end - c.fileStart[k], word);
  }
  return out;
}
