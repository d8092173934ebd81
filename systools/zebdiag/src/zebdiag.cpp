// zebdiag: checks the environment variables the suite depends on (ROOTDIR,
// TMPDIR, the Windows command interpreter's variable and SHELL), advises on
// each problem and, with -d, writes a configuration printout that ends with
// zebinfo's output.
//   zebdiag [-q] [-d]
// Status: 1 when any check failed, 2 for an unknown option, else 0.
#include <ctype.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <zeb/win32.h>
#include <zeb/path.h>
#include <systools/output.h>

namespace {

// Named in the usage text and handed to output_done at the end of main.
const char me[] = "zebdiag";
const char zebnt[] = "zebnt";
// Silences advise alone: the checks still run and still set the status, and neither warning nor
// the printout looks at it.
bool quiet;

// The interpreter's variable and name: COMSPEC and command.com on Windows 95,
// ComSpec and cmd.exe on NT.
const char *interp_var = "ComSpec";
const char *interp_name = "cmd.exe";

// An advice text to standard output: texts that end in a newline as they
// stand, others as one "zebdiag: " line.
void advise(const char *fmt, ...) {
  if (quiet) return;
  // The format decides, not the expanded text. "You should set ROOTDIR to %s\n" goes out bare,
  // while a format that ends in "%.*s" gets the prefix and a newline of its own.
  size_t n = strlen(fmt);
  bool whole = n && fmt[n - 1] == '\n';
  if (!whole) fputs("zebdiag: ", stdout);
  va_list ap;
  va_start(ap, fmt);
  vprintf(fmt, ap);
  va_end(ap);
  if (!whole) putchar('\n');
}

// Adds no newline, so the text has to bring one.
void warning(const char *text) {
  fputs("Warning: ", stderr);
  fputs(text, stderr);
}

// Position of word in s, ignoring case, or -1.
long find_nocase(const char *s, const char *word) {
  // Example: "zebnt" in "C:/ZEB/ZEBNT" gives 7, the start of the last component.
  size_t w = strlen(word);
  for (const char *p = s; *p; ++p)
    if (strncasecmp(p, word, w) == 0) return p - s;
  return -1;
}

bool openable(const char *path) {
  int fd = open(path, O_RDONLY);
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool isdir(const char *path) {
  DIR *d = opendir(path);
  if (!d) return false;
  closedir(d);
  return true;
}

// A heap copy of s[0..n) with room for extra more characters; NULL when
// memory is short (the caller then gives the generic answer).
char *copy(const char *s, size_t n, size_t extra) {
  char *c = (char *)malloc(n + extra + 1);
  if (!c) return 0;
  // The tail is not written here. A caller that passed extra appends at c + n and must keep to
  // that many characters; the terminating NUL has a byte of its own.
  memcpy(c, s, n);
  c[n] = 0;
  return c;
}

void slashes(char *s) {
  for (; *s; ++s)
    if (*s == '\\') *s = '/';
}

// Where ROOTDIR should point, found through the search path's entries that
// hold the installation directory.
void rootdir_advice() {
  // With PATH unset the loop does not start and the generic answer at the end is given.
  const char *path = getenv("PATH");
  for (const char *e = path; e && *e;) {
    const char *end = strchr(e, ';');
    size_t n = end ? (size_t)(end - e) : strlen(e);
    char *entry = copy(e, n, sizeof "/zebinfo.exe");
    // Moves on before the test below, so that a failed copy skips this entry instead of meeting it
    // again. After the last entry e stands on the final NUL, which ends the loop.
    e = end ? end + 1 : e + n;
    if (!entry) continue;
    long at = find_nocase(entry, zebnt);
    // The character before the match is dropped as the separator, hence at least 1. For
    // "C:/zeb/zebnt" the match is at 7, rootlen becomes 6 and root "C:/zeb". An entry without a
    // colon has no drive and cannot serve as ROOTDIR.
    if (at >= 1 && strchr(entry, ':')) {
      size_t rootlen = (size_t)at - 1;
      char *root = copy(entry, rootlen, sizeof "/etc/profile.zsx");
      strcpy(entry + n, "/zebinfo.exe");
      if (root && openable(entry)) {
        slashes(root);
        // A doubled separator leaves one behind: "C:/zeb//zebnt" first gives "C:/zeb/", which is
        // cut to "C:/zeb" so that the tail does not follow two slashes.
        if (rootlen && root[rootlen - 1] == '/') root[--rootlen] = 0;
        strcpy(root + rootlen, "/etc/profile.zsx");
        bool found = openable(root);
        // Takes the probe's tail off again, since root is printed as the advice.
        root[rootlen] = 0;
        if (found) {
          advise("You should set ROOTDIR to %s\n", root);
          free(root);
          free(entry);
          return;
        }
      }
      free(root);
    }
    free(entry);
  }
  advise("ROOTDIR should point to the root of the %s and ETC directories\n", zebnt);
}

// The tests run from the coarse to the fine and the first that fails returns, so one run reports
// one ROOTDIR problem. Later tests rely on the earlier ones: r is not empty, so r[n - 1] exists.
int check_rootdir() {
  const char *r = getenv("ROOTDIR");
  if (!r || !*r) {
    advise("You do not have a %s environment variable defined", "ROOTDIR");
    rootdir_advice();
    return 1;
  }
  size_t n = strlen(r);
  if (r[n - 1] == '/') {
    advise("Your ROOTDIR environment variable contains a trailing slash.\n"
           "         You should set ROOTDIR to %.*s",
           (int)(n - 1), r);
    return 1;
  }
  char *dir = copy(r, n, 1);
  // A bare "C:" means the current directory of that drive on Windows; with the slash added the
  // root directory is read.
  if (dir && r[n - 1] == ':') strcpy(dir + n, "/");
  DIR *d = dir ? opendir(dir) : 0;
  free(dir);
  if (!d) {
    advise("Your ROOTDIR environment variable points to a non-existant directory");
    rootdir_advice();
    return 1;
  }
  bool etc = false;
  // Compares names without regard to case and does not look at what kind of entry "etc" is.
  while (struct dirent *de = readdir(d))
    if (strcasecmp(de->d_name, "etc") == 0) {
      etc = true;
      break;
    }
  closedir(d);
  if (!etc) {
    advise("Your ROOTDIR environment variable is invalid");
    rootdir_advice();
    return 1;
  }
  if (strchr(r, '\\')) {
    char *fixed = copy(r, n, 0);
    if (fixed) {
      slashes(fixed);
      // "C:\zeb\" becomes "C:/zeb/" and then "C:/zeb"; otherwise the advice would lead straight to
      // the trailing slash complaint.
      if (fixed[n - 1] == '/') fixed[n - 1] = 0;
    }
    advise("Your ROOTDIR environment variable contains backslashes instead of\n"
           "         forward slashes.  You should set ROOTDIR to %s",
           fixed ? fixed : r);
    free(fixed);
    return 1;
  }
  if (!strchr(r, ':')) {
    advise("Your ROOTDIR environment variable dosn't contain a drive specifier");
    return 1;
  }
  return 0;
}

int check_tmpdir() {
  const char *t = getenv("TMPDIR");
  if (!t || !*t) {
    advise("You do not have a %s environment variable defined", "TMPDIR");
    return 1;
  }
  size_t n = strlen(t);
  if (strchr(t, '\\')) {
    char *fixed = copy(t, n, 0);
    if (fixed) slashes(fixed);
    advise("Your TMPDIR environment variable contains backslashes instead of\n"
           "         forward slashes.  You should set TMPDIR to %s",
           fixed ? fixed : t);
    free(fixed);
    return 1;
  }
  // For "C:" the text proposes "C:/", which passes this test on the next run.
  if (t[n - 1] == ':') {
    advise("Your TMPDIR environment variable points to a drive instead of a\n"
           "         directory.  You should set TMPDIR to %s/",
           t);
    return 1;
  }
  if (!isdir(t)) {
    advise("Your TMPDIR environment variable points to a non-existent directory.\n"
           "         You should set TMPDIR to point to a temporary directory.");
    return 1;
  }
  return 0;
}

// The three failing branches fall through to the shared advice and status 1; the last branch is
// the one that returns 0.
int check_interpreter() {
  const char *v = getenv(interp_var);
  if (!v || !*v)
    advise("You do not have a %s environment variable defined", interp_var);
  else if (!openable(v))
    advise("Your %s environment variable is invalid", interp_var);
  else if (find_nocase(v, "zsx.exe") >= 0)
    advise("Your %s environment variable points to a copy of the zsx shell", interp_var);
  else
    return 0;
  advise("%s should point to a copy of %s\n", interp_var, interp_name);
  return 1;
}

// An unset SHELL passes. One that is set, even to nothing, must contain zsx.exe in some case and
// name a file that opens.
int check_shell() {
  const char *s = getenv("SHELL");
  if (!s || (find_nocase(s, "zsx.exe") >= 0 && openable(s))) return 0;
  advise("Your SHELL environment variable is invalid");
  advise("SHELL should point to a copy of the zsx shell\n");
  return 1;
}

void dashes() {
  // 70 dashes, the newline and the NUL make 72.
  char line[72];
  memset(line, '-', 70);
  line[70] = '\n';
  line[71] = 0;
  fputs(line, stdout);
}

// One file of the printout: its contents between dash lines, or a note that
// there is none.
void show_file(const char *path) {
  FILE *f = fopen(path, "r");
  if (!f) {
    printf("\n\n*** No %s file ***\n\n", path);
    return;
  }
  printf("\n\nContents of %s:\n", path);
  dashes();
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) fwrite(buf, 1, n, stdout);
  // What was read before the error has been printed already, and the closing dash line still
  // follows.
  if (ferror(f)) warning("File I/O error\n");
  fclose(f);
  dashes();
}

// A file name made of a variable's value (or, when it is unset, its name)
// and a tail.
char *var_path(const char *value, const char *name, const char *tail) {
  // Falling back to the name makes the note in show_file tell which variable is missing: "No
  // ROOTDIR/etc/profile.zsx file".
  const char *v = value ? value : name;
  size_t n = strlen(v), t = strlen(tail);
  char *p = (char *)malloc(n + t + 1);
  if (p) {
    memcpy(p, v, n);
    memcpy(p + n, tail, t + 1);
  }
  return p;
}

void printout() {
  fputs("ZEB Diagnostics - Configuration Printout\n", stdout);
  fputs("~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~\n", stdout);
  int drive = m_sysdrive();
  char sys[20];
  // Drives count from 1 for a, so 3 gives c; a number outside 1 to 26 falls back to c.
  char letter = drive >= 1 && drive <= 26 ? (char)('a' + drive - 1) : 'c';
  snprintf(sys, sizeof sys, "%c:/config.sys", letter);
  show_file(sys);
  snprintf(sys, sizeof sys, "%c:/autoexec.bat", letter);
  show_file(sys);
  const char *root = getenv("ROOTDIR");
  const char *home = getenv("HOME");
  // With HOME unset its profile is looked for under ROOTDIR; with both unset the path starts with
  // the word HOME.
  if (!home) home = root;
  const char *env = getenv("ENV");
  char *files[] = {var_path(root, "ROOTDIR", "/etc/profile.zsx"), var_path(root, "ROOTDIR", "/etc/profwin.zsx"),
                   var_path(home, "HOME", "/profile.zsx"), var_path(env, "ENV", "")};
  for (char *f : files) {
    if (f) show_file(f);
    free(f);
  }
  fputs("\n\nContents of the current environment:\n", stdout);
  dashes();
  for (char **e = environ; e && *e; ++e) printf("%s\n", *e);
  dashes();
  fputs("\n\nZEB Product Information:\n", stdout);
  dashes();
  // The child writes to the same output directly, so the text buffered here has to go out first or
  // it would appear after zebinfo's.
  fflush(stdout);
  system("zebinfo.exe");
  dashes();
}

}  // namespace

