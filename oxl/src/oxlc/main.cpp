// oxlc: binds a pattern-action program into an executable, a copy of the
// run-time prototype followed by the parsed program.
//
// The output is written under a temporary name in its own directory and
// renamed into place only when complete, so a failure leaves nothing behind
// and an existing file of that name untouched.
#include "oxlc.h"
#include <errno.h>
#include <fcntl.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zeb/fd.h>
#include <zeb/msg.h>
#include <zeb/path.h>
#include <zeb/win32.h>

static char *temp_name;
static FILE *temp_fp;

static void remove_temp() {
  if (temp_fp) fclose(temp_fp);
  temp_fp = nullptr;
  if (temp_name) unlink(temp_name);
  temp_name = nullptr;
}

// A new file beside path, opened for writing.
static FILE *create_temp(const char *path) {
  size_t n = strlen(path), dir = n;
  while (dir > 0 && path[dir - 1] != '/' && path[dir - 1] != '\\' && path[dir - 1] != ':') --dir;
  char *name = (char *)xalloc(dir + 32);
  memcpy(name, path, dir);
  for (unsigned i = 0; i < 1000; ++i) {
    sprintf(name + dir, "oxlc%lx-%u.tmp", (unsigned long)getpid(), i);
    int fd = open(name, O_RDWR | O_CREAT | O_EXCL, 0666);
    if (fd < 0) {
      if (errno == EEXIST || errno == ERROR_FILE_EXISTS) continue;
      break;
    }
    FILE *fp = fdopen(fd, "w+b");
    if (!fp) {
      close(fd);
      unlink(name);
      break;
    }
    temp_name = name;
    return fp;
  }
  free(name);
  return nullptr;
}

// Whether the file open on fp is the file named path.
static bool same_file(FILE *fp, const char *path) {
  HANDLE h = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION a, b;
  bool same = GetFileInformationByHandle(h, &a) &&
              GetFileInformationByHandle((HANDLE)m_fdtab[fileno(fp)], &b) &&
              a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
              a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
  CloseHandle(h);
  return same;
}

// The special variables' values before the options, to find those that
// the options change.
struct Saved {
  Cell *var;
  uint16_t flags;
  char *text;
};

int main(int argc, char **argv) {
  m_progname = argv[0];
  setlocale(LC_ALL, "");
  setlocale(LC_NUMERIC, "C");
  init_symbols(0);
  lex_compile_regex = 0;
  Saved saved[16];
  int nsaved = 0;
  for (Cell *s : special_vars) {
    if (!s || s == v_ARGC || s->kind != NAME) continue;
    saved[nsaved++] = {s, s->flags, xstrdup(cell_string(s))};
  }

  const char *outfile = nullptr, *proto_name = nullptr;
  int optimize = 0, next;
  int have_f = parse_options(argc, argv, &next, 1, &outfile, &optimize, &proto_name);
  if (!have_f) {
    if (next >= argc) return usage_text(1);
    lex_set_program(argv[next++]);
  }
  if (!outfile) return usage_text(1);

  static char default_proto[] = "/etc/oxlrun.nt";
  if (!proto_name) proto_name = m_rootpath(default_proto);
  char *proto_path = xstrdup(proto_name);
  FILE *proto = fopen(proto_path, "rb");
  struct stat st;
  if (proto && fstat(fileno(proto), &st) == 0 && S_ISDIR(st.st_mode)) {
    fclose(proto);
    proto = nullptr;
  }
  if (!proto) fatal("2836##Cannot open prototype '%s'", proto_path);
  if (same_file(proto, outfile)) fatal("6101##output '%s' is the prototype file", outfile);

  parse_or_die();
  engine_locale_after_parse();
  if (optimize) {
    for (int i = 0; i < ndefined_functions; ++i) {
      Cell *def = defined_functions[i]->body;
      if (def) def->right = fold_constants(def->right);
    }
    program_list = fold_constants(program_list);
  }

  // Values the run starts with: option targets, changed special variables.
  Cell **extras = (Cell **)xalloc((size_t)(noption_targets + nsaved + 1) * sizeof(Cell *));
  int nextras = 0;
  for (int i = 0; i < noption_targets; ++i) extras[nextras++] = option_targets[i];
  for (int i = 0; i < nsaved; ++i) {
    Cell *v = saved[i].var;
    if (v->kind == NAME && (v->flags != saved[i].flags || strcmp(cell_string(v), saved[i].text)))
      extras[nextras++] = v;
  }

  atexit(remove_temp);
  temp_fp = create_temp(outfile);
  if (!temp_fp) fatal_sys("12##Cannot open output '%s'", outfile);
  setvbuf(temp_fp, nullptr, _IOFBF, 65536);
  // Numbers are written with "." whatever the run's locale.
  setlocale(LC_NUMERIC, "C");
  write_bound_program(temp_fp, proto, extras, nextras);
  FILE *fp = temp_fp;
  temp_fp = nullptr;
  if (fclose(fp) == EOF) fatal("30##Bad write");
  if (stat(temp_name, &st) != 0 || chmod(temp_name, st.st_mode | 0100) != 0)
    fatal_sys("2838##Cannot mark '%s' executable", outfile);
  if (rename(temp_name, outfile) != 0) fatal_sys("12##Cannot open output '%s'", outfile);
  free(temp_name);
  temp_name = nullptr;
  return 0;
}
