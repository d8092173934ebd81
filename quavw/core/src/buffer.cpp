// The edit buffer: temporary files, the page cache, line tables, marks, the
// file loader and undo. No line text is kept in memory: every line's text is
// appended once to the text file and named by its offset; a line table holds
// the offsets in pages of 256 kept in the line file.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include "core.h"

struct mark marks[26];
struct line_table *cur_table;
struct line_table *buf_tables[3];
int undo_valid;
uint32_t prev_context_line;
uint32_t global_pos, global_end;
int global_active;
int temp_write_fail = -1;
uint8_t in_group;
int buffer_empty = 1;

namespace {

enum { PG_VALID = 1, PG_DIRTY = 2, PG_PINNED = 4 };
struct page_desc {
  uint32_t offset;
  char *data;
  uint8_t file;
  uint8_t flags;
  uint16_t age;
};

struct temp_file {
  int fd;
  uint32_t end;
  char *name;
  long pos;   // the descriptor's offset when known, else -1
};

page_desc *cache;
int npages;
// The slots of each file's last pages found, the latest first (each checked
// before use): the line file's pages of two tables alternate often.
const int RECENT = 4;
page_desc *last_hit[4][RECENT];
char **chunks;
int nchunks;
uint16_t use_counter = 1;
temp_file tf[4] = {{-1, 1024, 0, -1}, {-1, 1024, 0, -1}, {-1, 0, 0, -1}, {-1, 0, 0, -1}};

// The descriptor of a temporary file at offset (no seek when it is there).
bool seek_to(temp_file &f, uint32_t offset) {
  if (f.pos == (long)offset) return true;
  f.pos = -1;
  if (lseek(f.fd, (long)offset, SEEK_SET) < 0) return false;
  f.pos = (long)offset;
  return true;
}

// A read or write of n bytes there; the offset moves on by what was done.
int file_io(temp_file &f, char *data, unsigned n, bool writing) {
  int got = writing ? write(f.fd, data, n) : read(f.fd, data, n);
  f.pos = got >= 0 ? f.pos + got : -1;
  return got;
}
struct line_table *previous_table;   // put back by select_line_table(NULL)
struct mark saved_marks[26];
int undo_mode = -1;    // the mode (0 line, 1 screen) whose undo state is in the undo table
int other_valid;

int mode_class() { return screen_mode == SM_LINE ? 0 : 1; }

// Pages of the current table that may differ from the undo table: a save
// copies only these. All are marked whenever the two tables stop being a
// current state and its saved copy (a load, a change of mode).
uint32_t differs[(LT_PAGES + 31) / 32];
bool all_differ = true;

inline void mark_page(const line_table *t, uint32_t pi) {
  if (t == buf_tables[0]) differs[pi >> 5] |= 1u << (pi & 31);
}

void mark_all_pages() { all_differ = true; }

// Creates a temporary file on first use.
int temp_fd(int i) {
  if (tf[i].fd >= 0) return tf[i].fd;
  if (!tf[i].name) command_error("439##Temporary file error");
  unlink(tf[i].name);
  int fd = open(tf[i].name, O_RDWR | O_CREAT | O_EXCL, 0600);
  if (fd < 0) {
    if (!startup_done) {
      // At start-up the session cannot begin without its files.
      fprintf(stderr, "%s\n", resolve_text("439##Temporary file error"));
      editor_exit(1);
    }
    system_error("439##Temporary file error");
  }
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  tf[i].fd = fd;
  tf[i].pos = 0;
  return fd;
}

void stamp(page_desc *d) {
  if (++use_counter == 0) {
    // The counter wrapped: halve every age so that their order holds.
    for (int i = 0; i < npages; ++i) cache[i].age >>= 1;
    use_counter = 0x8000;
  }
  d->age = use_counter;
}

// Writes a dirty page back, together with the dirty pages of the same file
// that follow it in the file and in its chunk of the cache: their data lie
// side by side, so the run goes in one write.
void write_back(page_desc *d) {
  temp_file &f = tf[d->file];
  if (d->offset > f.end) command_error("1953##Internal error: bad write seek");
  int fd = temp_fd(d->file);
  int s = (int)(d - cache), base = s & ~15;
  int first = s, last = s;
  auto joins = [&](int i, uint32_t want) {
    const page_desc &e = cache[i];
    return (e.flags & (PG_VALID | PG_DIRTY)) == (PG_VALID | PG_DIRTY) && e.file == d->file &&
           e.offset == want && e.offset <= f.end;
  };
  while (first > base && joins(first - 1, cache[first].offset - 1024)) --first;
  while (last < base + 15 && joins(last + 1, cache[last].offset + 1024)) ++last;
  unsigned n = (unsigned)(last - first + 1) * 1024;
  // The tests' switch: the write after that many fails, once.
  bool fail = false;
  if (temp_write_fail == 0) fail = true;
  if (temp_write_fail >= 0) --temp_write_fail;
  if (fail || !seek_to(f, cache[first].offset) || file_io(f, cache[first].data, n, true) != (int)n)
    command_error("1950##Temporary file i/o error--DANGER--write file somewhere else and exit ASAP!");
  for (int i = first; i <= last; ++i) cache[i].flags &= ~PG_DIRTY;
}

void read_page(page_desc *d, uint32_t offset, int file) {
  temp_file &f = tf[file];
  if (offset > f.end) command_error("1952##Internal error: bad seek pointer");
  int got = 0;
  // A page that begins at the file's end holds nothing yet.
  if (f.fd >= 0 && offset < f.end) {
    if (!seek_to(f, offset))
      command_error("1950##Temporary file i/o error--DANGER--write file somewhere else and exit ASAP!");
    got = file_io(f, d->data, 1024, false);
    if (got < 0)
      command_error("1950##Temporary file i/o error--DANGER--write file somewhere else and exit ASAP!");
  }
  if (got < 1024) memset(d->data + got, 0, 1024 - got);
  d->offset = offset;
  d->file = (uint8_t)file;
  d->flags = PG_VALID;
}

inline int home_slot(uint32_t offset, int file) {
  return (int)(((offset >> 10) + (uint32_t)file * 32) % (uint32_t)npages);
}

inline bool holds(const page_desc &d, uint32_t offset, int file) {
  return (d.flags & PG_VALID) && d.offset == offset && d.file == file;
}

// The slot holding a page, or -1; *cand gets the eviction candidate.
int probe(uint32_t offset, int file, int *cand) {
  int slot = home_slot(offset, file);
  int c = slot;
  if (holds(cache[slot], offset, file)) return slot;
  for (int i = 0; i < 10; ++i) {
    slot += 53;
    while (slot >= npages) slot -= npages;
    page_desc &d = cache[slot];
    if (holds(d, offset, file)) return slot;
    page_desc &cd = cache[c];
    if ((cd.flags & PG_VALID) && !(d.flags & PG_PINNED) &&
        (!(d.flags & PG_VALID) || d.age < cd.age || (cd.flags & PG_PINNED)))
      c = slot;
  }
  if (cand) *cand = c;
  return -1;
}

// Loading a page into its home slot also loads the pages after it in the
// same 16-page group into their home slots (the rest of its chunk) when
// those slots hold nothing that must stay, in one read.
int read_ahead(page_desc *d, uint32_t offset, int file) {
  temp_file &f = tf[file];
  int s = (int)(d - cache);
  if (s != home_slot(offset, file) || f.fd < 0) return 0;
  int base = s & ~15;
  int last = s;
  uint32_t want = offset + 1024;
  while (last < base + 15 && want < f.end) {
    const page_desc &e = cache[last + 1];
    if ((e.flags & (PG_DIRTY | PG_PINNED)) || probe(want, file, 0) >= 0) break;
    ++last;
    want += 1024;
  }
  if (last == s) return 0;
  if (offset > f.end) command_error("1952##Internal error: bad seek pointer");
  unsigned n = (unsigned)(last - s + 1) * 1024;
  if (!seek_to(f, offset))
    command_error("1950##Temporary file i/o error--DANGER--write file somewhere else and exit ASAP!");
  int got = file_io(f, d->data, n, false);
  if (got < 0) command_error("1950##Temporary file i/o error--DANGER--write file somewhere else and exit ASAP!");
  if ((unsigned)got < n) memset(d->data + got, 0, n - (unsigned)got);
  for (int i = s; i <= last; ++i) {
    cache[i].offset = offset + (uint32_t)(i - s) * 1024;
    cache[i].file = (uint8_t)file;
    cache[i].flags = PG_VALID;
    if (i != s) cache[i].age = (uint16_t)(use_counter > 1 ? use_counter - 1 : 0);
  }
  return 1;
}

page_desc *get_page(uint32_t offset, int file, int load) {
  if (!cache) buffer_setup();
  // A page is in one slot at most, so a recent slot of its file that
  // still holds the page is the one the probe would find.
  page_desc **recent = last_hit[file];
  for (int i = 0; i < RECENT; ++i) {
    page_desc *h = recent[i];
    if (h && holds(*h, offset, file)) {
      for (; i > 0; --i) recent[i] = recent[i - 1];
      recent[0] = h;
      stamp(h);
      return h;
    }
  }
  int cand;
  int slot = probe(offset, file, &cand);
  if (slot < 0) {
    if (!load) return 0;
    page_desc *d = &cache[cand];
    if (d->flags & PG_PINNED) command_error("1952##Internal error: bad seek pointer");
    if ((d->flags & (PG_VALID | PG_DIRTY)) == (PG_VALID | PG_DIRTY)) write_back(d);
    if (!read_ahead(d, offset, file)) read_page(d, offset, file);
    slot = cand;
  }
  stamp(&cache[slot]);
  for (int i = RECENT - 1; i > 0; --i) recent[i] = recent[i - 1];
  recent[0] = &cache[slot];
  return &cache[slot];
}

inline int text_file_of(const line_table *t) { return (t->flags & 1) ? TF_YANK : TF_TEXT; }

bool own_table(const line_table *t) {
  return t == buf_tables[0] || t == buf_tables[1] || t == buf_tables[2];
}

// A fresh page at the line file's end.
uint32_t new_line_page() {
  temp_file &f = tf[TF_LINES];
  uint32_t off = f.end;
  page_desc *d = get_page(off, TF_LINES, 1);
  memset(d->data, 0, 1024);
  d->flags |= PG_DIRTY;
  f.end += 1024;
  return off;
}

void ensure_pages(line_table *t, uint32_t last_line) {
  if (!last_line) return;
  uint32_t top = (last_line - 1) >> 8;
  // The pages below the current count's page exist already (in all three
  // of the buffer's tables, which get theirs together).
  uint32_t from = t->count ? (t->count - 1) >> 8 : 0;
  for (uint32_t pi = from; pi <= top; ++pi) {
    if (!t->pages[pi]) t->pages[pi] = new_line_page();
    if (own_table(t))
      for (int k = 0; k < 3; ++k)
        if (!buf_tables[k]->pages[pi]) buf_tables[k]->pages[pi] = new_line_page();
  }
}

// Entries first..first+n-1 (1-based) of a table, at most 256 at a time.
void read_entries(line_table *t, uint32_t first, uint32_t n, uint32_t *out) {
  while (n) {
    uint32_t idx = first - 1, pi = idx >> 8, in = idx & 255;
    uint32_t k = 256 - in < n ? 256 - in : n;
    page_desc *d = get_page(t->pages[pi], TF_LINES, 1);
    memcpy(out, (uint32_t *)d->data + in, k * 4);
    out += k, first += k, n -= k;
  }
}

void write_entries(line_table *t, uint32_t first, uint32_t n, const uint32_t *in) {
  while (n) {
    uint32_t idx = first - 1, pi = idx >> 8, at = idx & 255;
    uint32_t k = 256 - at < n ? 256 - at : n;
    page_desc *d = get_page(t->pages[pi], TF_LINES, 1);
    memcpy((uint32_t *)d->data + at, in, k * 4);
    d->flags |= PG_DIRTY;
    mark_page(t, pi);
    in += k, first += k, n -= k;
  }
}

// Moves n entries from line `from` to line `to`, overlapping or not.
void move_entries(line_table *t, uint32_t from, uint32_t to, uint32_t n) {
  uint32_t tmp[256];
  if (to > from) {
    while (n) {
      uint32_t k = n < 256 ? n : 256;
      read_entries(t, from + n - k, k, tmp);
      write_entries(t, to + n - k, k, tmp);
      n -= k;
    }
  } else if (to < from) {
    while (n) {
      uint32_t k = n < 256 ? n : 256;
      read_entries(t, from, k, tmp);
      write_entries(t, to, k, tmp);
      from += k, to += k, n -= k;
    }
  }
}

// Appends text (to its NUL or newline) and a newline to a text file.
uint32_t append_text(int file, const char *text) {
  temp_file &f = tf[file];
  uint32_t start = f.end;
  size_t len = 0;
  if (text)
    while (text[len] && text[len] != '\n') ++len;
  if ((uint64_t)start + len + 1 >= 0x7FFFFFFFu)
    command_error("1950##Temporary file i/o error--DANGER--write file somewhere else and exit ASAP!");
  size_t done = 0;
  bool nl = text != 0;
  while (done < len || nl) {
    uint32_t at = f.end;
    page_desc *d = get_page(at & ~1023u, file, 1);
    d->flags |= PG_PINNED | PG_DIRTY;
    size_t room = 1024 - (at & 1023);
    size_t k = len - done < room ? len - done : room;
    memcpy(d->data + (at & 1023), text + done, k);
    done += k;
    f.end += (uint32_t)k;
    if (done == len && k < room && nl) {
      d->data[f.end & 1023] = '\n';
      ++f.end;
      nl = false;
    }
    d->flags &= ~PG_PINNED;
  }
  if (!text) {
    // Only the page at the end is wanted (pinned for the caller).
    page_desc *d = get_page(f.end & ~1023u, file, 1);
    d->flags |= PG_PINNED;
  }
  return start;
}

void free_cache() {
  for (int i = 0; i < nchunks; ++i) free(chunks[i]);
  free(chunks);
  free(cache);
  chunks = 0, cache = 0, nchunks = 0, npages = 0;
  for (auto &r : last_hit)
    for (page_desc *&h : r) h = 0;
}

// Slot of a page for the loader's chunk (its home slot).
void unpin_chunk(int c) {
  for (int j = 0; j < 16; ++j) cache[c * 16 + j].flags &= ~PG_PINNED;
}

// Makes the 16 descriptors of the chunk holding file 0's end hold the pages
// [B, B + 16K) of file 0, where B is the end rounded down to 16 KB, with the
// text before the end kept; returns the chunk and pins it.
int take_chunk(uint32_t end) {
  uint32_t base = end & ~16383u;
  int c = home_slot(base, TF_TEXT) / 16;
  for (int j = 0; j < 16; ++j) {
    uint32_t p = base + (uint32_t)j * 1024;
    page_desc *s = &cache[c * 16 + j];
    if (holds(*s, p, TF_TEXT)) {
      s->flags |= PG_PINNED;
      continue;
    }
    if (s->flags & PG_PINNED) command_error("1952##Internal error: bad seek pointer");
    int t = probe(p, TF_TEXT, 0);
    if ((s->flags & (PG_VALID | PG_DIRTY)) == (PG_VALID | PG_DIRTY)) write_back(s);
    if (t >= 0) {
      memcpy(s->data, cache[t].data, 1024);
      s->offset = p, s->file = TF_TEXT, s->flags = cache[t].flags & (PG_VALID | PG_DIRTY);
      cache[t].flags = 0;
    } else if (p < end) {
      read_page(s, p, TF_TEXT);
    } else {
      s->offset = p, s->file = TF_TEXT, s->flags = PG_VALID;
    }
    s->flags |= PG_VALID | PG_PINNED;
    stamp(s);
  }
  for (int j = 0; j < 16; ++j) cache[c * 16 + j].flags |= PG_DIRTY;
  return c;
}

// The offset of the first NUL or CR in p[0..n), or n: four bytes at a time.
size_t next_nul_or_cr(const char *p, size_t n) {
  size_t i = 0;
  for (; i < n && ((uintptr_t)(p + i) & 3); ++i)
    if (!p[i] || p[i] == '\r') return i;
  for (; i + 4 <= n; i += 4) {
    uint32_t w;
    __builtin_memcpy(&w, p + i, 4);
    uint32_t c = w ^ 0x0D0D0D0Du;
    if (((w - 0x01010101u) & ~w & 0x80808080u) | ((c - 0x01010101u) & ~c & 0x80808080u)) break;
  }
  for (; i < n; ++i)
    if (!p[i] || p[i] == '\r') return i;
  return n;
}

}  // namespace

