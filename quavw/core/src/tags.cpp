// Tags: jumping to the definition of a name through the tags files.
#include <ctype.h>
#include <stdio.h>
#include <string.h>
#include "core.h"

namespace {

// Finds a name in the tags files, switches to the file its entry gives and moves to the address
// there. tag_command does the work: find_tag returns the rest of the matching line, which is split
// into file and address, and valid_address checks the address before the current file is left. The
// address is then evaluated by parse_address with opt_magic off and error_jump redirected, so that
// both can be restored on failure. tag_word_command takes the name from the text at the cursor,
// and previous_tag serves a command without a name.
char previous_tag[64];

// The rest of the line that holds the tag, or NULL.
char *find_tag(FILE *fp, const char *name) {
  // Static because the result points into it; the next call overwrites it.
  static char line[LINE_MAX_TEXT];
  size_t tl = (size_t)opt_taglength;
  while (fgets(line, sizeof line, fp)) {
    size_t n = strlen(line);
    if (n == sizeof line - 1 && line[n - 1] != '\n') {
      // An over-long line: the rest of it is not a tags line of its own.
      int c;
      while ((c = getc(fp)) != EOF && c != '\n') {
      }
    }
    char *sep = strpbrk(line, " \t");
    // A line without a blank or tab ends the search of this file, just as its end would.
    if (!sep) return 0;
    *sep = 0;
    // With a tag length set, only that many characters are compared.
    int cmp = tl ? strncmp(name, line, tl) : strcmp(name, line);
    if (cmp == 0) return sep + 1;
    // The files are taken to be sorted, so the search stops once the name sorts before the line:
    // looking for "main" ends at "move".
    if (cmp < 0) return 0;
  }
  return 0;
}

// Only a line number or a search, with an optional offset, may position.
bool valid_address(const char *a) {
  const char *p = a;
  if (isdigit((unsigned char)*p)) {
    while (isdigit((unsigned char)*p)) ++p;
  } else if (*p == '/' || *p == '?') {
    char d = *p++;
    while (*p && *p != d) {
      // Steps over an escaped character, so that \/ does not count as the closing delimiter.
      if (*p == '\\' && p[1]) ++p;
      ++p;
    }
    if (*p != d) return false;
    ++p;
  } else {
    return false;
  }
  if (*p == '+' || *p == '-') {
    // The digits after the sign may be absent, so /x/+ passes.
    ++p;
    while (isdigit((unsigned char)*p)) ++p;
  }
  while (is_blank(*p) || *p == '\r' || *p == '\n') ++p;
  // Nothing but blanks and line ends may follow, so an entry such as 12|d, which would add a
  // command, is refused.
  return *p == 0;
}

}  // namespace

void tag_init(void) {}

