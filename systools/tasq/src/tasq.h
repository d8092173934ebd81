// tasq's shared records: one process, the process sources, the output
// columns.
#ifndef TASQ_H
#define TASQ_H

typedef unsigned short u16;
typedef long long i64;

struct proc_record {
  u16 ruid, euid, rgid, egid;
  int pid, ppid, pgid, sid;
  long spare[3];           // carried by the debug file, shown by no column
  i64 vsz, rss;            // bytes
  long start;              // seconds since 1970
  long utime, stime;       // clock ticks
  int pcpu;                // -1 unknown
  int nice, pri;
  u16 flags;
  u16 state;               // bits 0, 2, 3, 4, 5 select the state letters
  char statetext[6];
  unsigned long addr;
  char wchan[9];
  char tty[254];
  char comm[255];
  char args[2048];
};

// A process source: open (the -n name or NULL; 0 on success), next (a
// record, or NULL at the end), close.
struct proc_source {
  int (*open)(const char *name);
  proc_record *(*next)(void);
  void (*close)(void);
};
extern const proc_source debug_source, perf_source;
// Set by a source that ended its records on an error: the exit status is 1.
extern bool source_failed;

// Output columns.
struct fmt_field {
  const char *keyword;
  const char *header;      // catalog message
  int minwidth;
  int just;                // 0 left, 1 right, 2 left and whole when last
};
extern const fmt_field fields[32];
enum { F_ARGS = 0 };

struct fmt_column {
  int field;
  char *header;
  int width;
};
extern fmt_column *columns;
extern int ncolumns;

// Parses a format (a -o argument or a predefined one) into more columns;
// reports and returns false on a bad one.
bool parse_format(const char *text);
void drop_columns();
// The header line unless every header is empty; a record's line.
void print_header();
void print_record(const proc_record *p);
// Widens the args columns to share what the terminal width leaves.
void share_width(int width);
extern bool show_comm;   // -c: the args column shows the command name
extern long now;
extern int own_pid;

[[noreturn]] void nomem();

#endif
