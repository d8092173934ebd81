// The three drivers: copy-in (list or extract the members of an archive),
// copy-out (write an archive of the files named on standard input) and pass
// (copy the named files into a directory).
#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <grp.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <zeb/msg.h>
#include <zeb/proc.h>
#include <zeb/stat.h>
#include "pakt.h"

namespace {
// Stored name of the closing member. copy_out writes it last, with size 0 and no descriptor, to
// mark the end of the archive.
const char kTrailerName[] = "TRAILER!!!";

// -F: the temporary file the filter writes, made once per run.
char *filter_tmp;

// A name for the command interpreter m_shellsel chose: POSIX single quotes
// for a "-c" shell, double quotes for cmd, which has no way to quote '"' or
// '%' and must not see control characters. False when the name cannot be
// passed.
bool quote_for_shell(char *dst, size_t room, const char *s) {
  bool posix = strcmp(m_shellsw, "-c") == 0;
  size_t n = 0;
  auto put = [&](char c) {
    // The count runs on past the end of dst while the store stops, so the single test after the
    // closing quote catches an overflow at any point.
    if (n + 1 < room) dst[n] = c;
    ++n;
  };
  put(posix ? '\'' : '"');
  for (const unsigned char *p = (const unsigned char *)s; *p; ++p) {
    if (posix) {
      // Nothing can be escaped inside single quotes, so the string is closed, an escaped quote
      // added and the string opened again: it's becomes 'it'\''s'.
      if (*p == '\'') {
        put('\'');
        put('\\');
        put('\'');
      }
      put((char)*p);
    } else {
      if (*p == '"' || *p == '%' || *p < 0x20 || *p == 0x7F) return false;
      put((char)*p);
    }
  }
  put(posix ? '\'' : '"');
  if (n + 1 > room) return false;
  dst[n] = 0;
  return true;
}

// Runs the -F command on file with its output in the temporary file; the
// status record of what is archived in *st. False after a report.
bool run_filter(const char *file, struct stat *st) {
  if (!filter_tmp) {
    char prefix[] = "pakt";
    filter_tmp = tempnam(nullptr, prefix);
    // O_EXCL refuses a name that already exists, and mode 0600 keeps the filtered data from other
    // users. The file is closed at once because the command's own redirection fills it, anew for
    // each member.
    int fd = filter_tmp ? open(filter_tmp, O_WRONLY | O_CREAT | O_EXCL, 0600) : -1;
    if (fd < 0) {
      m_warn("%s", file);
      free(filter_tmp);
      filter_tmp = nullptr;
      return false;
    }
    close(fd);
  }
  // Must come before the quoting, which picks its style from m_shellsw.
  m_shellsel();
  // A quoted name has at most 2 * length + 7 characters. Two of those, the four characters of
  // separators and the final zero need 19 bytes beyond the lengths, within the 32.
  size_t room = strlen(opt.filter) + 2 * strlen(file) + 2 * strlen(filter_tmp) + 32;
  char *cmd = (char *)malloc(room);
  char *qfile = (char *)malloc(2 * strlen(file) + 8), *qtmp = (char *)malloc(2 * strlen(filter_tmp) + 8);
  bool ok = cmd && qfile && qtmp;
  if (ok && (!quote_for_shell(qfile, 2 * strlen(file) + 8, file) ||
             !quote_for_shell(qtmp, 2 * strlen(filter_tmp) + 8, filter_tmp))) {
    fprintf(stderr, msg(6201, "%s: \"%s\": name cannot be given to the command interpreter\n"), m_progname,
            file);
    free(cmd);
    free(qfile);
    free(qtmp);
    return false;
  }
  int r = -1;
  if (ok) {
    snprintf(cmd, room, "%s %s > %s", opt.filter, qfile, qtmp);
    r = m_system(cmd, m_shellname, m_shellsw);
  }
  free(cmd);
  free(qfile);
  free(qtmp);
  if (r < 0) {
    m_warn("%s", file);
    return false;
  }
  if (r != 0) {
    // A normal exit is reported by its exit status, any other ending by the raw value.
    int code = WIFEXITED(r) ? WEXITSTATUS(r) : r;
    fprintf(stderr, msg(6200, "%s: \"%s\": filter failed (status %d)\n"), m_progname, file, code);
    return false;
  }
  struct stat t;
  if (stat(filter_tmp, &t) < 0) {
    m_warn("%s", filter_tmp);
    return false;
  }
  // The member keeps the source's mode, owner and times but takes the size of the filter's output,
  // which is the data that gets archived. If file has no status record, the temporary file's own
  // is used whole.
  if (stat(file, st) == 0)
    st->st_size = t.st_size;
  else
    *st = t;
  return true;
}

// The type letter of a header mode in a long listing.
char type_letter(unsigned mode) {
  switch (mode & 0xF000) {
  case 0x1000: return 'p';
  case 0x8000: case 0: return '-';
  case 0x4000: return 'd';
  case 0x2000: return 'c';
  case 0x6000: return 'b';
  case 0xA000: return 'l';
  case 0xC000: return 's';
  default: return 'x';
  }
}

void list_line(FILE *fp, const member_header *h, const char *name) {
  char mode[11];
  // Just the twelve permission bits go to m_modestr; the type letter at the front is then
  // overwritten from the header's own type bits.
  memcpy(mode, m_modestr((int)(h->mode & 0xFFF)), 10);
  mode[10] = 0;
  mode[0] = type_letter(h->mode);
  fprintf(fp, "%s  %2d ", mode, (int)h->nlink);
  // Shared by owner and group, which works because the owner is printed before the group number is
  // formatted.
  char num[16];
  struct passwd *pw = getpwuid(h->uid);
  const char *owner = pw ? pw->pw_name : (snprintf(num, sizeof num, "%-8u", (unsigned)h->uid), num);
  fprintf(fp, "%-8.8s ", owner);
  struct group *gr = getgrgid(h->gid);
  const char *group = gr ? gr->gr_name : (snprintf(num, sizeof num, "%-8u", (unsigned)h->gid), num);
  fprintf(fp, "%-8.8s ", group);
  unsigned type = h->mode & 0xF000;
  if (type == 0x2000 || type == 0x6000)
    fprintf(fp, " %3u,%3u ", (h->rdev >> 8) & 0xFF, h->rdev & 0xFF);
  else
    fprintf(fp, " %7ld ", (long)h->filesize);
  tzset();
  time_t mt = (time_t)h->mtime;
  long age = (long)(start_time - mt);
  // Both formats give 14 characters with a three-letter month, so 15 bytes just hold them. In a
  // locale with longer month names strftime returns 0 and the date is left empty.
  char when[15];
  struct tm *tm = localtime(&mt);
  // 15724800 seconds are 182 days. Older times, and those later than start_time, show the year
  // instead of the hour.
  if (!tm || !strftime(when, sizeof when, age < 0 || age > 15724800L ? " %b %e  %Y " : " %b %e %H:%M ", tm))
    when[0] = 0;
  fprintf(fp, "%s%.*s", when, (int)h->namesize, name);
}

int list_member(member_header *h, char *name) {
  // The data is read through before anything is printed, so a member whose data gives an error has
  // no line in the listing.
  int r = read_member_data(h, -1, name);
  if (r) return r;
  if (opt.v)
    list_line(stdout, h, name);
  else
    printf("%.*s", (int)h->namesize, name);
  putchar('\n');
  return 0;
}

// Tries the patterns on the name as it stands.
bool any_pattern(const char *name, int argc, char **argv) {
  for (int i = 0; i < argc; ++i)
    if (fnmatch(argv[i], name, 0) == 0) return true;
  return false;
}
}  // namespace

