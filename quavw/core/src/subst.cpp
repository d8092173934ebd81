// Patterns, searches, substitute and global.
#include <ctype.h>
#include <stdlib.h>
#include <string.h>
#include "core.h"

namespace {

// Compiles editor patterns into regex slots, matches them within a line or across lines, and
// builds the substitute and global commands on top. compile_pattern fills a slot and points
// last_pattern at it; the searches and both commands fetch the pattern from there through
// need_pattern. A substitute keeps its replacement in a normalised form, which expand_replacement
// turns into text at a match, and write_result puts the finished line back. global_command marks
// lines first, then runs its command list on them, sharing next_global_line with replacements that
// span lines. Errors leave through command_error, which the code counts on not to return.
struct pattern_slot {
  regex_t re;
  // True only while re holds a successfully compiled expression, so it also says whether regfree
  // is due.
  bool used;
};
pattern_slot slots[2];
pattern_slot *last_pattern;       // the slot compiled most recently
// Points at a slot, not at a copy, so a later compile into that slot changes which pattern this
// stands for.
pattern_slot *last_subst_pattern; // the pattern of the last substitute that ran
char prev_replacement[260];
bool prev_replacement_set;
int ed_global, ed_confirm;        // remembered under edcompatible
// The replacement in normalised form: a bare & is the match and \& a plain ampersand, whatever
// opt_magic was when it was typed.
char current_replacement[260];

// The global command's list: lines, each its own text.
char global_list[LINE_MAX_TEXT + 8];
// global_list_len counts the list's bytes and global_read is the offset of the next unread one; a
// command that takes continuation lines moves the same offset as the global loop.
size_t global_list_len;
size_t global_read;
char global_line[LINE_MAX_TEXT];
char continuation[LINE_MAX_TEXT];

void emit(char *buf, int &k, int c) {
  // Callers hold 260 bytes and add the terminator themselves, so at most 255 characters go in.
  if (k >= 255) command_error("1932##Regular expression too complicated");
  buf[k++] = (char)c;
}

// A bracket expression copied as it stands; p is at the "[".
const char *copy_bracket(const char *p, int delimiter, char *buf, int &k) {
  emit(buf, k, *p++);
  if (*p == '^') emit(buf, k, *p++);
  // A "]" straight after "[" or "[^" is a member of the set, not its end, so it has to be copied
  // before the loop looks for the closing one.
  if (*p == ']') emit(buf, k, *p++);
  while (*p && *p != ']' && *p != '\n') {
    // Only an escaped delimiter loses its backslash here. A bare delimiter inside the brackets is
    // copied as well, so /[/]/ is one complete pattern.
    if (*p == '\\' && p[1] == delimiter) {
      emit(buf, k, delimiter);
      p += 2;
      continue;
    }
    emit(buf, k, *p++);
  }
  if (*p == ']') emit(buf, k, *p++);
  return p;
}

regex_t *need_pattern() {
  // last_pattern can point at a slot whose latest compile failed, so the used flag is tested as
  // well as the pointer.
  if (!last_pattern || !last_pattern->used)
    command_error("2002##No previous re|No previous regular expression");
  return &last_pattern->re;
}

void emit_repl(char *out, int &k, int c) {
  if (k >= 256) command_error("1931##Replacement pattern too long - limit %d characters", 257);
  out[k++] = (char)c;
}

void emit_previous(char *out, int &k) {
  for (const char *q = prev_replacement; *q; ++q) emit_repl(out, k, *q);
}

// Expansion state of the case changes.
struct case_state {
  int one;      // 'u' or 'l' for the next character
  int all;      // 'U' or 'L' while on
  int left;     // characters left for the all-change
};

int apply_case(case_state &cs, int c) {
  if (cs.one) {
    c = cs.one == 'u' ? toupper(c) : tolower(c);
    cs.one = 0;
  } else if (cs.all && cs.left > 0) {
    c = cs.all == 'U' ? toupper(c) : tolower(c);
    --cs.left;
  }
  return c;
}

void out_char(char *out, int &o, int room, int c) {
  // One byte of room is held back, so the caller can always store the terminator at out[o].
  if (o >= room - 1) command_error("2754##Too long|Result of subsitute would produce a line too long");
  out[o++] = (char)c;
}

// Writes a substituted line back: its first piece replaces the line, each
// newline starts a further line after it. Returns the lines added.
uint32_t write_result(uint32_t line, char *result) {
  uint32_t added = 0;
  char *piece = result;
  char *nl = strchr(piece, '\n');
  if (nl) *nl = 0;
  uint32_t old = line_offset(line);
  uint32_t off = put_line(piece);
  // Marks are tied to a text's offset, so they are carried from the old offset to that of the
  // first piece before the line is switched over.
  move_marks(old, off);
  set_line_offset(line, off);
  while (nl) {
    piece = nl + 1;
    nl = strchr(piece, '\n');
    if (nl) *nl = 0;
    off = put_line(piece);
    insert_line_offset(line + added, off);
    ++added;
  }
  return added;
}

}  // namespace