void temp_file_ends(uint32_t out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = tf[i].end;
}

void buffer_unpin_all() {
  for (int i = 0; i < npages; ++i) cache[i].flags &= ~PG_PINNED;
}

void buffer_init(void) {
  char pfx[] = "QVn";
  char *base = tempnam(opt_directory, pfx);
  if (!base) {
    fprintf(stderr, "%s\n", resolve_text("439##Temporary file error"));
    exit(1);
  }
  size_t len = strlen(base);
  char *slash = strrchr(base, '/');
  size_t third = (slash ? (size_t)(slash - base) + 1 : 0) + 2;
  static const char letters[3] = {'t', 'l', 'y'};
  for (int i = 0; i < 3; ++i) {
    tf[i].name = (char *)malloc(len + 1);
    if (!tf[i].name) {
      fprintf(stderr, "%s\n", resolve_text("439##Temporary file error"));
      exit(1);
    }
    memcpy(tf[i].name, base, len + 1);
    tf[i].name[third] = letters[i];
  }
  tf[TF_NAME].name = base;
  buf_tables[0] = (line_table *)calloc(3, sizeof(line_table));
  if (!buf_tables[0]) {
    fprintf(stderr, "%s\n", resolve_text("439##Temporary file error"));
    exit(1);
  }
  buf_tables[1] = buf_tables[0] + 1;
  buf_tables[2] = buf_tables[0] + 2;
  for (int k = 0; k < 3; ++k) buf_tables[k]->mark_offset = 0xFFFFFFFFu;
  cur_table = buf_tables[0];
  for (int i = 0; i < 26; ++i) marks[i].offset = saved_marks[i].offset = 0xFFFFFFFFu;
  write_name_file("NoFilename");
}

