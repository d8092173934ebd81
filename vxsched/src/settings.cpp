// The settings file's snapshot and its writes.
#include "settings.h"

#include <windows.h>

#include <cstring>

namespace vxsched {

namespace {

// Compared by hand, so the answer does not depend on the C locale, and a byte above 127 counts as
// text.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// The bounds close in from both ends and cannot pass each other: for three blanks a stops at 3, b
// stays at 3, and the result is empty.
std::string Trim(const std::string &s) {
  size_t a = 0, b = s.size();
  while (a < b && IsBlank(s[a])) ++a;
  while (b > a && IsBlank(s[b - 1])) --b;
  return s.substr(a, b - a);
}

// The file's bytes as the program's code page: UTF-16 and UTF-8 files (with
// their byte-order marks) are converted as the profile calls convert them.
std::string Decode(std::string bytes) {
  // The first call only measures and the second fills a buffer of that size. The length is passed
  // explicitly, so no terminating null is counted in; empty input measures 0 and gives an empty
  // string.
  auto convert = [](const wchar_t *w, int n) {
    int len = WideCharToMultiByte(CP_ACP, 0, w, n, nullptr, 0, nullptr, nullptr);
    std::string out(len > 0 ? static_cast<size_t>(len) : 0, '\0');
    if (len > 0) WideCharToMultiByte(CP_ACP, 0, w, n, &out[0], len, nullptr, nullptr);
    return out;
  };
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    // The two mark bytes are skipped and an odd byte at the end is dropped: 7 bytes give (7 - 2) /
    // 2 = 2 characters.
    std::wstring w((bytes.size() - 2) / 2, L'\0');
    memcpy(&w[0], bytes.data() + 2, w.size() * 2);
    return convert(w.data(), static_cast<int>(w.size()));
  }
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data() + 3, static_cast<int>(bytes.size() - 3), nullptr, 0);
    std::wstring w(n > 0 ? static_cast<size_t>(n) : 0, L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, bytes.data() + 3, static_cast<int>(bytes.size() - 3), &w[0], n);
    return convert(w.data(), static_cast<int>(w.size()));
  }
  // Without a mark the bytes are taken to be in the program's code page already.
  return bytes;
}

// A file that is missing, cannot be opened or fails to read gives the empty string, the same as an
// empty file.
std::string ReadWhole(const std::string &path) {
  std::string data;
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return data;
  LARGE_INTEGER size;
  // A settings file of more than 64 MB is no settings file: it is read as
  // far as that.
  if (GetFileSizeEx(h, &size) && size.QuadPart > 0) {
    const LONGLONG want = size.QuadPart < (64 << 20) ? size.QuadPart : (64 << 20);
    data.resize(static_cast<size_t>(want));
    DWORD got = 0;
    if (!ReadFile(h, &data[0], static_cast<DWORD>(want), &got, nullptr)) got = 0;
    // Fewer bytes than the size promised may have arrived; the cut removes the zero bytes that
    // resize put in.
    data.resize(got);
  }
  CloseHandle(h);
  return data;
}

}  // namespace

// The snapshot is filled here, so lookups work at once; a missing file just leaves it without
// sections.
IniFile::IniFile(std::string path) : path_(std::move(path)) { Load(); }

// Gives the form used for the keys of index_. Filling the index and searching it must both go
// through here, or a section would be missed because of its case. Null becomes the empty name.
std::string IniFile::Lower(const char *s) {
  std::string l = s ? s : "";
  if (!l.empty()) CharLowerBuffA(&l[0], static_cast<DWORD>(l.size()));
  return l;
}

// Gives a value the form Load would read back, so that Write can compare it with the snapshot: "
// a\r\nb " becomes "a  b".
std::string IniFile::Clean(const char *value) {
  // A line end in a value would end its line in the file and start another.
  std::string v = value ? value : "";
  for (char &c : v)
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  return Trim(v);
}