// Returns null where need_pattern would raise an error, for callers that can do without a pattern.
regex_t *last_pattern_re(void) { return last_pattern && last_pattern->used ? &last_pattern->re : 0; }

void use_substitute_pattern(void) {
  if (last_subst_pattern) last_pattern = last_subst_pattern;
}

char *compile_pattern(char *text, int delimiter, int slot) {
  if (isalnum((unsigned char)delimiter))
    command_error("2755##Bad RE delim|Regular expressions cannot be delimited by letters or digits");
  const char *p = text;
  // An empty pattern means the previous one: last_pattern stays as it is, and need_pattern raises
  // the error if there is none.
  if (*p == delimiter || *p == '\n' || *p == 0) {
    need_pattern();
    if (*p == delimiter) ++p;
    return (char *)p;
  }
  char buf[260];
  int k = 0;
  while (*p && *p != delimiter && *p != '\n') {
    int c = (unsigned char)*p;
    // regcomp gets the text in magic form. Without opt_magic a plain character of these three
    // gains a backslash and an escaped one loses it, so a.c becomes a\.c and a\.c becomes a.c.
    if (c == '*' || c == '.' || c == '~') {
      if (!opt_magic) emit(buf, k, '\\');
      emit(buf, k, c);
      ++p;
    } else if (c == '[') {
      if (opt_magic) {
        p = copy_bracket(p, delimiter, buf, k);
      } else {
        emit(buf, k, '\\');
        emit(buf, k, '[');
        ++p;
      }
    } else if (c == '\\') {
      int n = (unsigned char)p[1];
      if (n == '*' || n == '.' || n == '~') {
        if (opt_magic) emit(buf, k, '\\');
        emit(buf, k, n);
        p += 2;
      } else if (n == '[') {
        if (opt_magic) {
          emit(buf, k, '\\');
          emit(buf, k, '[');
          p += 2;
        } else {
          // Without magic it is \[ that opens a set; p + 1 steps over the backslash because
          // copy_bracket expects to start at the "[".
          p = copy_bracket(p + 1, delimiter, buf, k);
        }
      } else if (n == delimiter) {
        // The backslash only kept the delimiter from ending the pattern, so it is dropped: /a\/b/
        // compiles as a/b.
        emit(buf, k, delimiter);
        p += 2;
      } else if (n == '\n' || n == 0) {
        command_error("1935##No newlines in re's|Can't escape newlines into regular expressions");
      } else {
        // Other escapes pass through as a pair. Taking both characters at once also means that in
        // /a\\/ the second backslash cannot escape the closing delimiter.
        emit(buf, k, '\\');
        emit(buf, k, n);
        p += 2;
      }
    } else {
      emit(buf, k, c);
      ++p;
    }
  }
  buf[k] = 0;
  if (*p == delimiter) ++p;
  pattern_slot &s = slots[slot];
  // The old expression is released and the slot marked unused before regcomp, so a failed compile
  // leaves an empty slot rather than a freed expression that looks usable.
  if (s.used) regfree(&s.re);
  s.used = false;
  if (regcomp(&s.re, buf, opt_ignorecase ? REG_ICASE : 0) != 0)
    command_error("440##Badly constructed regular expression");
  s.used = true;
  // Reached only after a successful compile. The return value points past the closing delimiter,
  // or at the newline or terminator if there was none.
  last_pattern = &s;
  return (char *)p;
}

