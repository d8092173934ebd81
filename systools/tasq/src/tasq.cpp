// tasq: lists processes, selected by options, one line per process in the
// columns of a format.
//   tasq [-Aacdefjlrz] [-G idlist] [-g grouplist] [-n name] [-o format] ...
//        [-p proclist] [-s idlist] [-t termlist] [-u|-U uidlist]
// The processes come from the performance data of the registry, or with -z
// from a text file of records (tasqdata, or the -n name).
// Status: 0 when a process was listed, 1 on an error or when none matched,
// 2 on a usage error.
#include <locale.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <zeb/flagsep.h>
#include <zeb/msg.h>
#include <zeb/misc.h>
#include <systools/output.h>
#include "tasq.h"

bool source_failed;

void nomem() {
  m_error("4907##!Out of memory");
  exit(1);
}

namespace {

// A selection list: numbers, or terminal names of up to 7 characters.
struct idlist {
  long *v = 0;
  int n = 0, cap = 0;
  void add(long x) {
    if (n == cap) {
      long *p = (long *)realloc(v, (cap + 32) * sizeof *p);
      if (!p) nomem();
      v = p;
      cap += 32;
    }
    v[n++] = x;
  }
  bool has(long x) const {
    for (int i = 0; i < n; ++i)
      if (v[i] == x) return true;
    return false;
  }
};
struct termlist {
  char (*v)[8] = 0;
  int n = 0, cap = 0;
  void add(const char *t) {
    if (n == cap) {
      char(*p)[8] = (char(*)[8])realloc(v, (cap + 32) * sizeof *p);
      if (!p) nomem();
      v = p;
      cap += 32;
    }
    strncpy(v[n], t, 7);
    v[n++][7] = 0;
  }
};

idlist rgids, uids, pgids, pids, sids;
termlist ttys;

const char separators[] = ", \t\r\n\v";

[[noreturn]] void usage() {
  m_error("5038##Usage: tasq [-Aacdefjlr] [-G idlist] [-g grouplist] [-n name] [-o format] ... \n"
          "\t  [-p proclist] [-s idlist] [-t termlist] [-u|-U uidlist]\n");
  exit(2);
}

// Adds the numbers of a list; false after reporting a bad one.
bool numbers(int opt, char *text, idlist &list) {
  for (char *w = strtok(text, separators); w; w = strtok(0, separators)) {
    char *end;
    long v = strtol(w, &end, 0);
    if (*end) {
      m_error("4909##bad numeric ID at \"-%c %s\"", opt, w);
      return false;
    }
    list.add(v);
  }
  return true;
}

bool users(char *text) {
  for (char *w = strtok(text, separators); w; w = strtok(0, separators)) {
    if (struct passwd *pw = getpwnam(w)) {
      uids.add(pw->pw_uid);
      continue;
    }
    char *end;
    long v = strtol(w, &end, 0);
    if (*end || end == w) {
      m_error("4910##unknown user ID at \"-u %s\"", w);
      return false;
    }
    uids.add(v);
  }
  return true;
}

void terminals(char *text) {
  for (char *w = strtok(text, separators); w; w = strtok(0, separators)) ttys.add(w);
}

bool tty_matches(const char *tty) {
  for (int i = 0; i < ttys.n; ++i) {
    if (strncmp(tty, ttys.v[i], 7) == 0) return true;
    if (strncmp(tty, "tty", 3) == 0 && strncmp(tty + 3, ttys.v[i], 7) == 0) return true;
  }
  return false;
}

// The predefined formats, each text parsed like a -o argument.
const char *const fmt_default[] = {"pid,atime,comm", 0};
const char *const fmt_f[] = {"4865##ruser=UID", "pid ppid", "4899##pcpu=C", "stime", "4862##tty=TTY",
                             "atime", "5037##args=CMD", 0};
const char *const fmt_j[] = {"pid sid", "4944##pgid=PGRP", "4862##tty=TTY", "atime", "comm", 0};
const char *const fmt_l[] = {"pid,pri", "vsz=SIZE", "rss", "stime=START", "atime,comm", 0};

bool predefined(const char *const *f) {
  for (; *f; ++f)
    if (!parse_format(m_strmsg(*f))) return false;
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  setlocale(LC_ALL, "");
  m_progname = (char *)"tasq";
  bool all = false, withtty = false, noleaders = false, running = false, lists = false, debug = false;
  const char *name = 0;
  const char *const *predef = 0;
  int c;
  while ((c = flagsep(argc, argv, "aAcdefg:G:jln:o:p:rs:t:u:U:z")) != -1) {
    switch (c) {
      case 'A': case 'e': all = true; break;
      case 'a': withtty = true; break;
      case 'c': show_comm = true; break;
      case 'd': noleaders = true; break;
      case 'f': case 'j': case 'l':
        predef = c == 'f' ? fmt_f : c == 'j' ? fmt_j : fmt_l;
        drop_columns();
        break;
      case 'o':
        if (predef) drop_columns();
        predef = 0;
        if (!parse_format(optarg)) return 1;
        break;
      case 'n': name = optarg; break;
      case 'r': running = true; break;
      case 'z': debug = true; break;
      case 'G': lists = true; if (!numbers(c, optarg, rgids)) return 1; break;
      case 'g': lists = true; if (!numbers(c, optarg, pgids)) return 1; break;
      case 'p': lists = true; if (!numbers(c, optarg, pids)) return 1; break;
      case 's': lists = true; if (!numbers(c, optarg, sids)) return 1; break;
      case 't': lists = true; terminals(optarg); break;
      case 'u': case 'U': lists = true; if (!users(optarg)) return 1; break;
      default: usage();
    }
  }
  if (optind < argc) usage();
  if (predef) {
    if (!predefined(predef)) return 1;
  } else if (ncolumns == 0 && !predefined(fmt_default)) {
    return 1;
  }
  bool chosen = all || withtty || noleaders || running || lists;
  uid_t me = getuid();
  if (!chosen) {
    const char *t = ttyname(0);
    if (!t) {
      m_error("4902##can't access your terminal");
      return 1;
    }
    const char *base = t;
    for (const char *s = t; *s; ++s)
      if (*s == '/' || *s == '\\') base = s + 1;
    ttys.add(base);
  }
  // A listing into a file or pipe goes out in large writes.
  if (!isatty(1)) setvbuf(stdout, 0, _IOFBF, 65536);
  int width;
  m_termsize(0, &width);
  share_width(width);
  own_pid = getpid();
  now = (long)time(0);

  const proc_source &src = debug ? debug_source : perf_source;
  if (src.open(name) != 0) {
    m_error("4903##!process table");
    return 1;
  }
  int listed = 0;
  while (proc_record *p = src.next()) {
    if (!chosen && p->euid != me) continue;
    if (withtty && strcmp(p->tty, "?") == 0) continue;
    if (noleaders && p->pgid == p->pid) continue;
    if (!(all || withtty || noleaders) &&
        !(rgids.has(p->rgid) || pids.has(p->pid) || pgids.has(p->pgid) || sids.has(p->sid) ||
          uids.has(p->ruid) || tty_matches(p->tty)))
      continue;
    if (running && strcmp(p->statetext, "S") == 0) continue;
    if (!listed++) print_header();
    print_record(p);
  }
  src.close();
  if (!output_done()) return 1;
  if (source_failed) return 1;
  if (!listed) {
    m_error("4904##no matching processes found.");
    return 1;
  }
  return 0;
}
