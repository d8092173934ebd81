// File commands: edit, next, rewind, args, file, read, write, quit, cd, the
// file status line, expansion of names, and the encryption filter.
#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <glob.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zeb/proc.h>
#include "core.h"

// Empty means no current file, and "%" then fails. set_file_name replaces it and keeps the former
// name in alternate_name, so that "#" can lead back to it.
char file_name[2048];
// Nonzero means unsaved changes: quit_editor and next_command test it before giving up the buffer.
// edit_file clears it, and so does a write of every line to a file.
int change_count;
char alternate_name[2048];
uint32_t alternate_line;
// The line to come back to when the file about to be edited is the alternate one, else -1.
// set_file_name sets it and edit_file uses it in screen mode.
int32_t return_line = -1;
// Nonzero once the buffer stands for the file called file_name. While it is 0, a write to that
// name without force goes through check_overwrite first.
int edited_flag;
// Counts the refusals to quit with files left in the list, so that a second quit goes through.
// edit_file clears it, so each newly edited file brings the warning back.
int quit_warnings;
// NULL means plain files. Otherwise file reads and writes go through crypt_pipe, and their streams
// must be closed with pclose.
char *crypt_key;

namespace {

// Holds the single name that expand_names returns; the next such call overwrites it.
char word_buffer[LINE_MAX_TEXT];
char expansion[1024];
char previous_dir[LINE_MAX_TEXT];
// The list expand_names last put into file_vector, kept apart so that only a list from glob_names
// is freed, not a vector that came from elsewhere.
char **owned_list;
int owned_count;

// Code that looks a character up here first checks that it is not the terminating zero, since
// strchr would find that as well.
const char *const glob_chars = "~$*?[";

bool restricted_name(const char *name) {
  return name[0] == '!' || name[0] == '.' || strchr(name, '/') || strchr(name, '\\') ||
         (name[0] && name[1] == ':');
}

// Expands "~" at the start of a word and $NAME or ${NAME} anywhere.
void expand_word_vars(const char *in, char *out, size_t room) {
  size_t o = 0;
  auto put = [&](const char *s) {
    size_t n = strlen(s);
    // Using >= keeps one byte free for the zero written at the end.
    if (o + n >= room) command_error("1966##Argument list too long");
    memcpy(out + o, s, n);
    o += n;
  };
  const char *p = in;
  // "~" stands for the home directory only alone or before a separator: "~/a" expands, "~bob"
  // stays as it is.
  if (p[0] == '~' && (p[1] == 0 || p[1] == '/' || p[1] == '\\')) {
    const char *home = getenv("HOME");
    put(home ? home : "~");
    ++p;
  }
  while (*p) {
    // The backslash stays with its special character, because glob_names still has to tell "\*"
    // from "*" after this step. It also keeps "\$HOME" from being expanded.
    if (*p == '\\' && p[1] && strchr(glob_chars, p[1])) {
      char two[3] = {p[0], p[1], 0};
      put(two);
      p += 2;
      continue;
    }
    if (*p == '$' && (p[1] == '{' || isalpha((unsigned char)p[1]) || p[1] == '_')) {
      char name[256];
      size_t n = 0;
      const char *q = p + 1;
      bool brace = *q == '{';
      if (brace) ++q;
      while ((isalnum((unsigned char)*q) || *q == '_') && n < sizeof name - 1) name[n++] = *q++;
      name[n] = 0;
      if (brace) {
        // Without the closing brace only "$" is copied and the scan resumes at "{", so "${HOME/x"
        // comes through unchanged.
        if (*q != '}') {
          put("$");
          ++p;
          continue;
        }
        ++q;
      }
      const char *v = getenv(name);
      // An unset variable adds nothing: with NOPE unset, "$NOPE/x" becomes "/x".
      if (v) put(v);
      p = q;
      continue;
    }
    char one[2] = {*p++, 0};
    put(one);
  }
  out[o] = 0;
}

bool has_glob_char(const char *s) {
  for (const char *p = s; *p; ++p) {
    // A backslash hides the character after it, so "a\*" holds no pattern while "a*" does.
    if (*p == '\\' && p[1]) {
      ++p;
      continue;
    }
    if (strchr("*?[", *p)) return true;
  }
  return false;
}

// Splits text into words at blanks outside double quotes, expands each in
// this process (home, variables, file-name patterns, sorted; a pattern that
// matches nothing stays as it is) and gives the words in one allocation.
char **glob_names(const char *text, int *count) {
  // All the words share one block. If 5120 bytes can't be had, it tries 512 fewer each time, down
  // to 512, and the size reached becomes the limit that add enforces.
  size_t room = 5120;
  char *store = 0;
  while (!store && room >= 512) {
    store = (char *)malloc(room);
    if (!store) room -= 512;
  }
  if (!store) {
    char d[128];
    copy_limited(d, resolve_text("1962##for GLOB argument space."), sizeof d);
    command_error("1907##Insufficient memory@%s", d);
  }
  size_t used = 0;
  int n = 0, cap = 16;
  char **v = (char **)malloc((size_t)cap * sizeof(char *));
  if (!v) {
    free(store);
    char d[128];
    copy_limited(d, resolve_text("1963##for GLOB argument table."), sizeof d);
    command_error("1907##Insufficient memory@%s", d);
  }
  // Appends one word to the block and its place to the table. Both allocations are freed ahead of
  // each error, since command_error does not come back here.
  auto add = [&](const char *w) {
    size_t k = strlen(w) + 1;
    if (used + k >= room) {
      free(store);
      free(v);
      command_error("1966##Argument list too long");
    }
    // Keeps a slot for the closing NULL: with 16 slots the table doubles to 32 before the
    // sixteenth word goes in.
    if (n + 1 >= cap) {
      cap *= 2;
      char **nv = (char **)realloc(v, (size_t)cap * sizeof(char *));
      if (!nv) {
        free(store);
        free(v);
        char d[128];
        copy_limited(d, resolve_text("1964##for GLOB argument list."), sizeof d);
        command_error("1907##Insufficient memory@%s", d);
      }
      v = nv;
    }
    memcpy(store + used, w, k);
    // Until the end the table holds offsets into the block, not addresses: "a.c" and "b.c" are
    // stored as 0 and 4.
    v[n++] = (char *)(uintptr_t)used;
    used += k;
  };
  static char word[LINE_MAX_TEXT], expanded[LINE_MAX_TEXT * 2], pattern[LINE_MAX_TEXT * 2];
  const char *p = text;
  for (;;) {
    while (is_blank(*p)) ++p;
    if (!*p || *p == '\n') break;
    size_t k = 0;
    bool q = false, quoted = false;
    // Quotes group and are dropped. A word with a quote anywhere in it is taken literally as a
    // whole: "my file".c gives my file.c, and "a"* gives a* without a pattern search.
    while (*p && *p != '\n' && (q || !is_blank(*p))) {
      if (*p == '"') {
        q = !q;
        quoted = true;
        ++p;
        continue;
      }
      if (k < sizeof word - 1) word[k++] = *p;
      ++p;
    }
    word[k] = 0;
    if (quoted) {
      add(word);
      continue;
    }
    expand_word_vars(word, expanded, sizeof expanded);
    if (!has_glob_char(expanded)) {
      // Backslashes before the special characters only quoted them.
      size_t o = 0;
      for (const char *s = expanded; *s; ++s) {
        // The result is written over its own source, which works because o never gets ahead of s.
        if (*s == '\\' && s[1] && strchr(glob_chars, s[1])) ++s;
        expanded[o++] = *s;
      }
      expanded[o] = 0;
      add(expanded);
      continue;
    }
    // Path separators become "/" so that the pattern's backslashes escape
    // only the special characters.
    size_t o = 0;
    for (const char *s = expanded; *s; ++s) {
      if (*s == '\\') {
        // For example, dir\sub*.c becomes dir/sub*.c, while in a\*b*.c the backslash stays and the
        // first star matches only itself.
        if (s[1] && strchr("*?[", s[1])) pattern[o++] = *s;
        else {
          pattern[o++] = '/';
          continue;
        }
        continue;
      }
      pattern[o++] = *s;
    }
    pattern[o] = 0;
    glob_t g;
    memset(&g, 0, sizeof g);
    int r = glob(pattern, 0, 0, &g);
    // No match and a failed search both end in the other branch, which adds the word as typed
    // after variable expansion.
    if (r == 0 && g.gl_pathc) {
      for (size_t i = 0; i < g.gl_pathc; ++i) add(g.gl_pathv[i]);
    } else {
      add(expanded);
    }
    globfree(&g);
  }
  // Turns the offsets into addresses. The first word starts the block, so a caller frees words[0]
  // and then words, and must not free the other words.
  for (int i = 0; i < n; ++i) v[i] = store + (uintptr_t)v[i];
  v[n] = 0;
  *count = n;
  // No words gives NULL and a count of 0, so a caller has to check before it touches words[0].
  if (!n) {
    free(store);
    free(v);
    return 0;
  }
  return v;
}

}  // namespace

