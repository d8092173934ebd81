// For tests that print into an enhanced metafile: the texts drawn, in
// order, and the number of each kind of record.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace emftest {

// Read plays a metafile through Collect, which counts every record by its type and pulls the
// string out of the ANSI and wide text records. Both gather in one Records, handed along as the
// enumeration's data pointer.
struct Records {
  std::vector<std::string> texts;
  std::map<DWORD, int> counts;
};

inline int CALLBACK Collect(HDC, HANDLETABLE *, const ENHMETARECORD *rec, int, LPARAM data) {
  auto *out = reinterpret_cast<Records *>(data);
  ++out->counts[rec->iType];
  if (rec->iType == EMR_EXTTEXTOUTW || rec->iType == EMR_EXTTEXTOUTA) {
    auto *t = reinterpret_cast<const EMREXTTEXTOUTW *>(rec);
    const BYTE *base = reinterpret_cast<const BYTE *>(rec);
    DWORD n = t->emrtext.nChars, off = t->emrtext.offString;
    if (off >= rec->nSize) return 1;
    std::string s;
    if (rec->iType == EMR_EXTTEXTOUTW) {
      // The record's size bounds the loop as well as nChars: with nSize 100 and offString 76, at
      // most 12 wide characters are read, whatever nChars says.
      DWORD room = (rec->nSize - off) / 2;
      const WCHAR *w = reinterpret_cast<const WCHAR *>(base + off);
      for (DWORD i = 0; i < n && i < room; ++i) s += w[i] < 256 ? static_cast<char>(w[i]) : '?';
    } else {
      s.assign(reinterpret_cast<const char *>(base + off),
               n < rec->nSize - off ? n : rec->nSize - off);
    }
    out->texts.push_back(s);
  }
  return 1;
}

inline Records Read(HENHMETAFILE emf) {
  Records r;
  EnumEnhMetaFile(nullptr, emf, Collect, &r, nullptr);
  return r;
}

}  // namespace emftest