int match_at(const char *line, int column) {
  regex_t *re = need_pattern();
  regmatch_t m;
  int len = (int)strlen(line);
  // A column equal to the length is still searched, because an empty match such as that of $ can
  // lie there.
  if (column > len) return -1;
  // REG_NOTBOL keeps ^ from matching in mid-line. Offsets come back relative to the start given:
  // searching "foo bar foo" for foo from column 3 yields 5, so the result is 8.
  if (regexec(re, line + column, 1, &m, column > 0 ? REG_NOTBOL : 0) != 0) return -1;
  return column + m.rm_so;
}

int match_before(const char *line, int column) {
  regex_t *re = need_pattern();
  regmatch_t m;
  int len = (int)strlen(line);
  int last = -1;
  // Walks forward from match to match and keeps the last one that starts before column. Stepping
  // on by one character also finds overlapping matches, and start <= len ends the walk after an
  // empty match at the line's end.
  for (int start = 0; start < column && start <= len;) {
    if (regexec(re, line + start, 1, &m, start > 0 ? REG_NOTBOL : 0) != 0) break;
    int s = start + m.rm_so;
    if (s >= column) break;
    last = s;
    start = s + 1;
  }
  return last;
}

uint32_t search_lines(int backward, uint32_t from) {
  regex_t *re = need_pattern();
  uint32_t n = line_count();
  regmatch_t m;
  for (uint32_t i = 1; i <= n; ++i) {
    int64_t line = backward ? (int64_t)from - i : (int64_t)from + i;
    if (!backward && line > (int64_t)n) {
      if (!opt_wrapscan)
        command_error("1917##No match to BOTTOM|Address search hit BOTTOM without matching pattern");
      line -= n;
    }
    if (backward && line < 1) {
      if (!opt_wrapscan)
        command_error("1916##No match to TOP|Address search hit TOP without matching pattern");
      line += n;
    }
    // Messages are pumped every 1024 lines so that an interrupt can arrive during a long search;
    // the flag is cleared first so that it does not also stop the next command.
    if ((i & 1023) == 0) {
      pump_messages();
      if (interrupted) {
        interrupted = 0;
        command_error("431##Interrupt");
      }
    }
    const char *t = line_text((uint32_t)line);
    if (regexec(re, t, 1, &m, 0) == 0) {
      last_match_column = m.rm_so;
      return (uint32_t)line;
    }
  }
  command_error("1902##Fail|Pattern not found");
}