void buffer_setup(void) {
  if (cache) return;
  // Keep some of the heap for everything else while the chunks are taken.
  void *reserve = malloc(1 << 20);
  int want = opt_maxbuffers > 0 ? opt_maxbuffers : 0;
  if (want > 16384) want = 16384;
  cache = (page_desc *)calloc(want ? (size_t)want : 1, sizeof(page_desc));
  chunks = (char **)calloc((size_t)want / 16 + 1, sizeof(char *));
  int total = 0;
  if (cache && chunks)
    while (total + 16 <= want) {
      char *p = (char *)malloc(16384);
      if (!p) break;
      chunks[nchunks++] = p;
      for (int j = 0; j < 16; ++j) cache[total + j].data = p + j * 1024;
      total += 16;
    }
  free(reserve);
  if (total < 32) {
    char detail[128];
    copy_limited(detail, resolve_text("1951##to initialise pager."), sizeof detail);
    fprintf(stderr, resolve_text("1907##Insufficient memory@%s"), detail);
    fputc('\n', stderr);
    free_cache();
    editor_exit(1);
  }
  npages = total;
  opt_maxbuffers = total;
}

void write_name_file(const char *name) {
  int fd = temp_fd(TF_NAME);
  size_t n = strlen(name);
  tf[TF_NAME].pos = -1;
  if (lseek(fd, 0, SEEK_SET) < 0 || write(fd, name, (unsigned)n) != (int)n || ftruncate(fd, (long)n) < 0)
    command_error("1950##Temporary file i/o error--DANGER--write file somewhere else and exit ASAP!");
}