// Puts the current and alternate names in for "%" and "#", then resolves the rest. With single set
// it returns one name in word_buffer; without it the words become the new file list and the result
// is NULL.
char *expand_names(char *text, int single) {
  size_t tl = strlen(text);
  if (tl > 2046) command_error("1940##Filename too long");
  size_t o = 0;
  bool q = false;
  // A list always goes through glob_names; a single name does so only if an unquoted special
  // character turns up.
  bool wants_glob = !single;
  bool seen = false;
  for (const char *p = text; *p && *p != '\n'; ++p) {
    const char *add = 0;
    char one[3] = {0, 0, 0};
    if (*p == '%') {
      if (!file_name[0]) command_error("1938##No filename@to substitute for %%");
      add = file_name;
    } else if (*p == '#') {
      if (!alternate_name[0]) command_error("1939##No alternate filename@to substitute for #");
      add = alternate_name;
    } else if (*p == '\\' && (p[1] == '%' || p[1] == '#')) {
      // The backslash is dropped here, so "\%" gives a plain "%" instead of the file name.
      one[0] = *++p;
      add = one;
    } else if (*p == '\\' && p[1]) {
      // The first special character decides for a single name: a quoted one sets seen without
      // asking for glob_names, so "a\*" takes the plain path below, which removes the backslash.
      if (!seen && strchr(glob_chars, p[1])) seen = true;
      one[0] = '\\';
      one[1] = *++p;
      add = one;
    } else {
      if (*p == '"') q = !q;
      // Only blanks in the typed text are tested, so a current file name with a blank in it, put
      // in for "%", does not count as two names here.
      if (single && !q && is_blank(*p)) {
        // Blanks that only trail the name do not count.
        const char *r = p;
        while (is_blank(*r)) ++r;
        if (*r && *r != '\n') command_error("1941##Too many file names");
        break;
      }
      if (!seen && strchr(glob_chars, *p)) {
        seen = true;
        wants_glob = true;
      }
      one[0] = *p;
      add = one;
    }
    size_t n = strlen(add);
    // The limit that matters for the substituted text is this 1024-byte buffer: at most 1023 bytes
    // and the zero.
    if (o + n >= sizeof expansion) command_error("1942##Argument buffer overflow");
    memcpy(expansion + o, add, n);
    o += n;
  }
  expansion[o] = 0;
  if (wants_glob) {
    int count = 0;
    char **words = glob_names(expansion, &count);
    if (single) {
      // A pattern that matches several files can't name one file. Freeing words[0] releases the
      // text of all the words at once.
      if (count != 1) {
        if (words) {
          free(words[0]);
          free(words);
        }
        command_error("1941##Too many file names");
      }
      if (strlen(words[0]) > 2046) {
        free(words[0]);
        free(words);
        command_error("1940##Filename too long");
      }
      copy_limited(word_buffer, words[0], sizeof word_buffer);
      free(words[0]);
      free(words);
      return word_buffer;
    }
    // Every word is checked before the old list is freed, so a name that is too long leaves
    // file_vector and file_count as they were.
    for (int i = 0; i < count; ++i)
      if (strlen(words[i]) > 2046) {
        free(words[0]);
        free(words);
        command_error("1940##Filename too long");
      }
    if (owned_list) {
      free(owned_list[0]);
      free(owned_list);
    }
    owned_list = words;
    owned_count = count;
    file_vector = words;
    file_count = count;
    file_vector_owned = 1;
    return 0;
  }
  // No pattern: quotes and the backslashes before special characters go.
  size_t k = 0;
  for (const char *p = expansion; *p; ++p) {
    if (*p == '"') continue;
    if (*p == '\\' && p[1] && strchr(glob_chars, p[1])) ++p;
    word_buffer[k++] = *p;
  }
  word_buffer[k] = 0;
  if (k > 2046) command_error("1940##Filename too long");
  return word_buffer;
}