int main(int argc, char **argv) {
  // The top bit of GetVersion is set on the Windows 95 family and clear on NT.
  if (GetVersion() & 0x80000000UL) {
    interp_var = "COMSPEC";
    interp_name = "command.com";
  }
  for (int i = 1; i < argc; ++i) {
    const char *a = argv[i];
    if (a[0] != '-' || !a[1] || strcmp(a, "--") == 0) break;
    // Letters can be joined and act in order, with the printout made on the spot, before the
    // checks. So "-qd" warns about -q, while "-dq" prints first and sets quiet afterwards.
    for (const char *p = a + 1; *p; ++p) {
      switch (*p) {
      case 'q':
        quiet = true;
        break;
      case 'd':
        if (quiet) warning("-q option ignored when -d option specified\n");
        printout();
        break;
      default:
        fprintf(stderr, "zebdiag: Unknown option: \"-%c\"\n", *p);
        fprintf(stderr, "Usage: %s [-q] [-d]\n", me);
        return 2;
      }
    }
  }
  // Joined with |= rather than ||, so that the later checks run and advise even after one has
  // failed.
  int status = check_rootdir();
  status |= check_tmpdir();
  status |= check_interpreter();
  status |= check_shell();
  if (!output_done(me)) status = 1;
  return status;
}