void tag_command(char *name, int force) {
  char want[64];
  // The name is cut to the tag length, or to 30 if none is set, and in either case to what fits in
  // want.
  size_t limit = opt_taglength > 0 ? (size_t)opt_taglength : 30;
  if (limit > sizeof want - 1) limit = sizeof want - 1;
  size_t n = 0;
  while (name[n] && name[n] != '\n' && n < limit) ++n;
  memcpy(want, name, n);
  want[n] = 0;
  if (strpbrk(want, " \t")) command_error("2009##Bad tag|Give one tag per line");
  if (!want[0]) {
    if (!previous_tag[0]) command_error("2009##Bad tag|Give one tag per line");
    strcpy(want, previous_tag);
  } else {
    strcpy(previous_tag, want);
  }
  // strtok writes into its argument, so the option's text is copied first.
  static char files[OPT_STRING_SIZE];
  copy_limited(files, opt_tags, sizeof files);
  static char entry[LINE_MAX_TEXT];
  bool found = false;
  for (char *f = strtok(files, " \t"); f && !found; f = strtok(0, " \t")) {
    // In restricted mode a path, a drive prefix or a leading dot is refused.
    if (opt_restrict && (strchr(f, '/') || strchr(f, '\\') || f[0] == '.' || (f[0] && f[1] == ':')))
      command_error("1908##Restricted@environment");
    FILE *fp = fopen(f, "r");
    if (!fp) command_error("2010##No tags file");
    char *rest = find_tag(fp, want);
    if (rest) {
      // Copied because rest points into find_tag's static line.
      copy_limited(entry, rest, sizeof entry);
      found = true;
    }
    fclose(fp);
  }
  if (!found) command_error("2011##%s: No such tag@in tags file", want);
  size_t el = strlen(entry);
  while (el && (entry[el - 1] == '\n' || entry[el - 1] == '\r')) entry[--el] = 0;
  char *p = entry;
  while (is_blank(*p)) ++p;
  char *file = p;
  while (*p && !is_blank(*p)) ++p;
  if (!is_blank(*p)) {
    static char line[LINE_MAX_TEXT + 64];
    snprintf(line, sizeof line, "%s\t%s", want, entry);
    command_error("1946##%.30s: Bad tag file entry", line);
  }
  *p++ = 0;
  while (is_blank(*p)) ++p;
  char *address = p;
  size_t al = strlen(address);
  while (al && (address[al - 1] == '\n' || address[al - 1] == '\r')) address[--al] = 0;
  // Checked before the file is switched, so that a bad entry leaves the current file in place.
  if (!valid_address(address)) command_error("1946##%.30s: Bad tag file entry", file);
  if (opt_restrict && (strchr(file, '/') || strchr(file, '\\') || (file[0] && file[1] == ':')))
    command_error("1908##Restricted@environment");
  remember_cursor();
  if (strcmp(file, file_name)) {
    // Clearing the count discards the claim of unsaved changes, so the checks below let the switch
    // go ahead.
    if (force) change_count = 0;
    if (change_count) {
      if (opt_autowrite) {
        char none[] = "";
        write_whole_buffer(none, 0, 0);
      } else if (!opt_quiet) {
        command_error("1903##No write@since last change (:%s! overrides)", "tag");
      }
    }
    if (screen_mode != SM_LINE) current_line = visual_state.cursor_line;
    static char target[LINE_MAX_TEXT];
    copy_limited(target, file, sizeof target);
    set_file_name(target);
    edit_file(target);
  }
  static char command[LINE_MAX_TEXT];
  copy_limited(command, address, sizeof command);
  int keep_magic = opt_magic;
  uint32_t keep_line = current_line;
  current_line = 0;
  opt_magic = 0;
  jmp_buf saved;
  // An error in parse_address would jump straight to the outer handler and leave opt_magic off.
  // The handler set here restores the state first and then raises the error again.
  memcpy(saved, error_jump, sizeof saved);
  if (setjmp(error_jump)) {
    memcpy(error_jump, saved, sizeof saved);
    opt_magic = keep_magic;
    if (!current_line) current_line = keep_line;
    command_error(0);
  }
  uint32_t line = 0;
  char *q = parse_address(0, command, &line, 0, -1);
  // Nothing was parsed as an address, so the earlier line is kept.
  if (q == command) line = keep_line;
  memcpy(error_jump, saved, sizeof saved);
  opt_magic = keep_magic;
  check_line(line);
  current_line = line;
  if (screen_mode != SM_LINE) sync_cursor();
}

cursor_pair tag_word_command(key_code key, int count) {
  (void)key, (void)count;
  char *p = held_cursor;
  while (is_blank(*p)) ++p;
  char name[32];
  int n = 0;
  while (is_word_char((unsigned char)*p)) {
    // Characters beyond the 30th are dropped but still stepped over, so the cursor ends behind the
    // whole word. An empty name makes tag_command use the previous tag.
    if (n < 30) name[n++] = *p;
    ++p;
  }
  name[n] = 0;
  held_cursor = p;
  // Edits still pending in the held line are stored before tag_command can switch files.
  store_held_line();
  tag_command(name, 0);
  if (line_count() == 0) ensure_one_line();
  redraw_window();
  return make_cursor(current_line ? current_line : 1, 0);
}