char *parse_replacement(char *text, int delimiter) {
  char *p = text;
  // With edcompatible, a replacement of just % repeats the previous one, which is already
  // normalised and so is copied unchanged.
  if (opt_edcompatible && p[0] == '%' && (p[1] == delimiter || p[1] == '\n' || p[1] == 0)) {
    ++p;
    if (*p == delimiter) ++p;
    strcpy(current_replacement, prev_replacement);
    return p;
  }
  char out[260];
  int k = 0;
  for (;;) {
    int c = (unsigned char)*p;
    if (c == delimiter && c) {
      ++p;
      break;
    }
    if (c == 0) break;
    if (c == '\n') {
      // Inside a global command an unclosed replacement runs on into the next line of the command
      // list, with the newline kept as part of it.
      if (global_active) {
        char *next = next_global_line();
        if (next) {
          emit_repl(out, k, '\n');
          p = next;
          continue;
        }
      }
      break;
    }
    if (c == '&' || c == '~') {
      // Turns the typed form into the normalised one, so expand_replacement need not know
      // opt_magic. A ~ is resolved here, by copying in the previous replacement.
      if (!opt_magic) {
        emit_repl(out, k, '\\');
        emit_repl(out, k, c);
      } else if (c == '~') {
        emit_previous(out, k);
      } else {
        emit_repl(out, k, '&');
      }
      ++p;
      continue;
    }
    if (c == '\\') {
      int n = (unsigned char)p[1];
      if (n == '&' || n == '~') {
        if (opt_magic) {
          emit_repl(out, k, '\\');
          emit_repl(out, k, n);
        } else if (n == '~') {
          emit_previous(out, k);
        } else {
          emit_repl(out, k, '&');
        }
        p += 2;
        continue;
      }
      if (n == '\n') {
        // An escaped newline needs a further line: from the list under global, otherwise from
        // command input, which is possible only in line mode.
        char *next = 0;
        if (global_active) {
          next = next_global_line();
        } else if (screen_mode != SM_LINE) {
          command_error("1933##Can't escape newline in visual");
        } else {
          next = read_command(continuation, sizeof continuation);
        }
        emit_repl(out, k, '\n');
        if (!next) {
          // With no further line, p stops on the newline after the backslash, so the caller finds
          // the end of the command there.
          p += 1;
          break;
        }
        // p now points into global_line or continuation, so the pointer returned at the end need
        // not lie within text.
        p = next;
        continue;
      }
      if (n == 0) {
        emit_repl(out, k, '\\');
        ++p;
        continue;
      }
      emit_repl(out, k, '\\');
      emit_repl(out, k, n);
      p += 2;
      continue;
    }
    emit_repl(out, k, c);
    ++p;
  }
  out[k] = 0;
  // Stored only once the whole text has been parsed, so ~ could still read the old replacement
  // above and an error part-way leaves it intact.
  strcpy(prev_replacement, out);
  strcpy(current_replacement, out);
  prev_replacement_set = true;
  return p;
}

char *expand_replacement(const regmatch_t *m, const char *line, const char *replacement, char *out,
                         int room, int groups) {
  (void)line;
  int o = 0;
  case_state cs = {0, 0, 0};
  for (const char *r = replacement; *r; ++r) {
    int c = (unsigned char)*r;
    const char *from = 0, *to = 0;
    if (c == '&') {
      // The matched text is reached through the rm_sp and rm_ep pointers, not the offsets, so the
      // line argument is not needed.
      from = m[0].rm_sp, to = m[0].rm_ep;
    } else if (c == '\\') {
      int n = (unsigned char)r[1];
      if (!n) break;
      ++r;
      if (n >= '1' && n <= '9') {
        int g = n - '0';
        // m holds groups + 1 entries, entry 0 being the whole match: with two groups \2 is
        // accepted and \3 is an error.
        if (g >= groups + 1) command_error("2770##\\<digit> value too large");
        // A group that took no part in the match has a negative offset and adds nothing.
        if (m[g].rm_so >= 0) from = m[g].rm_sp, to = m[g].rm_ep;
        else continue;
      } else if (n == 'u' || n == 'l') {
        cs.one = n;
        continue;
      } else if (n == 'U' || n == 'L') {
        cs.all = n;
        cs.left = 9999;
        continue;
      } else if (n == 'e' || n == 'E') {
        cs.all = 0;
        cs.one = 0;
        continue;
      } else if (n == 'r') {
        // The newline written here later makes write_result start a new line.
        out_char(out, o, room, '\n');
        continue;
      } else {
        out_char(out, o, room, apply_case(cs, n));
        continue;
      }
    } else if (c == '\r' || c == '\n') {
      out_char(out, o, room, '\n');
      continue;
    } else {
      out_char(out, o, room, apply_case(cs, c));
      continue;
    }
    for (const char *q = from; q < to; ++q) out_char(out, o, room, apply_case(cs, (unsigned char)*q));
  }
  out[o] = 0;
  return out + o;
}

