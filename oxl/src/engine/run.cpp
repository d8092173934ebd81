// The run loop: BEGIN, the records of the input operands, END and exit;
// record readers, field splitters and field access.
#include <oxl/engine.h>
#include <ctype.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <zeb/msg.h>

char record[RECSIZE + 1];
size_t record_len;
int fields_split;
int nfields;
char *field_ptr[MAXFIELDS + 1];
size_t field_len[MAXFIELDS + 1];
static char *field_buf;  // RECSIZE + 2 bytes
FILE *main_input;
int pending_exit;
int next_pending;
static int argv_index = 1;
static int operand_seen;
static int stdin_main_at_exit;

// ---- readers

enum { READ_LINE, READ_CHAR, READ_PARA };
static int reader = READ_LINE;
static int sep_char = '\n';

void rs_changed() {
  const char *s = v_RS->str;
  if (v_RS->len == 0) reader = READ_PARA;
  else if (s[0] == '\n') reader = READ_LINE;
  else {
    reader = READ_CHAR;
    sep_char = (unsigned char)s[0];
  }
}

// 1 record, 0 end of stream, -1 read error
static int read_line(char *buf, size_t *len, FILE *fp) {
  int rc = m_fgets(buf, RECSIZE, fp);
  switch (rc) {
    case 0: {
      size_t n = strlen(buf);
      buf[--n] = 0;
      *len = n;
      return 1;
    }
    case 1: return ferror(fp) ? -1 : 0;
    case 2: *len = strlen(buf); return 1;
    case 3: fatal("3393##line too long: limit %d", RECSIZE);
    case 4: fatal("3392##file is binary");
    default: fatal_sys("3926##error reading file");
  }
}

static int read_char_sep(char *buf, size_t *len, FILE *fp) {
  size_t n = 0;
  int c = EOF;
  while (n < RECSIZE - 1 && (c = getc(fp)) != EOF && c != sep_char) buf[n++] = (char)c;
  buf[n] = 0;
  *len = n;
  if (c == EOF && n == 0) return ferror(fp) ? -1 : 0;
  return 1;
}

static int read_para(char *buf, size_t *len, FILE *fp) {
  int c;
  while ((c = getc(fp)) == '\n') {
  }
  size_t n = 0;
  while (c != EOF) {
    if (c == '\n') {
      int d = getc(fp);
      if (d == '\n' || d == EOF) break;
      buf[n++] = '\n';
      if (n >= RECSIZE - 1) {
        ungetc(d, fp);
        break;
      }
      c = d;
      continue;
    }
    buf[n++] = (char)c;
    if (n >= RECSIZE - 1) break;
    c = getc(fp);
  }
  if (n && buf[n - 1] == '\n') --n;
  buf[n] = 0;
  *len = n;
  if (n == 0 && c == EOF) return ferror(fp) ? -1 : 0;
  return 1;
}

// ---- splitters

enum { SPLIT_BLANK, SPLIT_CHAR, SPLIT_REGEX };
static int splitter = SPLIT_BLANK;
static int split_char = ' ';
static regex_t *split_re;

void fs_changed() {
  if (split_re) {
    regfree(split_re);
    free(split_re);
    split_re = nullptr;
  }
  const char *s = v_FS->str;
  size_t n = v_FS->len;
  if (n >= 2) {
    regex_t *re = (regex_t *)xalloc(sizeof *re);
    int rc = regcomp(re, s, REG_EXTENDED);
    if (rc) {
      char buf[256];
      regerror(rc, re, buf, sizeof buf);
      free(re);
      splitter = SPLIT_BLANK;
      fatal("3932##syntax error \"%s\" in /%S/", buf, s);
    }
    split_re = re;
    splitter = SPLIT_REGEX;
  } else if (n == 1 && s[0] == ' ') {
    splitter = SPLIT_BLANK;
  } else {
    splitter = SPLIT_CHAR;
    split_char = n ? (unsigned char)s[0] : -1;
  }
}

