// Fixture files for tests: the instances the provider serves in place of a
// snapshot. A text file of lines
//   NAME INDEX:SIZE=VALUE ...
// (NAME in double quotes when it holds blanks; "#" lines and empty lines
// skipped) gives one instance per line, the first line's counters defining
// the object; SIZE is written as given, from 1 to 8 bytes. A file whose first
// line is "#!raw" holds instead the object's bytes in hexadecimal, served as
// they stand, for answers that are malformed on purpose.
#include "zebperf.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zebperf {

namespace {

std::wstring widen(const std::string &s) {
  int n = MultiByteToWideChar(CP_ACP, 0, s.c_str(), (int)s.size(), 0, 0);
  std::wstring w(n, L'\0');
  MultiByteToWideChar(CP_ACP, 0, s.c_str(), (int)s.size(), &w[0], n);
  return w;
}

bool read_raw(const std::string &text, block &out) {
  int hi = -1;
  for (char c : text) {
    int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (v < 0) continue;
    if (hi < 0) {
      hi = v;
    } else {
      out.bytes.push_back((BYTE)(hi << 4 | v));
      hi = -1;
    }
  }
  out.raw = true;
  return true;
}

bool read_line(const std::string &line, instance &in) {
  const char *p = line.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  std::string name;
  if (*p == '"') {
    const char *q = strchr(p + 1, '"');
    if (!q) return false;
    name.assign(p + 1, q);
    p = q + 1;
  } else {
    const char *q = p;
    while (*q && *q != ' ' && *q != '\t') ++q;
    name.assign(p, q);
    p = q;
  }
  in.name = widen(name);
  for (;;) {
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) return true;
    char *e;
    counter c;
    c.index = strtoul(p, &e, 10);
    if (*e != ':') return false;
    c.size = strtoul(e + 1, &e, 10);
    if (*e != '=' || c.size < 1 || c.size > 8) return false;
    c.value = strtoull(e + 1, &e, 0);
    if (*e && *e != ' ' && *e != '\t') return false;
    p = e;
    in.counters.push_back(c);
  }
}

}  // namespace

bool read_fixture(const std::wstring &path, instances &list, block &out) {
  FILE *f = _wfopen(path.c_str(), L"rb");
  if (!f) return false;
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  fclose(f);
  if (text.compare(0, 5, "#!raw") == 0) return read_raw(text.substr(5), out);
  size_t at = 0;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    std::string line = text.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
    at = nl == std::string::npos ? text.size() : nl + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    instance in;
    if (!read_line(line, in)) return false;
    list.push_back(in);
  }
  return true;
}

}  // namespace zebperf