// Takes a name from *text and moves *text past it. Mode bits: 0x1 skips blanks, returns NULL if no
// name follows and expands the name; 0x2 makes it the current name; 0x4 leaves both remembered
// names alone; 0x8 accepts "!" and a command. The result is in static storage that a later call
// reuses.
char *file_argument(char **text, int mode) {
  char *p = *text;
  if (mode & 0x1) {
    p = skip_blanks(p);
    if (is_command_end(*p)) {
      *text = p;
      return 0;
    }
  }
  static char name[LINE_MAX_TEXT];
  // A command runs to the end of the line, "|" included, since the shell needs its own pipes. For
  // a file name an unquoted "|" ends the argument.
  if ((mode & 0x8) && *p == '!') {
    size_t n = 0;
    while (*p && *p != '\n' && n < sizeof name - 1) name[n++] = *p++;
    name[n] = 0;
    *text = p;
    return name;
  }
  size_t n = 0;
  bool q = false;
  char *start = p;
  while (*p && *p != '\n' && (q || *p != '|')) {
    if (*p == '"') q = !q;
    ++p;
  }
  char *end = p;
  while (end > start && is_blank(end[-1])) --end;
  for (char *s = start; s < end; ++s) {
    if (*s == '"') q = !q;
    if (n >= 2047) command_error("1940##Filename too long");
    name[n++] = *s;
  }
  name[n] = 0;
  q = false;
  // Runs after trailing blanks are cut, so a blank outside quotes must separate two names: a b is
  // refused, "a b" in quotes passes.
  for (char *s = name; *s; ++s) {
    if (*s == '"') q = !q;
    else if (!q && is_blank(*s)) command_error("1941##Too many file names");
  }
  *text = p;
  if (opt_restrict && restricted_name(name)) command_error("1908##Restricted@environment");
  char *result = name;
  if (mode & 0x1) result = expand_names(name, 1);
  if (!(mode & 0x4)) {
    if (!file_name[0] || (mode & 0x2)) set_file_name(result);
    else if (strcmp(result, file_name)) {
      copy_limited(alternate_name, result, sizeof alternate_name);
      alternate_line = 0;
    }
  }
  return result;
}