// Splits text into fields, handing each to store (number from 1); returns
// the count. A separator regular expression re overrides FS.
int split_text_mode(const char *text, size_t len, int mode, int ch, regex_t *re,
                    int (*store)(int n, const char *s, size_t len, void *), void *ctx) {
  int n = 0;
  const char *p = text, *end = text + len;
  if (mode < 0) {
    mode = splitter;
    ch = split_char;
    re = split_re;
  }
  int split_char = ch;
  if (mode == SPLIT_BLANK) {
    for (;;) {
      while (p < end && (*p == ' ' || *p == '\t' || *p == '\n')) ++p;
      if (p >= end) break;
      const char *s = p;
      while (p < end && *p != ' ' && *p != '\t' && *p != '\n') ++p;
      if (store(++n, s, (size_t)(p - s), ctx)) return n;
    }
  } else if (mode == SPLIT_CHAR) {
    if (len == 0) return 0;
    if (split_char < 0) {
      // empty FS: every character is a field
      for (; p < end; ++p)
        if (store(++n, p, 1, ctx)) return n;
      return n;
    }
    for (;;) {
      const char *s = p;
      const char *q = (const char *)memchr(p, split_char, (size_t)(end - p));
      if (!q) {
        store(++n, s, (size_t)(end - s), ctx);
        break;
      }
      if (store(++n, s, (size_t)(q - s), ctx)) return n;
      p = q + 1;
    }
  } else {
    if (len == 0) return 0;
    regmatch_t m[10];
    const char *field = p;  // start of the current field
    const char *search = p;
    int flags = 0;
    for (;;) {
      int rc = search <= end ? regexec(re, search, 10, m, flags) : 1;
      if (rc == 1) {
        store(++n, field, (size_t)(end - field), ctx);
        break;
      }
      if (rc != 0) {
        char buf[256];
        regerror(rc, re, buf, sizeof buf);
        fatal("3927##error splitting record: %s", buf);
      }
      const char *ms = search + m[0].rm_so, *me = search + m[0].rm_eo;
      if (me == ms) {
        // an empty match separates nothing: search again one further on
        if (ms >= end) {
          store(++n, field, (size_t)(end - field), ctx);
          break;
        }
        search = ms + 1;
        flags = REG_NOTBOL;
        continue;
      }
      if (store(++n, field, (size_t)(ms - field), ctx)) return n;
      field = search = me;
      flags = REG_NOTBOL;
      if (me >= end) {
        // a trailing separator gives one empty last field
        store(++n, field, 0, ctx);
        break;
      }
    }
  }
  return n;
}

static size_t fbuf_used;

static int store_field(int n, const char *s, size_t len, void *) {
  if (n > MAXFIELDS) fatal("52##Too many fields (LIMIT: %d)", MAXFIELDS);
  char *d = field_buf + fbuf_used;
  memcpy(d, s, len);
  d[len] = 0;
  field_ptr[n] = d;
  field_len[n] = len;
  fbuf_used += len + 1;
  return 0;
}

static void set_nf(long n) {
  if ((v_NF->flags & (FINT | FSTR | FREAL)) == FINT) v_NF->ival = n;
  else {
    scratch_int->ival = n;
    assign_cell(v_NF, scratch_int);
  }
}

void split_record() {
  if (!field_buf) field_buf = (char *)xalloc(RECSIZE + 2);
  fbuf_used = 0;
  int was = nfields;
  (void)was;
  nfields = split_text_mode(record, record_len, -1, 0, nullptr, store_field, nullptr);
  fields_split = 1;
  set_nf(nfields);
}

Cell *get_field(long n) {
  Cell *c = alloc_cell(CONST, 0);
  if (n == 0) {
    c->str = record;
    c->len = (unsigned)record_len;
  } else {
    if (!fields_split && n > 0) split_record();
    if (n < 0 || n > nfields) {
      c->str = uninit_text;
      c->len = 0;
      c->flags = FSTR;
      return c;
    }
    c->str = field_ptr[n];
    c->len = (unsigned)field_len[n];
  }
  c->flags = (uint16_t)(classify_number(c) | FBUFREF);
  return c;
}

void set_record(const char *text, size_t len) {
  if (len > RECSIZE) fatal("53##Record too long (LIMIT: %d bytes)", RECSIZE);
  detach_buffer_refs();
  memmove(record, text, len);
  record[len] = 0;
  record_len = len;
  fields_split = 0;
  split_record();
}