int substitute_line(uint32_t line, int once, uint32_t *line_number, int confirm) {
  (void)line;
  regex_t *re = need_pattern();
  // Recorded when a substitute runs, not when its pattern is compiled, so that
  // use_substitute_pattern can return to it after other searches.
  last_subst_pattern = last_pattern;
  int groups = re->re_nsub;
  regmatch_t *m = (regmatch_t *)malloc((size_t)(groups + 1) * sizeof(regmatch_t));
  if (!m) {
    char detail[128];
    copy_limited(detail, resolve_text("1961##for regular expression data."), sizeof detail);
    command_error("1907##Insufficient memory@%s", detail);
  }
  static char text[LINE_MAX_TEXT], out[LINE_MAX_TEXT + 4], piece[LINE_MAX_TEXT + 4];
  get_line(*line_number, text);
  int len = (int)strlen(text);
  int o = 0, pos = 0, count = 0, prev_end = -1;
  // pos may equal len, so that an empty match at the end of the line, as in s/$/x/, is still
  // found.
  while (pos <= len) {
    if (regexec(re, text + pos, (size_t)groups + 1, m, pos > 0 ? REG_NOTBOL : 0) != 0) break;
    int ms = pos + m[0].rm_so, me = pos + m[0].rm_eo;
    // Offsets are shifted to count from the start of text. Groups that did not match keep their
    // negative value, which expand_replacement tests.
    for (int g = 0; g <= groups; ++g)
      if (m[g].rm_so >= 0) m[g].rm_so += pos, m[g].rm_eo += pos;
    if (ms == me && ms == prev_end) {
      // An empty match right after a non-empty one is passed over.
      for (int i = pos; i <= ms && i < len; ++i) out_char(out, o, LINE_MAX_TEXT, text[i]);
      pos = ms + 1;
      prev_end = -1;
      continue;
    }
    for (int i = pos; i < ms; ++i) out_char(out, o, LINE_MAX_TEXT, text[i]);
    int answer = CONFIRM_YES;
    if (confirm) {
      // confirm_replace is handed the output built so far as a string, so it needs its terminator
      // before each question.
      out[o] = 0;
      regmatch_t whole = m[0];
      answer = confirm_replace(&whole, text, out);
      if (answer == CONFIRM_CANCEL) {
        // The array is released first because command_error does not return.
        free(m);
        command_error(0);
      }
    }
    if (answer == CONFIRM_YES) {
      char *e = expand_replacement(m, text, current_replacement, piece, LINE_MAX_TEXT, groups);
      for (char *q = piece; q < e; ++q) out_char(out, o, LINE_MAX_TEXT, *q);
      ++count;
    } else {
      for (int i = ms; i < me; ++i) out_char(out, o, LINE_MAX_TEXT, text[i]);
    }
    prev_end = me > ms ? me : -1;
    pos = me;
    if (once) break;
    // An empty match does not move pos, so one character is copied by hand; otherwise the same
    // match would be found for ever. At the end of the line pos is set past len to finish.
    if (ms == me) {
      if (pos >= len) {
        pos = len + 1;
        break;
      }
      out_char(out, o, LINE_MAX_TEXT, text[pos]);
      ++pos;
    }
  }
  free(m);
  // With no replacement made, or all of them declined, the stored line is left untouched.
  if (!count) return 0;
  for (int i = pos; i < len; ++i) out_char(out, o, LINE_MAX_TEXT, text[i]);
  out[o] = 0;
  // After a split, *line_number ends on the last of the new lines, so the caller can go on behind
  // them.
  uint32_t added = write_result(*line_number, out);
  *line_number += added;
  return count;
}