// Size and last write time stand for the file's content. For a missing file the stamp keeps its
// defaults, so creating or deleting the file changes it too.
IniFile::Stamp IniFile::CurrentStamp() const {
  Stamp s;
  WIN32_FILE_ATTRIBUTE_DATA a;
  if (GetFileAttributesExA(path_.c_str(), GetFileExInfoStandard, &a)) {
    s.exists = true;
    s.size = (static_cast<unsigned long long>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
    s.time = (static_cast<unsigned long long>(a.ftLastWriteTime.dwHighDateTime) << 32) |
             a.ftLastWriteTime.dwLowDateTime;
  }
  return s;
}

void IniFile::Load() {
  sections_.clear();
  index_.clear();
  // Taken before the reading: if the file changes in between, the stored stamp is the older one
  // and the next Refresh loads again.
  stamp_ = CurrentStamp();
  const std::string text = Decode(ReadWhole(path_));
  Section *current = nullptr;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    std::string line = Trim(text.substr(pos, nl - pos));
    pos = nl + 1;
    if (line.empty()) continue;
    if (line[0] == '[') {
      size_t close = line.rfind(']');
      if (close != std::string::npos) {
        sections_.push_back(Section{line.substr(1, close - 1), {}});
        std::string key = Lower(sections_.back().name.c_str());
        // emplace leaves an existing entry alone, so of two sections with the same name the first
        // one answers lookups. The second stays in sections_ and still appears in SectionNames.
        index_.emplace(key, sections_.size() - 1);
        // A later push_back may move the sections, but current is set anew right after each one,
        // so it does not dangle.
        current = &sections_.back();
        continue;
      }
      // A header without its "]" is a key line, as the profile calls read it.
    }
    if (!current) continue;  // lines before the first section belong to none
    // The first "=" divides the line, so "Run=a=b" is key "Run" with value "a=b". A line without
    // one is kept with hasValue false, which lets WriteSection put it back unchanged.
    size_t eq = line.find('=');
    if (eq == std::string::npos)
      current->keys.push_back(Key{line, std::string(), false});
    else
      current->keys.push_back(Key{Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)), true});
  }
}

void IniFile::Refresh() {
  if (!(CurrentStamp() == stamp_)) Load();
}

IniFile::Section *IniFile::FindSection(const char *name) {
  auto it = index_.find(Lower(name));
  return it == index_.end() ? nullptr : &sections_[it->second];
}

const IniFile::Section *IniFile::FindSection(const char *name) const {
  auto it = index_.find(Lower(name));
  return it == index_.end() ? nullptr : &sections_[it->second];
}

// Names are compared without regard to case and the first match wins. The pointer leads into the
// snapshot and is good only until the next Load or change to the section.
const IniFile::Key *IniFile::FindKey(const char *section, const char *key) const {
  const Section *s = FindSection(section);
  if (!s || !key) return nullptr;
  for (const Key &k : s->keys)
    if (lstrcmpiA(k.name.c_str(), key) == 0) return &k;
  return nullptr;
}

bool IniFile::HasKey(const char *section, const char *key) const {
  const Key *k = FindKey(section, key);
  return k && k->hasValue;
}

std::string IniFile::GetString(const char *section, const char *key, const char *def, int size) const {
  const Key *k = FindKey(section, key);
  std::string v = k && k->hasValue ? k->value : std::string(def ? def : "");
  // Only a value from the file loses its quotes, never def, and only when both ends carry the same
  // mark. This comes before the cut, so the quotes do not use up room in size.
  if (k && k->hasValue && v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
    v = v.substr(1, v.size() - 2);
  if (size > 0 && v.size() > static_cast<size_t>(size - 1)) v.resize(static_cast<size_t>(size - 1));
  return v;
}

// "12abc" gives 12, since "a" is 10 and not below base 10; "0x1F" gives 1 * 16 + 15 = 31. Text
// that does not start with a number gives 0, not def, which is for the empty value alone.
int IniFile::ParseInt(const std::string &value, int def) {
  if (value.empty()) return def;
  const char *p = value.c_str();
  while (*p && static_cast<unsigned char>(*p) <= ' ') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  unsigned base = 10;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'o' || p[1] == 'b')) {
    base = p[1] == 'x' ? 16 : p[1] == 'o' ? 8 : 2;
    p += 2;
  }
  unsigned long v = 0;
  for (;; ++p) {
    unsigned d;
    if (*p >= '0' && *p <= '9') d = static_cast<unsigned>(*p - '0');
    else if (*p >= 'a' && *p <= 'f') d = static_cast<unsigned>(*p - 'a' + 10);
    else if (*p >= 'A' && *p <= 'F') d = static_cast<unsigned>(*p - 'A' + 10);
    else break;
    if (d >= base) break;
    v = v * base + d;  // wraps, as the system's conversion does
  }
  return static_cast<int>(negative ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v));
}

// The empty default makes a missing key look like an empty value, and ParseInt answers both with
// def.
int IniFile::GetInt(const char *section, const char *key, int def) const {
  // The profile call reads the value into 30 characters.
  return ParseInt(GetString(section, key, "", 30), def);
}

std::vector<std::string> IniFile::SectionNames() const {
  std::vector<std::string> names;
  names.reserve(sections_.size());
  for (const Section &s : sections_) names.push_back(s.name);
  return names;
}

// Values come as they stand in the file, with their quotes and uncut, unlike those of GetString.
std::vector<std::pair<std::string, std::string>> IniFile::SectionKeys(const char *section) const {
  std::vector<std::pair<std::string, std::string>> keys;
  if (const Section *s = FindSection(section))
    for (const Key &k : s->keys)
      if (k.hasValue) keys.emplace_back(k.name, k.value);
  return keys;
}