void set_file_name(const char *name) {
  // The copy lets a caller pass alternate_name or file_name itself, both of which are overwritten
  // below.
  static char copy[LINE_MAX_TEXT];
  copy_limited(copy, name, sizeof copy);
  if (alternate_name[0] && !strcmp(copy, alternate_name)) return_line = (int32_t)alternate_line;
  else return_line = -1;
  if (strcmp(copy, file_name)) {
    copy_limited(alternate_name, file_name, sizeof alternate_name);
    alternate_line = current_line;
    copy_limited(file_name, copy, sizeof file_name);
    write_name_file(file_name[0] ? file_name : "NoFilename");
    set_title_file(file_name);
  }
  // The buffer does not hold this file yet; edit_file sets the flag again.
  edited_flag = 0;
}

void close_input(FILE *fp, int is_pipe) {
  // A stream from popen needs pclose, which also waits for its command to finish.
  if (is_pipe) pclose(fp);
  else fclose(fp);
}

// Returns NULL if the open fails, but with a key set it returns a pipe, which opens even when the
// file does not exist. The caller must remember whether it got a pipe, for close_input.
FILE *open_input(const char *name, int is_command) {
  if (is_command) return m_popen(name, "r", opt_shell, opt_shellopt);
  if (crypt_key) return crypt_pipe(name, "r");
  FILE *fp = fopen(name, "rb");
  // The loader takes 16 KB at a time: read the file in blocks that size.
  if (fp) setvbuf(fp, 0, _IOFBF, 16384);
  return fp;
}

namespace {
// What a cleanup needs to close a stream. It lives on the stack of the function that pushed it, so
// it must be popped before that function returns.
struct open_stream {
  FILE *fp;
  int is_pipe;
  int32_t after;      // a load: -1 a new edit, else the line read after
  uint32_t before;    // the line count before it
};
void close_stream(void *arg) {
  open_stream *s = (open_stream *)arg;
  close_input(s->fp, s->is_pipe);
}
// A load that fails midway leaves part of the file: a new edit is no
// longer the file (a write without "!" does not put that part over it), and
// lines read into the buffer count as a change.
void abandon_load(void *arg) {
  open_stream *s = (open_stream *)arg;
  close_stream(s);
  if (s->after < 0) edited_flag = 0;
  else if (line_count() != s->before) ++change_count;
}
}  // namespace