char *substitute_command(char *text, int kind) {
  char *p = text;
  default_range();
  ltsave(addr1);
  // Kind 0 reads a new pattern and replacement, kind 1 repeats with the last substitute's pattern,
  // and other kinds use whichever pattern was compiled last.
  if (kind == 0) {
    int delim = (unsigned char)*p++;
    if (!delim || delim == '\n') command_error("2002##No previous re|No previous regular expression");
    p = compile_pattern(p, delim, SLOT_SUBST);
    p = parse_replacement(p, delim);
  } else if (kind == 1) {
    use_substitute_pattern();
    if (opt_edcompatible && *p == 'r') {
      ++p;
      if (slots[SLOT_SEARCH].used) last_pattern = &slots[SLOT_SEARCH];
    }
    strcpy(current_replacement, prev_replacement);
  } else {
    strcpy(current_replacement, prev_replacement);
  }
  need_pattern();
  int g = 0, c = 0;
  // Under edcompatible the flags start from their remembered values and a letter flips them, so
  // typing g while it is on turns it off.
  if (opt_edcompatible) g = ed_global, c = ed_confirm;
  while (*p == 'g' || *p == 'c') {
    if (*p == 'g') g = opt_edcompatible ? !g : 1;
    else c = opt_edcompatible ? !c : 1;
    ++p;
  }
  if (opt_edcompatible) ed_global = g, ed_confirm = c;
  p = skip_blanks(p);
  if (isdigit((unsigned char)*p)) {
    // A count is taken from the last addressed line, not the first.
    addr1 = addr2;
    addr_count = 1;
    p = parse_count(p, 1);
    check_line(addr2);
  }
  check_flags(p);
  uint32_t total = 0, lines = 0;
  uint32_t end = addr2;
  for (uint32_t ln = addr1; ln <= end && ln <= line_count(); ++ln) {
    uint32_t at = ln;
    int k = substitute_line(ln, !g, &at, c);
    if (k) {
      total += (uint32_t)k;
      ++lines;
      ++change_count;
      end += at - ln;
      current_line = at;
      ln = at;
    }
    if (interrupted) {
      interrupted = 0;
      command_error("431##Interrupt");
    }
  }
  // Finding nothing is no error under global, nor with confirmation, where every match may have
  // been declined.
  if (total == 0 && !global_active && !c) command_error("1902##Fail|Pattern not found");
  if (!global_active && total > (uint32_t)opt_report) {
    if (lines == total || lines == 1) show_message("1975##%d substitutions", (int)total);
    else show_message("1974##%d substitutions on %d lines", (int)total, (int)lines);
  }
  return common_tail(p);
}

char *next_global_line(void) {
  // Returns null when the list is used up. The line is returned in global_line, which the next
  // call overwrites.
  if (global_read >= global_list_len) return 0;
  const char *s = global_list + global_read;
  const char *nl = (const char *)memchr(s, '\n', global_list_len - global_read);
  size_t n = nl ? (size_t)(nl - s) + 1 : global_list_len - global_read;
  memcpy(global_line, s, n);
  global_line[n] = 0;
  if (!nl) {
    global_line[n] = '\n';
    global_line[n + 1] = 0;
  }
  global_read += n;
  return global_line;
}