void buffer_reset(void) {
  tf[TF_TEXT].end = 1024;
  // Text offsets are about to name other text: what the screen remembers
  // by offset goes.
  forget_screen_rows();
  for (int i = 0; i < npages; ++i) {
    page_desc &d = cache[i];
    if (!(d.flags & PG_DIRTY) || d.file == TF_TEXT) d.flags = 0;
  }
  write_name_file(file_name[0] ? file_name : "NoFilename");
}

void remove_temp_files(void) {
  free_cache();
  for (int i = 0; i < 4; ++i) {
    if (tf[i].fd >= 0) {
      close(tf[i].fd);
      tf[i].fd = -1;
      tf[i].pos = -1;
    }
    if (tf[i].name) {
      unlink(tf[i].name);
      free(tf[i].name);
      tf[i].name = 0;
    }
  }
}

void flush_cache(void) {
  for (int i = 0; i < npages; ++i)
    if ((cache[i].flags & (PG_VALID | PG_DIRTY)) == (PG_VALID | PG_DIRTY)) write_back(&cache[i]);
  free_cache();
}

// ---------------------------------------------------------------- lines

uint32_t line_count(void) { return cur_table->count; }

uint32_t line_entry(uint32_t n) {
  line_table *t = cur_table;
  if (n == 0 || n > t->count) command_error("1954##Internal error: Line out of range");
  page_desc *d = get_page(t->pages[(n - 1) >> 8], TF_LINES, 1);
  return ((uint32_t *)d->data)[(n - 1) & 255];
}