// buf must hold kNameMax + 1 bytes. The result may point two bytes into buf, past a leading "./",
// so callers use the returned pointer. An overlong line returns buf with *too_long set, since a
// null would end the caller's loop.
char *read_name_line(char *buf, FILE *fp, bool *too_long) {
  *too_long = false;
  if (!fgets(buf, kNameMax + 1, fp)) return nullptr;
  size_t n = strlen(buf);
  if (n && buf[n - 1] == '\n') {
    buf[--n] = 0;
  } else if (n == (size_t)kNameMax) {
    // A full buffer without a newline may still be a name of exactly kNameMax bytes; the next
    // character tells. A newline or the end of the file means it fitted.
    int c = getc(fp);
    if (c != EOF && c != '\n') {
      // Longer than any name: reported once, the rest of the line dropped.
      while ((c = getc(fp)) != EOF && c != '\n') {
      }
      *too_long = true;
      errno = ENAMETOOLONG;
      m_warn("%s", buf);
      return buf;
    }
  }
  return buf[0] == '.' && buf[1] == '/' ? buf + 2 : buf;
}

// Without patterns everything is selected, or nothing under -f. The name is cut in place for the
// tries and restored after each, so it must be writable.
int select_member(char *name, int argc, char **argv) {
  if (argc == 0) return !opt.f;
  bool matched = any_pattern(name, argc, argv);
  size_t len = strlen(name);
  if (!matched && len > 1 && name[len - 1] == '/') {
    name[len - 1] = 0;
    matched = any_pattern(name, argc, argv);
    name[len - 1] = '/';
  }
  // A pattern naming a directory selects everything under it.
  for (char *p = name + len; !matched && p > name;) {
    // Works from the right: for "a/b/c" the patterns are tried on "a/b", then on "a".
    if (*--p != '/') continue;
    *p = 0;
    matched = any_pattern(name, argc, argv);
    *p = '/';
  }
  return opt.f ? !matched : matched;
}

