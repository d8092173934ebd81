// filepick: asks the user for a file or directory name with the common Open
// or Save dialog and prints the chosen name or names with "/" separators.
//   filepick [-acDmnops] [-d dir] [-e ext] [-f name/filter_pairs] [-i file]
//            [-I #] [-t title]
// Status: 0 chosen, 1 cancelled or failed, 2 a usage error.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <systools/win32x.h>
#include <zeb/flagsep.h>
#include <zeb/msg.h>
#include <systools/output.h>

namespace {

constexpr DWORD file_size = 16384;
constexpr DWORD short_names = 0x20000;   // the flag -n gives
constexpr int directory_template = 100;

[[noreturn]] void usage() {
  fprintf(stderr, "Usage: %s [-acDmnops] [-d dir] [-e ext] [-f name/filter_pairs] [-i file] [-I #] [-t title]\n",
          m_progname);
  exit(2);
}

void slashes(char *s) {
  for (; *s; ++s)
    if (*s == '\\') *s = '/';
}

}  // namespace

int main(int argc, char **argv) {
  m_progname = m_cmdname(argv[0]);
  static char file[file_size];
  static const char all_files[] = "All Files\0*.*\0";
  OPENFILENAMEA ofn;
  memset(&ofn, 0, sizeof ofn);
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFilter = all_files;
  ofn.lpstrFile = file;
  ofn.nMaxFile = file_size;
  DWORD flags = 0;
  bool save = false, directory = false;
  int c;
  while ((c = flagsep(argc, argv, ":acd:De:f:i:I:mnoprRsSt:")) != -1) {
    switch (c) {
      case 'a': flags |= OFN_FILEMUSTEXIST; break;
      case 'c': flags |= OFN_CREATEPROMPT; break;
      case 'S': flags |= OFN_SHAREAWARE; break;
      case 'm': flags |= OFN_ALLOWMULTISELECT; break;
      case 'n': flags |= short_names; break;
      case 'o': flags |= OFN_OVERWRITEPROMPT; break;
      case 'p': flags |= OFN_PATHMUSTEXIST; break;
      case 's': save = true; break;
      case 'd': ofn.lpstrInitialDir = optarg; break;
      case 'e': ofn.lpstrDefExt = optarg; break;
      case 'i':
        strncpy(file, optarg, file_size - 1);
        file[file_size - 1] = 0;
        break;
      case 'I': ofn.nFilterIndex = (DWORD)atoi(optarg); break;
      case 't': ofn.lpstrTitle = optarg; break;
      case 'D': directory = true; break;
      case 'R': case 'r': break;
      case 'f': {
        // name/pattern/name/pattern...: the slashes become NULs, a second NUL
        // ends the list; names and patterns must pair up.
        size_t n = strlen(optarg), slashes_seen = 0;
        char *list = (char *)malloc(n + 2);
        if (!list) {
          m_error(m_msgtext(3581, "!memory allocation failure", "E"));
          exit(1);
        }
        memcpy(list, optarg, n + 1);
        for (char *p = list; *p; ++p)
          if (*p == '/') {
            *p = 0;
            ++slashes_seen;
          }
        list[n + 1] = 0;
        if (slashes_seen % 2 == 0) usage();
        ofn.lpstrFilter = list;
        break;
      }
      case ':': break;   // an option without its value is ignored
      default: usage();
    }
  }
  if (optind < argc) usage();
  if (directory) {
    strcpy(file, "foo");
    ofn.hInstance = GetModuleHandleA(0);
    ofn.lpTemplateName = (LPCSTR)(ULONG_PTR)directory_template;
    flags = OFN_ENABLETEMPLATE | (flags & short_names);
  }
  ofn.Flags = flags | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (!(save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn))) return 1;
  if (directory) {
    // The name the dialog made of the directory and "foo": the directory,
    // with the backslash of a drive root kept.
    char *last = strrchr(file, '\\');
    if (last) last[last > file && last[-1] == ':' ? 1 : 0] = 0;
  }
  // Several names came back as the directory and the names after it,
  // separated by blanks (or NULs); one name stands whole, blanks and all.
  bool several = (flags & OFN_ALLOWMULTISELECT) && ofn.nFileOffset > 0 && ofn.nFileOffset < file_size &&
                 (file[ofn.nFileOffset - 1] == ' ' || file[ofn.nFileOffset - 1] == 0);
  if (!several) {
    slashes(file);
    printf("%s\n", file);
    return output_done() ? 0 : 1;
  }
  bool nuls = file[ofn.nFileOffset - 1] == 0;
  char *dir = file;
  char *p = file + ofn.nFileOffset;
  p[-1] = 0;
  slashes(dir);
  int names = 0;
  char *limit = file + file_size - 1;
  while (p < limit && *p) {
    char *end = p;
    while (end < limit && *end && (nuls || *end != ' ')) ++end;
    bool more = !nuls && *end == ' ';
    *end = 0;
    printf("%s/%s\n", dir, p);
    ++names;
    p = end + 1;
    if (!nuls && !more) break;
    while (!nuls && p < limit && *p == ' ') ++p;
  }
  if (!names) printf("%s\n", dir);
  return output_done() ? 0 : 1;
}