void set_line_entry(uint32_t n, uint32_t entry) {
  line_table *t = cur_table;
  if (n == 0 || n > t->count) command_error("1954##Internal error: Line out of range");
  page_desc *d = get_page(t->pages[(n - 1) >> 8], TF_LINES, 1);
  ((uint32_t *)d->data)[(n - 1) & 255] = entry;
  d->flags |= PG_DIRTY;
  mark_page(t, (n - 1) >> 8);
}

uint32_t line_offset(uint32_t n) { return line_entry(n) & 0x7FFFFFFFu; }

void set_line_offset(uint32_t n, uint32_t offset) { set_line_entry(n, offset & 0x7FFFFFFFu); }

void get_line(uint32_t n, char *buf) { get_text(line_offset(n), text_file_of(cur_table), buf); }

void get_text(uint32_t off, int file, char *buf) {
  size_t done = 0;
  for (;;) {
    page_desc *d = get_page(off & ~1023u, file, 1);
    size_t at = off & 1023, k = 1024 - at;
    if (k > LINE_MAX_TEXT - done) k = LINE_MAX_TEXT - done;
    char *e = (char *)memccpy(buf + done, d->data + at, '\n', k);
    if (e) {
      e[-1] = 0;
      return;
    }
    done += k;
    off += (uint32_t)k;
    if (done >= LINE_MAX_TEXT) {
      buf[LINE_MAX_TEXT - 1] = 0;
      report_warning("1955##Internal error: line too long--DANGER");
      return;
    }
  }
}

// The yank table whose records alone lie in the yank file from
// yank_claim_start to its end: when that table is emptied for a new cut,
// no one can read them any more and the file's end goes back over them.
// Any other table writing there, a copy of the table or its end ends the
// claim.
static line_table *yank_claim;
static uint32_t yank_claim_start;

uint32_t put_line(const char *text) {
  int file = text_file_of(cur_table);
  if (file == TF_YANK && cur_table != yank_claim) yank_claim = 0;
  return append_text(file, text);
}

uint32_t put_yank_line(line_table *t, const char *text) {
  if (t != yank_claim) yank_claim = 0;
  return append_text(TF_YANK, text);
}

void restart_yank_table(struct line_table *t) {
  temp_file &f = tf[TF_YANK];
  if (t == yank_claim && yank_claim_start <= f.end && cache) {
    // The pages wholly past the new end hold nothing any more; there are
    // some only when the claim's records went past a page's start.
    uint32_t first = (yank_claim_start & ~1023u) + 1024, last = f.end & ~1023u;
    bool pinned = false;
    if (first <= last) {
      if ((last - first) / 1024 < 32) {
        for (uint32_t off = first; off <= last && !pinned; off += 1024) {
          int slot = probe(off, TF_YANK, 0);
          if (slot >= 0 && (cache[slot].flags & PG_PINNED)) pinned = true;
        }
        for (uint32_t off = first; off <= last && !pinned; off += 1024) {
          int slot = probe(off, TF_YANK, 0);
          if (slot >= 0) cache[slot].flags = 0;
        }
      } else {
        for (int i = 0; i < npages; ++i)
          if (holds(cache[i], cache[i].offset, TF_YANK) && cache[i].offset >= first &&
              (cache[i].flags & PG_PINNED))
            pinned = true;
        for (int i = 0; i < npages && !pinned; ++i)
          if (holds(cache[i], cache[i].offset, TF_YANK) && cache[i].offset >= first) cache[i].flags = 0;
      }
    }
    if (!pinned) f.end = yank_claim_start;
  }
  yank_claim = t;
  yank_claim_start = f.end;
}