int copy_in(int argc, char **argv) {
  if (probe_archive_format() == 1) return 1;
  int status = 0;
  for (;;) {
    member_header *h;
    int r = read_member_header(&h);
    if (r == 1) break;
    if (r < 0) {
      status = 1;
      break;
    }
    if (!select_member(name_buf, argc, argv)) {
      // The data of an unselected member must still be read, because the next header follows it in
      // the stream.
      int d = read_member_data(h, -1, name_buf);
      if (d < 0) {
        status = 1;
        break;
      }
      status |= d;
      continue;
    }
    r = opt.t ? list_member(h, name_buf) : extract_member(h, name_buf);
    if (r) status = 1;
    if (r < 0) break;  // the archive could not be read on
  }
  // Also reached after a read error, so directories already extracted get their modes and times.
  // It waits until here because creating files in a directory changes its times.
  if (!opt.t && apply_deferred_now()) status = 1;
  return status;
}

// A file that cannot be filtered, read or fully stored costs only the exit status, and the loop
// goes on. A negative result from write_member ends the run without a trailer.
int copy_out() {
  int status = 0;
  struct stat st, last;
  // With no names on standard input the trailer is written from this zeroed record; otherwise it
  // takes over that of the last member.
  memset(&last, 0, sizeof last);
  bool too_long;
  char *line;
  while ((line = read_name_line(name_buf, stdin, &too_long))) {
    if (too_long) {
      status = 1;
      continue;
    }
    // "file<TAB...>stored name", or the file under its own name.
    char *file = line, *stored = line;
    char *tab = strchr(line, '\t');
    if (tab) {
      *tab = 0;
      stored = tab + 1;
      while (*stored == '\t') ++stored;
    }
    const char *readpath = file;
    if (opt.filter) {
      if (!run_filter(file, &st)) {
        status = 1;
        continue;
      }
      readpath = filter_tmp;
    } else if (stat(file, &st) < 0) {
      m_warn("%s", file);
      status = 1;
      continue;
    }
    int fd = -1;
    // A filtered member is opened whatever the source's type, since its data comes from the
    // temporary file. Without a filter, a directory or device goes to write_member with -1.
    if (S_ISREG(st.st_mode) || opt.filter) {
      fd = open(readpath, O_RDONLY);
      if (fd < 0) {
        m_warn("%s", file);
        status = 1;
        continue;
      }
    }
    if (opt.v) {
      if (strcmp(file, stored) == 0)
        fprintf(stderr, "a %s\n", file);
      else
        fprintf(stderr, msg(1525, "a %s\tas\t%s\n"), file, stored);
    }
    int r = write_member(file, &st, fd, stored);
    if (fd >= 0) close(fd);
    if (r < 0) {
      if (filter_tmp) unlink(filter_tmp);
      return 1;
    }
    if (r) status = 1;
    if (opt.a) set_times(readpath, &st, true, true);
    last = st;
  }
  if (filter_tmp) unlink(filter_tmp);
  last.st_size = 0;
  if (write_member(kTrailerName, &last, -1, kTrailerName) < 0 || archive_flush(1) < 0) status = 1;
  return status;
}