void set_field(long n, Cell *value) {
  char *s = cell_string(value);
  size_t len = cell_strlen(value, s);
  if (n == 0) {
    set_record(s, len);
    return;
  }
  if (n < 0) fatal("6100##invalid field number %ld in assignment", n);
  if (n > MAXFIELDS) fatal("52##Too many fields (LIMIT: %d)", MAXFIELDS);
  // the value may point into the buffers about to change
  char local[256];
  char *copy = len < sizeof local ? local : (char *)xalloc(len + 1);
  memcpy(copy, s, len);
  copy[len] = 0;
  detach_buffer_refs();
  if (!fields_split) split_record();
  if (n <= nfields && len <= field_len[n] && len > 0) {
    memcpy(field_ptr[n], copy, len + 1);
    field_len[n] = len;
  } else {
    while (nfields < n) {
      ++nfields;
      field_ptr[nfields] = uninit_text;
      field_len[nfields] = 0;
    }
    char *nb = (char *)xalloc(RECSIZE + 2);
    size_t used = 0;
    for (int i = 1; i <= nfields; ++i) {
      const char *f = i == n ? copy : field_ptr[i];
      size_t fl = i == n ? len : field_len[i];
      if (used + fl + 1 > RECSIZE) {
        free(nb);
        if (copy != local) free(copy);
        fatal("53##Record too long (LIMIT: %d bytes)", RECSIZE);
      }
      memcpy(nb + used, f, fl);
      nb[used + fl] = 0;
      field_ptr[i] = nb + used;
      field_len[i] = fl;
      used += fl + 1;
    }
    defer_free_buffer(field_buf);
    field_buf = nb;
    fbuf_used = used;
  }
  if (copy != local) free(copy);
  // rebuild $0
  const char *ofs = cell_string(v_OFS);
  size_t ol = cell_strlen(v_OFS, ofs);
  size_t r = 0;
  for (int i = 1; i <= nfields; ++i) {
    if (i > 1) {
      if (r + ol > RECSIZE) fatal("53##Record too long (LIMIT: %d bytes)", RECSIZE);
      memcpy(record + r, ofs, ol);
      r += ol;
    }
    if (r + field_len[i] > RECSIZE) fatal("53##Record too long (LIMIT: %d bytes)", RECSIZE);
    memcpy(record + r, field_ptr[i], field_len[i]);
    r += field_len[i];
  }
  record[r] = 0;
  record_len = r;
  set_nf(nfields);
}

// ---- input operands

static void count_up(Cell *var, Cell *node) {
  if ((var->flags & (FINT | FSTR | FREAL)) == FINT && var->ival != 0x7FFFFFFF) ++var->ival;
  else exprreduce(node);
}

static int valid_name(const char *s, size_t n) {
  if (n == 0 || !(isalpha((unsigned char)s[0]) || s[0] == '_')) return 0;
  for (size_t i = 1; i < n; ++i)
    if (!(isalnum((unsigned char)s[i]) || s[i] == '_')) return 0;
  return 1;
}

FILE *next_input_file() {
  for (;;) {
    long argc = exprint(v_ARGC);
    if (argv_index >= argc) break;
    char *k = int_to_string(argv_index++);
    size_t klen = strlen(k);
    char key[16];
    memcpy(key, k, klen + 1);
    Cell *e = array_element_find(v_ARGV, key, klen);
    if (!e) continue;
    char *arg = cell_string(e);
    size_t alen = cell_strlen(e, arg);
    if (alen == 0) continue;
    const char *eq = (const char *)memchr(arg, '=', alen);
    if (eq && valid_name(arg, (size_t)(eq - arg))) {
      char *name = xstrndup(arg, (size_t)(eq - arg));
      char *val = xstrdup(eq + 1);
      Cell *v = lookup_symbol(name, 0);
      size_t vl;
      char *u = unescape_arg_n(val, &vl);
      set_string(v, u, FALLOC | FCHECKNUM, vl);
      free(name);
      free(val);
      continue;
    }
    operand_seen = 1;
    FILE *fp;
    char *fname = xstrndup(arg, alen);
    if (strcmp(fname, "-") == 0) fp = stdin;
    else fp = fopen(fname, "r");
    if (!fp) {
      m_warn(m_strmsg("3##input file \"%s\""), fname);
      free(fname);
      pending_exit = 1;
      continue;
    }
    // large reads: fewer system calls for big inputs
    setvbuf(fp, nullptr, _IOFBF, 65536);
    set_string(v_FILENAME, fname, FTAKE, strlen(fname));
    if ((v_FNR->flags & (FINT | FSTR | FREAL)) == FINT) v_FNR->ival = 0;
    else exprreduce(node_fnr_zero);
    return fp;
  }
  if (!operand_seen) {
    operand_seen = 1;
    setvbuf(stdin, nullptr, _IOFBF, 65536);
    set_string(v_FILENAME, "-", FALLOC, 1);
    if ((v_FNR->flags & (FINT | FSTR | FREAL)) == FINT) v_FNR->ival = 0;
    else exprreduce(node_fnr_zero);
    return stdin;
  }
  return nullptr;
}