// Loads a stream opened for a command and closes it on every path: an
// error during the load (the line limit, an interrupt, the temporary files)
// must not leave the stream open or its command waiting.
uint32_t load_stream(FILE *fp, int32_t after, const char *name, int quiet, int is_pipe) {
  // The line count is taken before loading, so that abandon_load can tell whether any line went
  // in.
  open_stream s = {fp, is_pipe, after, line_count()};
  push_cleanup(abandon_load, &s);
  uint32_t last = load_file(fp, after, name, quiet, 0);
  // Popped before the close, so that a later error does not close the same stream twice.
  pop_cleanup();
  close_input(fp, is_pipe);
  return last;
}

// Replaces the buffer with the named file without asking about unsaved changes; that is up to the
// caller. set_file_name has to run first, because it saves current_line as the alternate line and
// this function sets it to 0.
void edit_file(const char *name) {
  set_busy(1);
  quit_warnings = 0;
  clear_buffer();
  current_line = 0;
  change_count = 0;
  if (screen_mode != SM_LINE && curses_up) reset_shell_mode();
  if (!readonly_from_cmdline) {
    opt_readonly = 0;
    // Tries write access without creating anything. A missing file (errno 2) is not read-only; any
    // other failure makes it so.
    int fd = open(name, O_WRONLY);
    if (fd >= 0) close(fd);
    else if (errno != 2) opt_readonly = 1;
  }
  errno = 0;
  FILE *fp = open_input(name, 0);
  if (fp && crypt_key) {
    // The filter's failure to read shows only as an empty result.
  }
  struct stat st;
  // With a key the stream is a pipe to the filter, so only stat can show that the file is not
  // there.
  bool missing = !fp || (crypt_key && stat(name, &st) != 0);
  if (missing) {
    int err = errno;
    if (fp) {
      pclose(fp);
      err = 2;
    }
    buffer_reset();
    if (screen_mode != SM_LINE && curses_up) reset_prog_mode();
    set_busy(0);
    if (err == 2 || err == 3) {
      // A new file counts as edited, so the first plain write to its name is not stopped by
      // check_overwrite.
      edited_flag = 1;
      if (!opt_quiet) {
        show_message("1967##\"%s\" [New file]", name);
        if (screen_mode == SM_LINE) status_reset(-1);
      }
      buffer_empty = 1;
      sync_cursor();
      return;
    }
    // The calls since the failed open may have changed errno, so the saved value is put back for
    // the report.
    errno = err;
    system_error(name);
  }
  // Set before the load because abandon_load clears it again if the load fails.
  edited_flag = 1;
  uint32_t last = load_stream(fp, -1, name, 0, crypt_key != 0);
  if (screen_mode != SM_LINE && curses_up) reset_prog_mode();
  if (screen_mode == SM_LINE) {
    current_line = last;
  } else {
    uint32_t n = line_count();
    int32_t r = return_line;
    current_line = r > 0 ? ((uint32_t)r > n ? n : (uint32_t)r) : (n ? 1 : 0);
    if (!current_line && n) current_line = 1;
  }
  sync_cursor();
  remember_cursor();
  set_busy(0);
}

void read_file_command(char *text) {
  set_busy(1);
  char *p = text;
  char *name = file_argument(&p, 0x9);
  bool is_cmd = name && name[0] == '!';
  static char what[LINE_MAX_TEXT];
  if (!name) {
    if (!file_name[0]) command_error("1904##No file|No current filename");
    copy_limited(what, file_name, sizeof what);
  } else if (is_cmd) {
    copy_limited(what, name, sizeof what);
  } else {
    // A leading backslash lets a file name start with "!": "\!x" reads the file "!x" instead of
    // running x.
    copy_limited(what, name[0] == '\\' ? name + 1 : name, sizeof what);
  }
  uint32_t line = addr_count ? addr1 : current_line;
  if (line) check_line(line);
  ltsave(line ? line : 1);
  FILE *fp;
  bool quiet = false;
  if (is_cmd && strcmp(what, file_name)) {
    char *cmd = expand_bang(what + 1);
    fflush(stdout);
    fp = m_popen(cmd + 1, "r", opt_shell, opt_shellopt);
    quiet = true;
    if (!fp) system_error(cmd + 1);
  } else {
    fp = open_input(what, 0);
    if (!fp) system_error(what);
  }
  uint32_t before = line_count();
  // quiet is true just for a command, so it also tells load_stream that the stream is a pipe; a
  // key makes a file's stream one too.
  uint32_t last = load_stream(fp, (int32_t)line, what, quiet, quiet || crypt_key != 0);
  uint32_t added = line_count() - before;
  addr2 = last;
  if (screen_mode == SM_LINE) current_line = last;
  else current_line = added ? line + 1 : (line ? line : 1);
  if (added) ++change_count;
  buffer_empty = line_count() == 0;
  set_busy(0);
}