int copy_pass(int argc, char **argv) {
  if (argc != 1) {
    pakt_usage();
    return 1;
  }
  const char *dir = argv[0];
  struct stat dst;
  if (stat(dir, &dst) < 0) {
    m_warn(msg(751, "Directory \"%s\""), dir);
    return 1;
  }
  if (opt.r) {
    fprintf(stderr, msg(1155, "%s: -r option disabled with -p\n"), m_progname);
    opt.r = false;
  }
  opt.swap = 0;
  int status = 0;
  bool too_long;
  char *name;
  while ((name = read_name_line(name_buf, stdin, &too_long))) {
    if (too_long) {
      status = 1;
      continue;
    }
    if (unsafe_name(name)) {
      fprintf(stderr, msg(6203, "%s: \"%s\": unsafe member name, skipped\n"), m_progname, name);
      status = 1;
      continue;
    }
    struct stat st;
    if (stat(name, &st) < 0) {
      m_warn("%s", name);
      status = 1;
      continue;
    }
    int src = -1;
    if (S_ISDIR(st.st_mode)) {
      if (access(name, R_OK) < 0) {
        m_warn("%s", name);
        status = 1;
        continue;
      }
    } else {
      // Opened before the target is created, so an unreadable source does not truncate an existing
      // file.
      src = open(name, O_RDONLY);
      if (src < 0) {
        m_warn("%s", name);
        status = 1;
        continue;
      }
    }
    rename_member(name, dir, target_buf);
    // Gives a descriptor for a regular file, 0 for a target without data, such as a directory, and
    // -1 on failure. It may change target_buf in place, so later steps use the name really
    // created. As st comes from stat, the check that source and target are one file applies even
    // with -u.
    int fd = create_target(target_buf, &st, mode_to_header((unsigned)st.st_mode, name), (unsigned)st.st_size,
                           false, false, name);
    if (fd < 0) {
      status = 1;
    } else if (fd > 0) {
      if (copy_file_data(src, fd, name, target_buf) < 0) status = 1;
      close(fd);
      // After the close, so that no later write can move the modification time again.
      if (opt.m) set_times(target_buf, &st, false, true);
    }
    if (src >= 0) close(src);
    // Reading the source moved its access time; both times go back to those taken before the open.
    if (opt.a) set_times(name, &st, true, true);
    if (opt.v && fd >= 0) fprintf(stderr, "p %s\n", target_buf);
  }
  return status;
}

// Copies from the current position to the end of src through the shared io_buf. A short write
// counts as an error. An empty file gives 0, so only a negative result means failure.
long copy_file_data(int src, int dst, const char *sname, const char *tname) {
  long total = 0;
  for (;;) {
    int r = read(src, io_buf, kIoSize);
    if (r < 0) {
      m_warn(msg(2958, "read error on \"%s\""), sname);
      return -1;
    }
    if (r == 0) return total;
    if (write(dst, io_buf, (unsigned)r) != r) {
      m_warn(m_strmsg("260##write error on file \"%s\""), tname);
      return -1;
    }
    total += r;
  }
}
