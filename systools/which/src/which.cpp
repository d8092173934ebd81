// which: prints the path of the program a command name would run.
//   which [-a] command ...
// Each name is tried as given, and a name without "/" then in each entry of
// the search path; a file name without an extension is tried with .com,
// .exe, .bat and .cmd. -a prints every match instead of the first.
// Status: 0 when every command was found, else 1.
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zeb/flagsep.h>
#include <zeb/msg.h>
#include "dircache.h"

namespace {

constexpr size_t path_max = 260;
const char *const exts[] = {".com", ".exe", ".bat", ".cmd"};

bool all;
char *buf;            // the candidate being built, path_max bytes
char **entries;       // the search path's entries
int nentries;
dircache *caches;     // one per entry and the last for the current
                      // directory, filled on first use

[[noreturn]] void nomem() {
  m_warn("%s", m_strmsg("214##cannot allocate buffer"));
  exit(1);
}

[[noreturn]] void usage() {
  fputs(m_strmsg("2014##Usage: which [-a] command ...\n"), stderr);
  exit(1);
}

// The file name has no extension: no ".", or a separator after the last.
bool no_extension(const char *s) {
  const char *dot = strrchr(s, '.');
  return !dot || strpbrk(dot, "/\\");
}

bool executable(const char *path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111);
}

// The search path split at ";" into entries.
void split_path() {
  const char *p = getenv("PATH");
  if (!p) p = getenv("Path");
  char *copy;
  if (p) {
    copy = strdup(p);
  } else {
    unsigned n = confstr(0, 0, 0);
    copy = (char *)malloc(n ? n : 1);
    if (copy) confstr(0, copy, n ? n : 1);
  }
  if (!copy) nomem();
  int count = 1;
  for (char *s = copy; *s; ++s)
    if (*s == ';') ++count;
  entries = (char **)malloc(count * sizeof *entries);
  caches = (dircache *)calloc(count + 1, sizeof *caches);
  if (!entries || !caches) nomem();
  for (char *s = copy;;) {
    entries[nentries++] = s;
    char *semi = strchr(s, ';');
    if (!semi) break;
    *semi = 0;
    s = semi + 1;
  }
}

// The candidates of the name as given; an entry's candidate spelt the same
// was tried already.
char given[4][path_max];

// Tries the candidates made of the prefix already in buf (plen bytes) and
// name, skipping those of the name as given when skip is set; entry is the
// search-path entry (-1 for the name as given). Returns the matches printed,
// stopping at the first without -a. A candidate that would not fit in
// path_max is not tried.
int try_at(size_t plen, const char *name, bool skip, int entry) {
  size_t nlen = strlen(name);
  if (plen + nlen > path_max - 1) return 0;
  memcpy(buf + plen, name, nlen + 1);
  bool bare = no_extension(buf);
  if (bare && plen + nlen + 4 > path_max - 1) return 0;
  int found = 0;
  for (int i = 0; i < (bare ? 4 : 1); ++i) {
    if (bare) memcpy(buf + plen + nlen, exts[i], 5);
    if (!skip) {
      strcpy(given[i], buf);
    } else if (strcmp(buf, given[i]) == 0) {
      continue;
    }
    // Every regular file carries execute bits here, so a file the listing
    // holds is a match without a look-up of its own.
    int kind = entry >= 0 ? dircache_lookup(&caches[entry], buf, plen, buf + plen) : -1;
    if (kind == 1 || (kind < 0 && executable(buf))) {
      printf("%s\n", buf);
      ++found;
      if (!all) break;
    }
  }
  return found;
}

int search(const char *name) {
  for (auto &g : given) g[0] = 0;
  bool cacheable = dircache_name_ok(name);
  // A plain name as given lies in the current directory.
  int found = try_at(0, name, false, cacheable ? nentries : -1);
  if (strchr(name, '/')) return found ? 0 : 1;
  for (int e = 0; e < nentries && (all || !found); ++e) {
    const char *dir = entries[e];
    size_t dlen = strlen(dir);
    if (dlen > path_max - 1) continue;
    memcpy(buf, dir, dlen);
    if (dlen && dir[dlen - 1] != '/' && dir[dlen - 1] != '\\') buf[dlen++] = '/';
    buf[dlen] = 0;
    found += try_at(dlen, name, true, cacheable ? e : -1);
  }
  return found ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
  setlocale(LC_ALL, "");
  int c;
  while ((c = flagsep(argc, argv, "a")) != -1) {
    if (c == 'a')
      all = true;
    else
      usage();
  }
  if (optind >= argc) usage();
  buf = (char *)malloc(path_max);
  if (!buf) nomem();
  split_path();
  // Under Wine listing a directory once costs less than the four failed
  // look-ups of one command there, so names are answered from listings
  // wherever a listing can answer them.
  int status = 0;
  for (int i = optind; i < argc; ++i) status |= search(argv[i]);
  return status;
}