// Returns only if the write may go on. Mode 0 asks access whether the file exists, not whether it
// can be written.
void check_overwrite(const char *name) {
  if (opt_writeany) return;
  if (access(name, 0) == 0) {
    show_message("\"%s\"", name);
    command_error("1972##File exists@- use \"w! %s\" to overwrite", name);
  }
}

// Writes the addressed lines, or the whole buffer without an address, to the current file, a named
// file or a "!" command. Overwrite and read-only checks come before the open, since opening for
// "wb" already empties the file.
void write_command(char *text, int append, int force) {
  set_busy(1);
  char *p = text;
  char *name = file_argument(&p, 0x9);
  bool is_cmd = name && name[0] == '!';
  static char target[LINE_MAX_TEXT];
  if (!name) {
    if (!file_name[0]) command_error("1904##No file|No current filename");
    copy_limited(target, file_name, sizeof target);
    if (opt_readonly && !force) {
      show_message("\"%s\"", target);
      command_error("1969##File is read only");
    }
    if (!append && !force && !edited_flag) check_overwrite(target);
  } else if (is_cmd) {
    copy_limited(target, name, sizeof target);
  } else {
    copy_limited(target, name[0] == '\\' ? name + 1 : name, sizeof target);
    // Another existing file needs force, and so does the current name while the buffer does not
    // stand for it.
    if (!append && !force && (strcmp(target, file_name) || !edited_flag)) check_overwrite(target);
  }
  uint32_t n = line_count();
  if (addr_count == 0) {
    // An empty buffer gives 0 and 0, and the zero addr1 skips the write loop below.
    addr1 = n ? 1 : 0;
    addr2 = n;
  } else {
    default_range();
  }
  FILE *fp;
  const char *shown = target;
  bool is_new = false;
  if (is_cmd) {
    char *cmd = expand_bang(target + 1);
    begin_line_output();
    fflush(stdout);
    fp = m_popen(cmd + 1, "wb", opt_shell, opt_shellopt);
    if (!fp) system_error(cmd + 1);
  } else {
    // Asked before the open, which would create the file and make it look old.
    is_new = access(target, 0) != 0;
    if (crypt_key) fp = crypt_pipe(target, "w");
    else fp = fopen(target, append ? "ab" : "wb");
    if (!fp) system_error(target);
    // Whole chunks to the file: a write call per kilobyte costs more than
    // the lines' copying.
    if (!is_cmd && !crypt_key) setvbuf(fp, 0, _IOFBF, 16384);
  }
  if (screen_mode != SM_LINE && curses_up) reset_shell_mode();
  long chars = 0, lines = 0;
  static char line[LINE_MAX_TEXT];
  bool failed = false;
  // An error while the lines are taken (the temporary files) closes the
  // stream first.
  open_stream stream = {fp, is_cmd || crypt_key, 0, 0};
  push_cleanup(close_stream, &stream);
  if (!(screen_mode != SM_LINE && buffer_empty) && addr1) {
    for (uint32_t i = addr1; i <= addr2; ++i) {
      get_line(i, line);
      size_t len = strlen(line);
      if (fwrite(line, 1, len, fp) != len || fputs(opt_tosscr ? "\r\n" : "\n", fp) < 0) {
        failed = true;
        break;
      }
      // The line end counts as one character even when "\r\n" is written: lines "ab" and "c" count
      // as 5.
      chars += (long)len + 1;
      ++lines;
      if ((lines & 255) == 0) pump_messages();
    }
  }
  pop_cleanup();
  // Flushing brings out errors still hidden in the stream's buffer, such as a full disk, while
  // ferror recalls earlier ones.
  if (fflush(fp) != 0 || ferror(fp)) failed = true;
  int closed = (is_cmd || crypt_key) ? pclose(fp) : fclose(fp);
  // Only a plain file's close counts as a write error; for a pipe the result is the command's exit
  // status, which may be nonzero for its own reasons.
  if (!(is_cmd || crypt_key) && closed != 0) failed = true;
  if (screen_mode != SM_LINE && curses_up) reset_prog_mode();
  if (failed) system_error("1971##Write error (out of space?)");
  if (!is_cmd && addr1 <= 1 && addr2 == n) change_count = 0;
  if (!is_cmd && !strcmp(target, file_name) && !append) edited_flag = 1;
  if (!is_cmd && !opt_quiet) {
    show_message("\"%s\"", shown);
    if (is_new) show_message("1923##[New File]");
    if (opt_terse) show_message("%ld/%ld", lines, chars);
    else show_message("1925##%ld lines, %ld characters", lines, chars);
    if (screen_mode == SM_LINE) status_reset(-1);
  }
  set_busy(0);
}

