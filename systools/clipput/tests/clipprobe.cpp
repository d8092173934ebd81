// clipprobe: the clipboard probe of the tests.
//   clipprobe empty             empties the clipboard
//   clipprobe raw HEX           sets CF_TEXT to exactly these bytes (no NUL added)
//   clipprobe unicode TEXT      sets only CF_UNICODETEXT (from the ANSI text)
//   clipprobe dump              prints "text SIZE HEX" and "unicode SIZE HEX"
//                               for CF_TEXT and CF_UNICODETEXT (or "none"),
//                               each up to its first NUL or the block's end
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static bool set(UINT format, const void *data, size_t n) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n ? n : 1);
  if (!h) return false;
  memcpy(GlobalLock(h), data, n);
  GlobalUnlock(h);
  if (!OpenClipboard(nullptr)) return false;
  EmptyClipboard();
  bool ok = SetClipboardData(format, h) != nullptr;
  CloseClipboard();
  return ok;
}

static void dump(UINT format, const char *label, size_t unit) {
  HANDLE h = GetClipboardData(format);
  const unsigned char *p = h ? (const unsigned char *)GlobalLock(h) : nullptr;
  if (!p) {
    printf("%s none\n", label);
    return;
  }
  size_t size = GlobalSize(h), n = 0;
  while (n + unit <= size && (unit == 1 ? p[n] : (p[n] | p[n + 1])) != 0) n += unit;
  printf("%s %u ", label, (unsigned)n);
  for (size_t i = 0; i < n; ++i) printf("%02x", p[i]);
  printf("\n");
  GlobalUnlock(h);
}

int main(int argc, char **argv) {
  if (argc < 2) return 2;
  std::string cmd = argv[1];
  if (cmd == "empty") {
    if (!OpenClipboard(nullptr)) return 1;
    EmptyClipboard();
    CloseClipboard();
    return 0;
  }
  if (cmd == "raw" && argc == 3) {
    std::string hex = argv[2], bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += (char)strtoul(hex.substr(i, 2).c_str(), nullptr, 16);
    return set(CF_TEXT, bytes.data(), bytes.size()) ? 0 : 1;
  }
  if (cmd == "unicode" && argc == 3) {
    int n = MultiByteToWideChar(CP_ACP, 0, argv[2], -1, nullptr, 0);
    std::wstring w(n, L'\0');
    MultiByteToWideChar(CP_ACP, 0, argv[2], -1, &w[0], n);
    return set(CF_UNICODETEXT, w.data(), n * sizeof(wchar_t)) ? 0 : 1;
  }
  if (cmd == "dump") {
    if (!OpenClipboard(nullptr)) return 1;
    dump(CF_TEXT, "text", 1);
    dump(CF_UNICODETEXT, "unicode", 2);
    CloseClipboard();
    return 0;
  }
  return 2;
}
