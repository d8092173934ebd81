// pakt, the archive copier: what its parts share.
#ifndef ARCHIVE_PAKT_H
#define ARCHIVE_PAKT_H
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>

constexpr int kNameMax = 260;        // longest name; buffers hold kNameMax + 1
constexpr unsigned kIoSize = 4096;   // the I/O buffer for file data

// Archive formats.
enum { kFmtTar = 1, kFmtUstar = 2, kFmtOdc = 3, kFmtBinary = 4, kFmtNewc = 5 };

// Settings from the command line (main.cpp).
struct Settings {
  int mode;               // 'i', 'o', 'p' or 0
  int format;             // written format; the probe sets the one read
  unsigned blocksize;
  const char *filter;     // -F
  bool extra_word;        // -H
  const char *volmask;    // -V, -I, -O
  bool no_first_prompt;   // -y, -I, -O
  int swap;               // 0, 1 (-s), 2 (-S), 3 (-b)
  bool a, d, f, l, m, q, r, t, u, v, z;
};
extern Settings opt;
extern char *name_buf;     // the current name line or member name
extern char *target_buf;   // the file to create
extern unsigned char *io_buf;
extern time_t start_time;

// The decoded header of the member in hand (format.cpp).
struct member_header {
  unsigned magic;
  unsigned dev;
  unsigned short ino;
  unsigned mode;
  unsigned short uid, gid;
  unsigned nlink;
  unsigned rdev;
  unsigned mtime;
  unsigned namesize;
  unsigned filesize;
  // newc/crc only: what identifies a link group, and the data's sum.
  unsigned full_ino, devmajor, devminor, check;
  unsigned check_sum;    // the sum of the data bytes read (read_member_data)
};

// Catalog messages: the text for a number with its default.
const char *msg(int no, const char *text);

// format.cpp
void byteorder_setup();
void toggle_byteswap();
int probe_archive_format();
int read_member_header(member_header **hp);
int read_member_data(member_header *h, int fd, const char *name);
int write_member(const char *path, const struct stat *st, int fd, const char *arcname);
unsigned mode_to_header(unsigned mode, const char *name);
unsigned check_header_mode(unsigned mode, const char *name);
unsigned header_to_mode(unsigned mode);

// stream.cpp: the blocked archive stream, volumes, the terminal, -z.
extern int arc_fd;
extern const char *arc_name;
int archive_read(void *buf, unsigned n);
int archive_write(const void *buf, unsigned n);
int archive_flush(int pad);
void archive_unread(unsigned n);
void archive_peek(const unsigned char **block, unsigned *len);
void archive_premature_end();
void block_report();
unsigned parse_blocksize(const char *text);
int open_terminal();
FILE *terminal();
int compress_setup(bool output);
int compress_finish(bool output);

// main.cpp
void pakt_usage();

// copy.cpp: the drivers.
int copy_in(int argc, char **argv);
int copy_out();
int copy_pass(int argc, char **argv);
int select_member(char *name, int argc, char **argv);
char *read_name_line(char *buf, FILE *fp, bool *too_long);
long copy_file_data(int src, int dst, const char *sname, const char *tname);

// extract.cpp: one member of copy-in; names.
int extract_member(member_header *h, char *name);
int rename_member(const char *name, const char *dir, char *target);
void join_target(const char *name, const char *dir, char *target);
bool unsafe_name(const char *name);
const char *relative_name(const char *name);

// create.cpp: creating files and setting attributes.
int create_target(char *target, struct stat *st, unsigned hmode, unsigned size, bool link,
                  bool symlink, const char *source);
int convert_name(char *target);
int extract_data(int fd, unsigned size, unsigned char *buf, unsigned bufsize, const char *name,
                 unsigned *sum);
int set_attributes(const char *name, const struct stat *st, bool is_dir);
int set_times(const char *name, const struct stat *st, bool keep_access, bool keep_mod);
int apply_deferred_now();

// device.cpp: ordinary files, tapes and raw drives.
int dev_open(const char *name, int flags, int mode);
int dev_creat(const char *name, int mode);
int dev_read(int fd, void *buf, unsigned n);
int dev_write(int fd, const void *buf, unsigned n);
int dev_close(int fd);
long dev_seek(int fd, long offset, int whence);

#endif