void insert_line_offsets(uint32_t after, const uint32_t *offsets, uint32_t n) {
  line_table *t = cur_table;
  bool own = own_table(t);
  uint32_t fit = n;
  if (after >= MAX_LINES || t->count >= MAX_LINES) fit = 0;
  else if (t->count + n > MAX_LINES) fit = MAX_LINES - t->count;
  if (fit) {
    if (own) adjust_line_refs(after + 1, (int)fit);
    ensure_pages(t, t->count + fit);
    move_entries(t, after + 1, after + 1 + fit, t->count - after);
    t->count += fit;
    write_entries(t, after + 1, fit, offsets);
    if (own) set_scroll_range(t->count);
  }
  if (fit < n) {
    enable_scroll_updates(1);
    update_line_total(t->count, current_line);
    command_error("1906##Not that many lines@in buffer");
  }
}

void insert_line_offset(uint32_t after, uint32_t offset) {
  uint32_t o = offset & 0x7FFFFFFFu;
  insert_line_offsets(after, &o, 1);
}

void delete_lines(uint32_t n, uint32_t count) {
  line_table *t = cur_table;
  if (!count || n == 0 || n > t->count) return;
  if (count > t->count - n + 1) count = t->count - n + 1;
  bool own = own_table(t);
  if (own) adjust_line_refs(n + count, -(int)count);
  move_entries(t, n + count, n, t->count - (n + count) + 1);
  t->count -= count;
  if (own) set_scroll_range(t->count);
}

void delete_line(uint32_t n) { delete_lines(n, 1); }

int32_t find_line(uint32_t offset) {
  line_table *t = cur_table;
  offset &= 0x7FFFFFFFu;
  for (uint32_t pi = 0; pi * 256 < t->count; ++pi) {
    page_desc *d = get_page(t->pages[pi], TF_LINES, 1);
    uint32_t *e = (uint32_t *)d->data;
    uint32_t k = t->count - pi * 256 < 256 ? t->count - pi * 256 : 256;
    for (uint32_t i = 0; i < k; ++i)
      if ((e[i] & 0x7FFFFFFFu) == offset) return (int32_t)(pi * 256 + i + 1);
  }
  return -1;
}

void check_line(uint32_t n) {
  if (n == 0) command_error("1957##Nonzero address required@on this command");
  if (cur_table->count == 0) command_error("1958##No lines@in the buffer");
  if (n > cur_table->count) command_error("1906##Not that many lines@in buffer");
}

void select_line_table(struct line_table *table) {
  if (table) {
    previous_table = cur_table;
    cur_table = table;
  } else if (previous_table) {
    cur_table = previous_table;
    previous_table = 0;
  }
}

struct line_table *copy_line_table(struct line_table *src) {
  if (src == yank_claim) yank_claim = 0;
  line_table *t = new_yank_table();
  if (!t || !src) return t;
  t->flags = src->flags;
  uint32_t tmp[256];
  ensure_pages(t, src->count);
  for (uint32_t first = 1; first <= src->count; first += 256) {
    uint32_t k = src->count - first + 1 < 256 ? src->count - first + 1 : 256;
    read_entries(src, first, k, tmp);
    write_entries(t, first, k, tmp);
  }
  t->count = src->count;
  return t;
}

struct line_table *new_yank_table(void) {
  line_table *t = (line_table *)calloc(1, sizeof(line_table));
  if (t) t->flags = 1;
  return t;
}

void free_yank_table(struct line_table *table) {
  if (table == yank_claim) yank_claim = 0;
  free(table);
}

void clear_buffer(void) {
  cur_table = buf_tables[0];
  previous_table = 0;
  buf_tables[0]->count = 0;
  buf_tables[0]->mark_offset = 0xFFFFFFFFu;
  for (int i = 0; i < 26; ++i) marks[i].offset = 0xFFFFFFFFu;
  undo_valid = other_valid = 0;
  undo_mode = -1;
  mark_all_pages();
}

// ---------------------------------------------------------------- marks

void move_marks(uint32_t old_offset, uint32_t new_offset) {
  old_offset &= 0x7FFFFFFFu;
  for (int i = 0; i < 26; ++i)
    if (marks[i].offset == old_offset) marks[i].offset = new_offset & 0x7FFFFFFFu;
  line_table *t = buf_tables[0];
  if (t->mark_offset == old_offset) t->mark_offset = new_offset & 0x7FFFFFFFu;
}

int marks_in_use(void) {
  for (int i = 0; i < 26; ++i)
    if (marks[i].offset != 0xFFFFFFFFu) return 1;
  return 0;
}

void clear_marks(uint32_t offset) {
  offset &= 0x7FFFFFFFu;
  for (int i = 0; i < 26; ++i)
    if (marks[i].offset == offset) marks[i].offset = 0xFFFFFFFFu;
}

void remember_cursor(void) {
  line_table *t = buf_tables[0];
  uint32_t line = screen_mode != SM_LINE ? visual_state.cursor_line : current_line;
  if (line == 0 || line > t->count) {
    t->mark_offset = 0xFFFFFFFFu;
    return;
  }
  line_table *keep = cur_table;
  cur_table = t;
  t->mark_offset = line_offset(line);
  cur_table = keep;
  t->mark_column = screen_mode != SM_LINE ? (int16_t)(visual_state.cursor_column & 0xFFFF) : 0;
}

