// Extraction of one member: its name made safe, renamed at the terminal
// (-r), the target created, the data written, the attributes set; newc/crc
// link groups and crc sums.
#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <zeb/msg.h>
#include "pakt.h"

namespace {
// newc/crc link groups: every name of a group gets the data of the member
// that carries it, wherever it stands in the archive.
struct LinkGroup {
  unsigned major, minor, ino;
  char *data_file;          // a created name holding the group's data
  struct Waiting {
    char *name;
    struct stat st;
    Waiting *next;
  } *waiting;               // names created empty before the data came
  LinkGroup *next;
};
LinkGroup *groups;

LinkGroup *find_group(const member_header *h) {
  for (LinkGroup *g = groups; g; g = g->next)
    if (g->major == h->devmajor && g->minor == h->devminor && g->ino == h->full_ino) return g;
  LinkGroup *g = (LinkGroup *)calloc(1, sizeof *g);
  if (!g) return nullptr;
  g->major = h->devmajor;
  g->minor = h->devminor;
  g->ino = h->full_ino;
  g->next = groups;
  groups = g;
  return g;
}

// Copies the data of file from into the file to (made writable for the time
// of the copy); 0 or 1 after a report.
int copy_into(const char *from, const char *to, const struct stat *st) {
  int src = open(from, O_RDONLY);
  if (src < 0) {
    m_warn("%s", from);
    return 1;
  }
  chmod(to, 0600);
  int dst = open(to, O_WRONLY | O_TRUNC);
  if (dst < 0) {
    m_warn(msg(1148, "cannot create file \"%s\""), to);
    close(src);
    return 1;
  }
  int r = copy_file_data(src, dst, from, to) < 0 ? 1 : 0;
  close(src);
  close(dst);
  if (set_attributes(to, st, false)) r = 1;
  return r;
}
}  // namespace

int rename_member(const char *name, const char *dir, char *target) {
  if (!opt.r) {
    if (dir)
      join_target(name, dir, target);
    else
      snprintf(target, kNameMax + 1, "%s", name);
    return 1;
  }
  if (open_terminal()) return -1;
  fprintf(stderr, msg(1166, "Rename \"%s\" as..."), name);
  fflush(stderr);
  FILE *t = terminal();
  if (!fgets(target, kNameMax + 1, t)) {
    fprintf(stderr, msg(1167, "%s: interactive EOF\n"), m_progname);
    return -1;
  }
  size_t n = strlen(target);
  if (n && target[n - 1] == '\n') {
    target[--n] = 0;
  } else {
    int c;
    while ((c = getc(t)) != EOF && c != '\n') {
    }
  }
  if (n == 0) {
    fprintf(stderr, msg(1168, "File \"%s\" skipped.\n"), name);
    return 0;
  }
  if (strcmp(target, ".") == 0) snprintf(target, kNameMax + 1, "%s", name);
  return 1;
}

int extract_member(member_header *h, char *member) {
  auto skip = [&](int status) {
    int r = read_member_data(h, -1, member);
    return r < 0 ? -1 : status;
  };
  if (unsafe_name(member)) {
    fprintf(stderr, msg(6203, "%s: \"%s\": unsafe member name, skipped\n"), m_progname, member);
    return skip(1);
  }
  const char *name = relative_name(member);
  int rr = rename_member(*name ? name : ".", nullptr, target_buf);
  if (rr < 0) return -1;   // no answer can be had: the copy-in stops
  if (rr == 0) return skip(0);
  struct stat st;
  memset(&st, 0, sizeof st);
  st.st_dev = -1;
  st.st_atime = time(nullptr);
  st.st_mtime = (long)h->mtime;
  st.st_mode = (int)h->mode;
  st.st_uid = h->uid;
  st.st_gid = h->gid;
  st.st_nlink = (short)h->nlink;
  unsigned hmode = check_header_mode(h->mode, member);
  int fd = create_target(target_buf, &st, hmode, h->filesize, false, (h->mode & 0xF000) == 0xA000, nullptr);
  if (fd < 0) return skip(1);
  int status = 0;
  int r = read_member_data(h, fd > 0 ? fd : -1, target_buf);
  if (r < 0) return -1;
  if (r) status = 1;
  if (h->magic == 0x71C2 && h->check_sum != h->check) {
    fprintf(stderr, msg(6202, "%s: \"%s\": checksum error\n"), m_progname, target_buf);
    status = 1;
  }
  st.st_uid = h->uid;
  st.st_gid = h->gid;
  st.st_mode = (int)h->mode;
  bool is_dir = (hmode & 0xF000) == 0x4000;
  // Link groups of newc/crc archives: the data may come with any of them.
  bool grouped = (h->magic == 0x71C1 || h->magic == 0x71C2) && h->nlink > 1 && (hmode & 0xF000) == 0x8000;
  bool waiting = false;
  if (grouped) {
    LinkGroup *g = find_group(h);
    if (g && h->filesize > 0 && !g->data_file) {
      g->data_file = strdup(target_buf);
      for (LinkGroup::Waiting *w = g->waiting; w; w = w->next)
        if (copy_into(target_buf, w->name, &w->st)) status = 1;
    } else if (g && h->filesize == 0 && g->data_file) {
      if (copy_into(g->data_file, target_buf, &st)) status = 1;
      waiting = true;  // attributes set by the copy
    } else if (g && h->filesize == 0) {
      LinkGroup::Waiting *w = (LinkGroup::Waiting *)malloc(sizeof *w);
      char *n = strdup(target_buf);
      if (w && n) {
        w->name = n;
        w->st = st;
        w->next = g->waiting;
        g->waiting = w;
      } else {
        free(w);
        free(n);
      }
    }
  }
  if (!waiting && set_attributes(target_buf, &st, is_dir)) status = 1;
  if (opt.v) printf("x %s\n", name);
  return status;
}