// Repeats in the snapshot what a successful write did to the file, so that it need not be read
// again. A new key goes to the end of its section, a new section to the end of the list.
void IniFile::Remember(const char *section, const char *key, const char *value) {
  Section *s = FindSection(section);
  if (!s) {
    if (!value) return;
    sections_.push_back(Section{section, {}});
    index_.emplace(Lower(section), sections_.size() - 1);
    s = &sections_.back();
  }
  for (size_t i = 0; i < s->keys.size(); ++i)
    if (lstrcmpiA(s->keys[i].name.c_str(), key) == 0) {
      if (value) {
        s->keys[i].value = value;
        s->keys[i].hasValue = true;
      } else {
        s->keys.erase(s->keys.begin() + static_cast<long>(i));
      }
      return;
    }
  if (value) s->keys.push_back(Key{key, value, true});
}

// failed_ is set before the callback runs, so a write that fails inside the callback does not call
// it again.
void IniFile::Failed() {
  if (failed_) return;
  failed_ = true;
  if (onFailure_) onFailure_();
}

bool IniFile::Write(const char *section, const char *key, const char *value) {
  if (!section || !key) return false;
  const std::string v = Clean(value);
  const Key *k = FindKey(section, key);
  // Deleting a key that is not there and writing a value already held both count as success
  // without touching the file.
  if (!value ? !k : (k && k->hasValue && k->value == v)) return true;
  ++calls_;
  if (!WritePrivateProfileStringA(section, key, value ? v.c_str() : nullptr, path_.c_str())) {
    Failed();
    return false;
  }
  Remember(section, key, value ? v.c_str() : nullptr);
  // Without the new stamp the next Refresh would take this write for a change from outside and
  // load the whole file again.
  stamp_ = CurrentStamp();
  return true;
}

bool IniFile::WriteInt(const char *section, const char *key, int value) {
  char b[16];
  snprintf(b, sizeof b, "%d", value);
  return Write(section, key, b);
}

// First counts the keys that differ from the snapshot. None means no write; a single one goes
// through Write, and last tells which it is.
bool IniFile::WriteSection(const char *section, const std::vector<std::pair<const char *, std::string>> &keys) {
  std::vector<std::string> values;
  int changed = 0, last = -1;
  for (size_t i = 0; i < keys.size(); ++i) {
    values.push_back(Clean(keys[i].second.c_str()));
    const Key *k = FindKey(section, keys[i].first);
    if (!(k && k->hasValue && k->value == values.back())) {
      ++changed;
      last = static_cast<int>(i);
    }
  }
  if (changed == 0) return true;
  if (changed == 1) return Write(section, keys[last].first, values[last].c_str());

  // The whole section in one write: the given keys in their order, then the
  // section's other keys as they are.
  std::vector<Key> lines;
  for (size_t i = 0; i < keys.size(); ++i) lines.push_back(Key{keys[i].first, values[i], true});
  if (const Section *s = FindSection(section))
    for (const Key &k : s->keys) {
      bool ours = false;
      for (const Key &l : lines) ours = ours || lstrcmpiA(l.name.c_str(), k.name.c_str()) == 0;
      if (!ours) lines.push_back(k);
    }
  // The call expects each line to end in a null and one more null after the last: "a=1", null,
  // "b=2", null, null.
  std::string block;
  for (const Key &l : lines) {
    block += l.name;
    if (l.hasValue) block += "=" + l.value;
    block += '\0';
  }
  block += '\0';
  ++calls_;
  if (!WritePrivateProfileSectionA(section, block.data(), path_.c_str())) {
    Failed();
    return false;
  }
  Section *s = FindSection(section);
  if (!s) {
    sections_.push_back(Section{section, {}});
    index_.emplace(Lower(section), sections_.size() - 1);
    s = &sections_.back();
  }
  // The snapshot takes over the same lines that went into the file, in the same order.
  s->keys = lines;
  stamp_ = CurrentStamp();
  return true;
}

void IniFile::Flush() {
  ++calls_;
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, path_.c_str());
  stamp_ = CurrentStamp();
}

// "C:\Tools\x.exe" gives "C:\Tools\vxsched.ini" and "C:\Tools\vxsched.hlp". A name without a
// separator gives the bare file names. Both buffers must hold size characters; a null one is
// skipped.
void MakePaths(const char *moduleName, char *settings, char *help, int size) {
  std::string dir = moduleName ? moduleName : "";
  if (dir.size() > 259) dir.resize(259);
  size_t cut = dir.rfind('/');
  if (cut == std::string::npos) cut = dir.rfind('\\');
  dir = cut == std::string::npos ? std::string() : dir.substr(0, cut);
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '\\';
  auto put = [&](char *out, const char *name) {
    if (!out || size <= 0) return;
    std::string p = dir + name;
    // Leaves room for the terminating null, which the copy below takes along.
    if (p.size() > static_cast<size_t>(size - 1)) p.resize(static_cast<size_t>(size - 1));
    memcpy(out, p.c_str(), p.size() + 1);
  };
  put(settings, "vxsched.ini");
  put(help, "vxsched.hlp");
}

}  // namespace vxsched