void restore_cursor(void) {
  line_table *t = buf_tables[0];
  if (t->mark_offset == 0xFFFFFFFFu) return;
  int32_t line = find_line(t->mark_offset);
  if (line > 0) {
    visual_state.cursor_line = (uint32_t)line;
    visual_state.cursor_column = (uint16_t)t->mark_column;
  }
}

void adjust_line_refs(uint32_t line, int delta) {
  // The held line follows its line; deleted with it, it is held no more.
  uint32_t &held = visual_state.held_line;
  if (held != (uint32_t)-1) {
    if (delta > 0 && held >= line) held += (uint32_t)delta;
    else if (delta < 0 && held >= line) held -= (uint32_t)-delta;
    else if (delta < 0 && held + (uint32_t)-delta >= line) held = (uint32_t)-1;
  }
  uint32_t *refs[3] = {&global_pos, &global_end, &prev_context_line};
  for (uint32_t *r : refs) {
    if (delta > 0) {
      if (*r >= line) *r += (uint32_t)delta;
    } else if (delta < 0) {
      uint32_t gone = (uint32_t)-delta;
      if (*r >= line) *r -= gone;
      else if (*r + gone >= line && *r >= line - gone) *r = line - gone;
    }
  }
}

// ---------------------------------------------------------------- undo

namespace {
// A line-table page copied to another (the undo table's page of the index).
void copy_table_page(uint32_t from, uint32_t to) {
  if (!to) command_error("1960##Internal error: ltsave()");
  // The source stays in its slot while the target is found (a command
  // error unpins all pages).
  page_desc *d = get_page(from, TF_LINES, 1);
  uint8_t pin = d->flags & PG_PINNED;
  d->flags |= PG_PINNED;
  page_desc *e = get_page(to, TF_LINES, 1);
  d->flags = (uint8_t)((d->flags & ~PG_PINNED) | pin);
  memcpy(e->data, d->data, 1024);
  e->flags |= PG_DIRTY;
}
}  // namespace

void ltsave(uint32_t first) {
  if (in_group) return;
  if (!own_table(cur_table) || cur_table != buf_tables[0]) command_error("1960##Internal error: ltsave()");
  int mode = mode_class();
  if (undo_mode >= 0 && undo_mode != mode) {
    line_table *t = buf_tables[1];
    buf_tables[1] = buf_tables[2];
    buf_tables[2] = t;
    int v = undo_valid;
    undo_valid = other_valid;
    other_valid = v;
    mark_all_pages();
  }
  line_table *cur = buf_tables[0], *u = buf_tables[1];
  cur->first = first;
  u->first = first;
  u->count = cur->count;
  // The pages that changed since the last save (all of them after a load
  // or a change of mode) go to the undo table.
  uint32_t pages = (cur->count + 255) >> 8;
  for (uint32_t w = 0; w * 32 < pages; ++w) {
    uint32_t bits = all_differ ? 0xFFFFFFFFu : differs[w];
    while (bits) {
      uint32_t pi = w * 32 + (uint32_t)__builtin_ctz(bits);
      bits &= bits - 1;
      if (pi >= pages) break;
      if (!cur->pages[pi]) {
        bits = 0;
        w = pages;
        break;
      }
      copy_table_page(cur->pages[pi], u->pages[pi]);
    }
  }
  u->mark_offset = cur->mark_offset;
  u->mark_column = cur->mark_column;
  memset(differs, 0, sizeof differs);
  all_differ = false;
  memcpy(saved_marks, marks, sizeof marks);
  undo_valid = 1;
  undo_mode = mode;
  // Commands run from map expansion or pushed text form one undo step.
  if (command_input_pending() || mapped_input_pending()) in_group = 1;
}

int undo_swap(void) {
  int mode = mode_class();
  if (undo_mode >= 0 && undo_mode != mode) {
    line_table *t = buf_tables[1];
    buf_tables[1] = buf_tables[2];
    buf_tables[2] = t;
    int v = undo_valid;
    undo_valid = other_valid;
    other_valid = v;
    undo_mode = mode;
    mark_all_pages();
  }
  if (!undo_valid) command_error("1959##Nothing to undo");
  line_table *old = buf_tables[0];
  buf_tables[0] = buf_tables[1];
  buf_tables[1] = old;
  if (cur_table == old) cur_table = buf_tables[0];
  struct mark m[26];
  memcpy(m, marks, sizeof m);
  memcpy(marks, saved_marks, sizeof m);
  memcpy(saved_marks, m, sizeof m);
  line_table *now = buf_tables[0];
  uint32_t first = old->first;
  now->first = first;
  if (first > now->count) first = now->count;
  else if (old->count > now->count && first > 1) {
    uint32_t a = line_entry(first) & 0x7FFFFFFFu;
    line_table *keep = cur_table;
    cur_table = old;
    uint32_t b = first <= old->count ? line_entry(first) & 0x7FFFFFFFu : 0xFFFFFFFFu;
    cur_table = keep;
    if (a == b) --first;
  }
  if (first == 0 && now->count) first = 1;
  set_scroll_range(now->count);
  return (int)first;
}

