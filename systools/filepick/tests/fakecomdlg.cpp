// A stand-in comdlg32.dll for the tests of filepick's options and of the
// result forms Wine's dialogs do not give (several names without the
// Explorer flag). It records the dialog record it is handed to the file that
// FAKEDLG_OUT names and answers as FAKEDLG says:
//   cancel                      the dialog was cancelled
//   name:TEXT                   TEXT as the one name chosen
//   blank:DIR|NAME|NAME...      several names, DIR and the names separated by
//                               blanks (the old dialogs' form)
//   nul:DIR|NAME|NAME...        several names separated by NULs (Explorer's)
#include <windows.h>
#include <commdlg.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

static std::string env(const char *name) {
  char buf[4096];
  DWORD n = GetEnvironmentVariableA(name, buf, sizeof buf);
  return n && n < sizeof buf ? std::string(buf, n) : std::string();
}

// The filter pairs as "name=pattern;..." up to the double NUL.
static std::string filters(const char *f) {
  std::string out;
  while (f && *f) {
    out += f;
    f += strlen(f) + 1;
    out += *f ? "=" : "=(missing)";
    out += f;
    if (*f) f += strlen(f) + 1;
    out += ";";
  }
  return out;
}

static BOOL dialog(OPENFILENAMEA *o, const char *kind) {
  std::string out = env("FAKEDLG_OUT");
  if (FILE *f = out.empty() ? nullptr : fopen(out.c_str(), "w")) {
    fprintf(f, "dialog %s\nsize %lu\nflags 0x%lx\nfilters %s\nindex %lu\nfile %s\nmax %lu\n", kind, o->lStructSize,
            o->Flags, filters(o->lpstrFilter).c_str(), o->nFilterIndex, o->lpstrFile, o->nMaxFile);
    fprintf(f, "dir %s\ntitle %s\next %s\n", o->lpstrInitialDir ? o->lpstrInitialDir : "(none)",
            o->lpstrTitle ? o->lpstrTitle : "(none)", o->lpstrDefExt ? o->lpstrDefExt : "(none)");
    fprintf(f, "template %lu instance %s owner %s\n", (unsigned long)(ULONG_PTR)o->lpTemplateName,
            !o->hInstance ? "none" : o->hInstance == GetModuleHandleA(nullptr) ? "program" : "other",
            o->hwndOwner ? "some" : "none");
    fclose(f);
  }
  std::string say = env("FAKEDLG");
  if (say.empty() || say == "cancel") return FALSE;
  std::string kindword = say.substr(0, say.find(':'));
  std::string rest = say.substr(say.find(':') + 1);
  std::vector<std::string> parts;
  for (size_t at = 0;;) {
    size_t bar = rest.find('|', at);
    parts.push_back(rest.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
    if (bar == std::string::npos) break;
    at = bar + 1;
  }
  std::string result;
  WORD offset = 0;
  if (kindword == "name") {
    result = rest;
    size_t slash = rest.rfind('\\');
    offset = (WORD)(slash == std::string::npos ? 0 : slash + 1);
  } else {
    char sep = kindword == "nul" ? '\0' : ' ';
    result = parts[0];
    offset = (WORD)(parts[0].size() + 1);
    for (size_t i = 1; i < parts.size(); ++i) {
      result += sep;
      result += parts[i];
    }
    if (sep == '\0') result += '\0';
  }
  if (result.size() + 1 > o->nMaxFile) return FALSE;
  memcpy(o->lpstrFile, result.data(), result.size());
  o->lpstrFile[result.size()] = 0;
  o->nFileOffset = offset;
  return TRUE;
}

extern "C" __declspec(dllexport) BOOL WINAPI GetOpenFileNameA(OPENFILENAMEA *o) { return dialog(o, "open"); }
extern "C" __declspec(dllexport) BOOL WINAPI GetSaveFileNameA(OPENFILENAMEA *o) { return dialog(o, "save"); }