void write_whole_buffer(char *text, int append, int force) {
  // Without an address write_command picks the whole buffer, whatever range an earlier command
  // left.
  addr_count = 0;
  write_command(text, append, force);
}

void quit_editor(int force) {
  if (!force) {
    if (change_count && !opt_quiet)
      command_error("1903##No write@since last change (:%s! overrides)", "quit");
    // Files after the current one: with 3 files at index 0 it is 2, so the first quit is refused
    // and the next goes through. An empty list gives -1 and no warning.
    int left = file_count - file_index - 1;
    if (left > 0 && quit_warnings == 0) {
      ++quit_warnings;
      command_error("2768##%d more file%s@to edit", left, left == 1 ? "" : "s");
    }
  }
  editor_exit(0);
}

// Moves to another file of the list: the first for id 24, a new list's first if names follow, else
// the next one. Returns the text after what it used.
char *next_command(char *text, int id) {
  char *p = skip_blanks(text);
  plus_text = 0;
  if (id == 15 && *p == '+') p = skip_plus_command(p);
  char *plus = plus_text;
  if (change_count && !bang) {
    if (opt_autowrite) {
      char none[] = "";
      // An error in this write does not return here, so the buffer is not replaced unless it was
      // saved.
      write_whole_buffer(none, 0, 0);
    } else {
      command_error("1903##No write@since last change (:%s! overrides)",
                    id == 24 ? "rewind" : id == 38 ? "wn" : "next");
    }
  }
  if (id == 24) {
    if (file_count == 0) command_error("1914##No more files@to edit");
    file_index = 0;
  } else if (!is_command_end(*p)) {
    char list[LINE_MAX_TEXT];
    size_t n = 0;
    while (!is_command_end(*p) && n < sizeof list - 1) list[n++] = *p++;
    list[n] = 0;
    if (opt_restrict && restricted_name(list)) command_error("1908##Restricted@environment");
    // Replaces file_vector and file_count, so the index starts again at 0.
    expand_names(list, 0);
    show_message("1893##%d files to edit", file_count);
    file_index = 0;
    if (!file_count) command_error("1914##No more files@to edit");
  } else {
    if (file_index + 1 >= file_count) command_error("1914##No more files@to edit");
    ++file_index;
  }
  static char name[LINE_MAX_TEXT];
  copy_limited(name, file_vector[file_index], sizeof name);
  // The order matters: set_file_name records the line being left, and edit_file then resets it.
  set_file_name(name);
  edit_file(name);
  if (plus) {
    static char cmd[LINE_MAX_TEXT];
    copy_limited(cmd, plus, sizeof cmd);
    // A "+" with no command after it goes to the last line.
    if (!*cmd) current_line = line_count();
    else execute_command(cmd);
  }
  return p;
}

void args_command(void) {
  for (int i = 0; i < file_count; ++i)
    show_message(i == file_index ? "[%s]" : "%s", file_vector[i]);
}