// ---------------------------------------------------------------- loading

uint32_t load_file(FILE *stream, int32_t after, const char *name, int quiet, int is_new) {
  if (!cache) buffer_setup();
  if (after < 0) {
    buffer_reset();
    after = 0;
    undo_valid = other_valid = 0;
    undo_mode = -1;
    mark_all_pages();
  }
  bool show = !quiet && !opt_quiet;
  if (show && screen_mode != SM_LINE) show_message("\"%s\"", name);
  static uint32_t starts[16385];
  uint32_t insert_at = (uint32_t)after;
  long lines = 0, chars = 0, cut = 0, nulls = 0;
  int incomplete = 0;
  int look = -1;
  bool line_open = false, skipping = false;
  uint32_t line_len = 0;
  for (;;) {
    temp_file &f = tf[TF_TEXT];
    uint32_t end = f.end;
    if (end >= 0x7FFFC000u)
      command_error("1950##Temporary file i/o error--DANGER--write file somewhere else and exit ASAP!");
    int c = take_chunk(end);
    uint32_t base = end & ~16383u;
    char *blk = cache[c * 16].data + (end - base);
    size_t room = base + 16384 - end;
    size_t n = 0;
    if (look >= 0) {
      blk[0] = (char)look;
      n = 1;
      look = -1;
    }
    if (n < room) n += fread(blk + n, 1, room - n, stream);
    bool more = false;
    if (n == room) {
      int ch = getc(stream);
      if (ch != EOF) {
        look = ch;
        more = true;
      }
    }
    if (ferror(stream)) {
      unpin_chunk(c);
      system_error(name);
    }
    if (interrupted) {
      interrupted = 0;
      unpin_chunk(c);
      for (int j = 0; j < 16; ++j)
        if (cache[c * 16 + j].offset >= end && (cache[c * 16 + j].offset & 1023) == 0 &&
            cache[c * 16 + j].offset > (end & ~1023u))
          cache[c * 16 + j].flags = 0;
      if (screen_mode != SM_LINE && curses_up) repaint_screen();
      command_error("431##Interrupt");
    }
    if (!more && n && blk[n - 1] == 0x1A) --n;
    // NULs become DEL; under tosscr a CR before LF ends its line's text.
    for (size_t i = 0; (i += next_nul_or_cr(blk + i, n - i)) < n; ++i) {
      if (!blk[i]) {
        blk[i] = 0x7F;
        ++nulls;
      } else if (opt_tosscr && ((i + 1 < n && blk[i + 1] == '\n') || (i + 1 == n && look == '\n'))) {
        blk[i] = 0;
      }
    }
    uint32_t k = 0;
    size_t pos = 0;
    while (pos < n) {
      if (skipping) {
        char *q = (char *)memchr(blk + pos, '\n', n - pos);
        if (!q) {
          pos = n;
          break;
        }
        pos = (size_t)(q - blk) + 1;
        skipping = false;
        continue;
      }
      if (!line_open) {
        starts[k++] = end + (uint32_t)pos;
        line_open = true;
        line_len = 0;
      }
      char *q = (char *)memchr(blk + pos, '\n', n - pos);
      size_t seg_end = q ? (size_t)(q - blk) : n;
      size_t seg = seg_end - pos;
      if (line_len + seg > LINE_MAX_TEXT - 1) {
        size_t at = pos + (LINE_MAX_TEXT - 1 - line_len);
        blk[at] = '\n';
        ++cut;
        line_open = false;
        skipping = true;
        pos = at + 1;
        continue;
      }
      if (q) {
        line_open = false;
        pos = seg_end + 1;
      } else {
        line_len += (uint32_t)seg;
        pos = n;
      }
    }
    f.end = end + (uint32_t)n;
    unpin_chunk(c);
    for (int j = 0; j < 16; ++j) {
      page_desc &d = cache[c * 16 + j];
      if (d.offset >= f.end && d.offset > ((f.end - 1) & ~1023u)) d.flags = 0;
    }
    chars += (long)n;
    if (k) {
      insert_line_offsets(insert_at, starts, k);
      insert_at += k;
      lines += k;
    }
    if (!more) break;
  }
  if (line_open) {
    append_text(TF_TEXT, "");
    incomplete = 1;
  }
  if (cut || nulls) {
    ++change_count;
    edited_flag = 0;
  }
  if (show) {
    if (screen_mode != SM_LINE && curses_up) wrefresh(stdscr);
    if (screen_mode == SM_LINE) show_message("\"%s\"", name);
    if (is_new) show_message("1923##[New File]");
    if (opt_readonly) show_message("1926##[Read Only]");
    if (incomplete) show_message("1924##[Incomplete last line] ");
    if (opt_terse) show_message("%ld/%ld", lines, chars);
    else show_message("1925##%ld lines, %ld characters", lines, chars);
    if (cut) show_message("2005##%ld Lines too long - truncated", cut);
    if (nulls) show_message("2006##(%ld null, %ld non-Ascii)", nulls, 0L);
    if (screen_mode == SM_LINE) status_reset(-1);
  }
  buffer_empty = cur_table->count == 0;
  return insert_at;
}