char *global_command(char *text, int invert) {
  uint32_t old = line_count();
  remember_cursor();
  if (addr_count == 0) {
    addr1 = 1;
    addr2 = old;
    addr_count = 2;
  }
  default_range();
  char *p = text;
  int delim = (unsigned char)*p;
  if (delim == ' ' || delim == '\t') command_error("1905##Extra chars|Extra characters at end of command");
  if (is_command_end(delim)) command_error("2002##No previous re|No previous regular expression");
  ++p;
  // The pattern also becomes last_pattern, so an empty pattern in the command list, as in
  // g/foo/s//bar/, means this one.
  p = compile_pattern(p, delim, SLOT_SUBST);
  // The command list: the rest of the line, continued over lines ending in
  // a backslash.
  size_t n = 0;
  for (;;) {
    size_t k = strlen(p);
    if (n + k >= LINE_MAX_TEXT) command_error("Global command too long");
    memcpy(global_list + n, p, k);
    n += k;
    // A line goes on only if a backslash comes directly before its newline. Both characters stay
    // in the list, where parse_replacement meets them again.
    bool continued = n >= 2 && global_list[n - 1] == '\n' && global_list[n - 2] == '\\';
    if (!continued) break;
    if (screen_mode != SM_LINE) command_error("Can't escape a newline in global from visual");
    char *more = read_command(continuation, sizeof continuation);
    if (!more) break;
    p = more;
  }
  if (n == 0 || global_list[n - 1] != '\n') global_list[n++] = '\n';
  global_list[n] = 0;
  global_list_len = n;
  ltsave(addr1);
  set_busy(1);
  regex_t *re = need_pattern();
  static char line[LINE_MAX_TEXT];
  // All lines are marked before a command runs, so the commands' own changes cannot alter which
  // lines are chosen. The mark is the top bit of the line's entry.
  for (uint32_t i = addr1; i <= addr2; ++i) {
    get_line(i, line);
    bool hit = regexec(re, line, 0, 0, 0) == 0;
    uint32_t e = line_entry(i);
    // The bit is also cleared on lines that are not chosen, so a mark left from an earlier run
    // cannot count.
    uint32_t want = (hit != (invert != 0)) ? (e | 0x80000000u) : (e & 0x7FFFFFFFu);
    if (want != e) set_line_entry(i, want);
    if (i % 100 == 0) {
      pump_messages();
      if (interrupted) {
        interrupted = 0;
        set_busy(0);
        command_error("431##Interrupt");
      }
    }
  }
  in_group = 1;
  global_active = 1;
  global_pos = addr1;
  global_end = addr2 + 1;
  uint32_t walked = 0;
  static char command[LINE_MAX_TEXT + 8];
  // global_pos, global_end and the line count are read again each round, so changes made to them
  // while a command runs take effect.
  while (global_pos < global_end && global_pos <= line_count()) {
    uint32_t ln = global_pos;
    uint32_t e = line_entry(ln);
    if (!(e & 0x80000000u)) {
      ++global_pos;
      continue;
    }
    // The mark is removed and the position moved on before the commands run, so the line is not
    // taken a second time.
    set_line_entry(ln, e & 0x7FFFFFFFu);
    current_line = ln;
    global_pos = ln + 1;
    global_read = 0;
    char *cmd;
    while ((cmd = next_global_line()) != 0) {
      // Works on a copy, because the command may itself call next_global_line and so overwrite
      // global_line.
      copy_limited(command, cmd, sizeof command);
      execute_command(command);
    }
    if (++walked % 100 == 0) {
      pump_messages();
      if (interrupted) {
        interrupted = 0;
        command_error("431##Interrupt");
      }
    }
  }
  set_busy(0);
  uint32_t count = line_count();
  if (current_line > count) current_line = count;
  // Must be cleared before report_line_change, which returns at once while in_group is set.
  in_group = 0;
  global_active = 0;
  report_line_change(old, "global");
  return text + strlen(text);
}

void report_line_change(uint32_t old_count, const char *name) {
  if (in_group) return;
  uint32_t n = line_count();
  int keep = opt_terse;
  if (screen_mode != SM_LINE) opt_terse = 1;
  char format[LINE_MAX_TEXT];
  // The counts are compared before subtracting because they are unsigned. With opt_report at 5,
  // six added lines are reported and five are not.
  if (n > old_count && n - old_count > (uint32_t)opt_report) {
    copy_limited(format, message_text("1981##%d more lines@in file after %s"), sizeof format);
    // opt_terse is forced on outside line mode only while message_text picks the wording, and is
    // restored before the message is shown.
    opt_terse = keep;
    show_message(format, (int)(n - old_count), name);
  } else if (old_count > n && old_count - n > (uint32_t)opt_report) {
    copy_limited(format, message_text("1982##%d fewer lines@in file after %s"), sizeof format);
    opt_terse = keep;
    show_message(format, (int)(old_count - n), name);
  }
  opt_terse = keep;
}