void show_file_status(void) {
  if (file_name[0]) show_message("\"%s\"", file_name);
  else show_message("1927##No File");
  if (opt_readonly) show_message("1926##[Read Only]");
  if (!edited_flag && file_name[0]) show_message("2751##[Not edited]");
  if (change_count) show_message("2752##[Modified]");
  uint32_t n = line_count();
  uint32_t line = screen_mode != SM_LINE ? visual_state.cursor_line : current_line;
  if (screen_mode != SM_LINE && buffer_empty) n = 0;
  show_message("1928##line %u of %u --%ld%%--", line, n, (long)line * 100 / (long)(n ? n : 1));
}

// Returns 0 on success and -1 if no directory could be entered. "-" goes back to the previous
// directory, and does nothing if there is none.
int change_dir(const char *name) {
  static char here[LINE_MAX_TEXT];
  if (!getcwd(here, sizeof here)) here[0] = 0;
  const char *target = name;
  int r = -1;
  if (!*name) {
    if (!opt_home[0]) command_error("2756##Environment variable HOME not defined.");
    target = opt_home;
    r = chdir(target);
  } else if (!strcmp(name, "-")) {
    if (!previous_dir[0]) return 0;
    static char prev[LINE_MAX_TEXT];
    copy_limited(prev, previous_dir, sizeof prev);
    target = prev;
    r = chdir(target);
  } else {
    bool relative = !(name[0] == '/' || name[0] == '\\' || (name[0] && name[1] == ':'));
    // Only a relative name other than "." and ".." is looked up along opt_cdpath. The first entry
    // that works wins, and the name itself is tried last. strtok cuts up its input, hence the
    // copy.
    if (relative && strcmp(name, ".") && strcmp(name, "..") && opt_cdpath[0]) {
      char list[OPT_STRING_SIZE];
      copy_limited(list, opt_cdpath, sizeof list);
      for (char *e = strtok(list, ";"); e && r < 0; e = strtok(0, ";")) {
        char *joined = m_pathjoin(e, name);
        if (joined) {
          r = chdir(joined);
          free(joined);
        }
      }
    }
    if (r < 0) r = chdir(name);
  }
  if (r < 0) return -1;
  // Saved only after a successful change, so a failed one leaves the target of "-" alone.
  copy_limited(previous_dir, here, sizeof previous_dir);
  char now[LINE_MAX_TEXT];
  if (getcwd(now, sizeof now)) copy_limited(opt_pwd, now, OPT_STRING_SIZE);
  return 0;
}

// Quotes a name as one shell word and returns its length without the final zero. room must be at
// least 1.
int quote_for_shell(char *out, int room, const char *name) {
  m_shellsel();
  bool posix = m_shellsw && !strcmp(m_shellsw, "-c");
  int o = 0;
  auto put = [&](char c) {
    if (o < room - 1) out[o++] = c;
  };
  if (posix) {
    put('\'');
    for (const char *p = name; *p; ++p) {
      // Single quotes can't hold a single quote, so the string is closed, an escaped quote added
      // and the string reopened: it's becomes 'it'\''s'.
      if (*p == '\'') {
        put('\'');
        put('\\');
        put('\'');
        put('\'');
      } else {
        put(*p);
      }
    }
    put('\'');
  } else {
    put('"');
    for (const char *p = name; *p; ++p)
      if (*p != '"') put(*p);
    put('"');
  }
  out[o] = 0;
  return o;
}

void key_prompt(void) {
  char *key = getpass("Key: ");
  // An empty answer keeps the former key. The key is duplicated because getpass reuses its own
  // buffer.
  if (key && *key) {
    free(crypt_key);
    crypt_key = strdup(key);
  }
}

// Runs the filter with the file redirected to or from it: reading a.c with key k gives crypt -t
// 'k' <'a.c' under a "-c" shell. crypt_key must be set, and the stream has to be closed with
// pclose.
FILE *crypt_pipe(const char *name, const char *mode) {
  static char cmd[LINE_MAX_TEXT * 3];
  char qkey[512], qname[LINE_MAX_TEXT * 2];
  quote_for_shell(qkey, sizeof qkey, crypt_key);
  quote_for_shell(qname, sizeof qname, name);
  bool reading = mode[0] == 'r';
  snprintf(cmd, sizeof cmd, "crypt%s %s %s%s", reading ? " -t" : "", qkey, reading ? "<" : ">", qname);
  return popen(cmd, reading ? "rb" : "wb");
}