int get_record(char *buf, size_t *len, FILE *fp, int is_record) {
  int is_main = 0;
  if (!fp) {
    is_main = 1;
    if (!main_input) main_input = next_input_file();
    fp = main_input;
    if (!fp) return 0;
  } else if (fp == main_input) {
    is_main = 1;
  }
  for (;;) {
    if (is_record) detach_buffer_refs();
    int rc;
    switch (reader) {
      case READ_LINE: rc = read_line(buf, len, fp); break;
      case READ_CHAR: rc = read_char_sep(buf, len, fp); break;
      default: rc = read_para(buf, len, fp); break;
    }
    if (rc == 1) {
      if (is_main) {
        count_up(v_NR, node_nr_incr);
        count_up(v_FNR, node_fnr_incr);
      }
      if (is_record) {
        record_len = *len;
        fields_split = 0;
        if (lex_eager_split) split_record();
      }
      return 1;
    }
    if (!is_main) return rc;
    if (rc < 0) fatal_sys("3926##error reading file");
    if (fp != stdin) fclose(fp);
    main_input = nullptr;
    main_input = next_input_file();
    fp = main_input;
    if (!fp) return 0;
  }
}

// ---- phases

void fill_environ() {
  Cell *env = v_ENVIRON;
  if (env->kind != ARRAY) {
    env->kind = ARRAY;
    env->flags = 0;
    env->right = nullptr;
  }
  for (char **e = environ; e && *e; ++e) {
    const char *s = *e;
    const char *eq = strchr(s, '=');
    size_t nl = eq ? (size_t)(eq - s) : strlen(s);
    Cell *el = array_element(env, s, nl);
    const char *v = eq ? eq + 1 : "";
    set_string(el, v, FALLOC, strlen(v));
  }
}

static void run_pattern_actions(Cell *list) {
  if (phase == BEGIN || phase == END) {
    record[0] = 0;
    record_len = 0;
  }
  while (list) {
    Cell *item = list;
    if (list->kind == LIST && (list->flags & FNONTOK)) {
      item = list->left;
      list = list->right;
    } else {
      list = nullptr;
    }
    if (!item || item->kind != PACT) internal_tree_error("PACT");
    Cell *pat = item->left;
    int run = 0;
    if (phase == BEGIN || phase == END) {
      run = pat && pat->kind == phase && (pat->flags & FNONTOK) && !pat->left && !pat->right;
    } else if (!pat) {
      run = 1;
    } else if ((pat->kind == BEGIN || pat->kind == END) && !pat->left && !pat->right &&
               (pat->flags & FNONTOK)) {
      run = 0;
    } else if (pat->kind == LIST && (pat->flags & FNONTOK)) {
      current_node = pat;
      if (pat->flags & FRANGE) {
        run = 1;
        if (exprint(pat->right)) pat->flags &= ~FRANGE;
      } else if (exprint(pat->left)) {
        run = 1;
        if (!exprint(pat->right)) pat->flags |= FRANGE;
      }
    } else {
      current_node = pat;
      run = exprint(pat) != 0;
    }
    if (run) {
      int code = execute(item->right);
      if (code) {
        next_pending = 0;
        release_all_temporaries();
        break;
      }
    }
    release_all_temporaries();
  }
}

void run_end_and_exit(int status) {
  pending_exit = status;
  if (phase != END) {
    stdin_main_at_exit = main_input == stdin;
    phase = END;
    main_input = stdin;
    forin_depth = 0;
    run_pattern_actions(program_list);
  }
  close_all_streams();
  // input read ahead but not used goes back to the file
  if (stdin_main_at_exit) {
    long pos = ftell(stdin);
    fflush(stdin);
    if (pos >= 0) lseek(fileno(stdin), pos, SEEK_SET);
  }
  if (fflush(stdout) == EOF || ferror(stdout)) {
    running = 1;
    fatal_sys("error on print");
  }
  exit(pending_exit);
}

void run_program() {
  running = 1;
  if (lex_environ_used) fill_environ();
  phase = BEGIN;
  run_pattern_actions(program_list);
  phase = 0;
  if (!items_need_input) run_end_and_exit(pending_exit);
  size_t len;
  while (get_record(record, &len, nullptr, 1) == 1) run_pattern_actions(program_list);
  run_end_and_exit(pending_exit);
}
