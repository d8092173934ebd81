// The input stack, key maps, abbreviations, function keys and the repeat
// recorder: every key the editor acts on comes through here.
#include <ctype.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include "core.h"

// Merges typed keys, map expansions, executed buffers and repeated commands into one stream.
// read_key takes from the top of input_stack while anything is stacked, from the terminal
// otherwise, and passes each result to the recorder. Above it, mapped_read_key matches keys
// through find_map and pushes the right side back, so an expansion is read like typing.
// expand_abbreviation does the same for a finished word. load_function_keys must run before a map
// is defined, because zeroed slots look used and leave none free.
struct map_entry map_tables[3][MAP_SLOTS + 1];
struct input_source *input_stack;
int recording;
int replaying;
int expansions_this_key;

#define ESC "\x1b"
// Each row gives a key code, a name, and the right sides for tables 0 and 1. Those for table 1
// leave insertion with an escape, and a closing a or i resumes it: up is escape, k, a. 0xFFFFFFFF
// marks a row to pass over and 0xFFFFFFFE ends the table.
struct function_key function_key_table[] = {
    {0x100026, "up", "k", ESC "ka"},
    {0x100028, "down", "j", ESC "ja"},
    {0x100025, "left", "h", ESC "ha"},
    {0x100027, "right", "l", ESC "la"},
    {0x100022, "npage", "\x06", ESC "\x06i"},
    {0x100021, "ppage", "\x02", ESC "\x02i"},
    {0x100024, "home", "H", ESC "Hi"},
    {0x100023, "end", "L", ESC "La"},
    {0x10002D, "insert", "i", ESC "l"},
    {0x10002E, "delete", "x", ESC "xi"},
    {0xFFFFFFFFu, "ll", 0, 0},
    {0x110009, "backtab", 0, 0},
    {0x10000C, "clear", "\x0c", 0},
    {0x120025, "ctrl-left", "0", ESC "0i"},
    {0x120027, "ctrl-right", "$", ESC "$a"},
    {0x100070, "1", 0, 0}, {0x100071, "2", 0, 0}, {0x100072, "3", 0, 0},
    {0x100073, "4", 0, 0}, {0x100074, "5", 0, 0}, {0x100075, "6", 0, 0},
    {0x100076, "7", 0, 0}, {0x100077, "8", 0, 0}, {0x100078, "9", 0, 0},
    {0x100079, "10", 0, 0}, {0x10007A, "11", 0, 0}, {0x10007B, "12", 0, 0},
    {0x10007C, "13", 0, 0}, {0x10007D, "14", 0, 0}, {0x10007E, "15", 0, 0},
    {0x10007F, "16", 0, 0}, {0x100080, "17", 0, 0}, {0x100081, "18", 0, 0},
    {0x100082, "19", 0, 0}, {0x100083, "20", 0, 0}, {0x100084, "21", 0, 0},
    {0x100085, "22", 0, 0}, {0x100086, "23", 0, 0}, {0x100087, "24", 0, 0},
    {0x120026, "ctrl-up", 0, 0}, {0x120028, "ctrl-down", 0, 0},
    {0x120024, "ctrl-home", 0, 0}, {0x120023, "ctrl-end", 0, 0},
    {0x120022, "ctrl-npage", 0, 0}, {0x120021, "ctrl-ppage", 0, 0},
    {0x140031, "alt-1", 0, 0}, {0x140032, "alt-2", 0, 0}, {0x140033, "alt-3", 0, 0},
    {0x140034, "alt-4", 0, 0}, {0x140035, "alt-5", 0, 0}, {0x140036, "alt-6", 0, 0},
    {0x140037, "alt-7", 0, 0}, {0x140038, "alt-8", 0, 0}, {0x140039, "alt-9", 0, 0},
    {0x140030, "alt-0", 0, 0},
    {0x140061, "alt-a", 0, 0}, {0x140062, "alt-b", 0, 0}, {0x140063, "alt-c", 0, 0},
    {0x140064, "alt-d", 0, 0}, {0x140065, "alt-e", 0, 0}, {0x140066, "alt-f", 0, 0},
    {0x140067, "alt-g", 0, 0}, {0x140068, "alt-h", 0, 0}, {0x140069, "alt-i", 0, 0},
    {0x14006A, "alt-j", 0, 0}, {0x14006B, "alt-k", 0, 0}, {0x14006C, "alt-l", 0, 0},
    {0x14006D, "alt-m", 0, 0}, {0x14006E, "alt-n", 0, 0}, {0x14006F, "alt-o", 0, 0},
    {0x140070, "alt-p", 0, 0}, {0x140071, "alt-q", 0, 0}, {0x140072, "alt-r", 0, 0},
    {0x140073, "alt-s", 0, 0}, {0x140074, "alt-t", 0, 0}, {0x140075, "alt-u", 0, 0},
    {0x140076, "alt-v", 0, 0}, {0x140077, "alt-w", 0, 0}, {0x140078, "alt-x", 0, 0},
    {0x140079, "alt-y", 0, 0}, {0x14007A, "alt-z", 0, 0},
    {0xFFFFFFFEu, 0, 0, 0},
};
#undef ESC

namespace {

// The repeat recorder: the last repeatable command's key and count, and
// the keys read while it ran.
int repeat_key;      // 0 nothing recorded, -1 the recording overflowed
int repeat_count;
char repeat_buf[130];
int repeat_end;
int last_buffer_executed;
const int max_expansions = 1000;

char *copy_text(const char *s) {
  if (!s) return 0;
  char *c = strdup(s);
  if (!c) {
    char d[128];
    copy_limited(d, resolve_text("1997##for mapping."), sizeof d);
    command_error("1907##Insufficient memory@%s", d);
  }
  return c;
}

bool named(const struct map_entry &e) { return e.key >= 256; }
// Free slots hold -1 and the slot after the table holds -2, so both fail this test.
bool used(const struct map_entry &e) { return e.key >= 0; }

// The characters that begin a left side in each table, so that a key no
// entry begins with is passed without a look through the table.
uint32_t first_chars[3][8];

// One bit per byte value: 'A' is 65, so it sets bit 1 of word 2. Rebuild after a key changes, or
// find_map turns away a new left side at its first character.
void index_table(int kind) {
  uint32_t *b = first_chars[kind];
  for (int i = 0; i < 8; ++i) b[i] = 0;
  for (int i = 0; i < MAP_SLOTS; ++i) {
    const struct map_entry &e = map_tables[kind][i];
    if (used(e) && !named(e)) b[e.key >> 5] |= 1u << (e.key & 31);
  }
}

// Whether an expansion of this entry is still on the stack.
bool expansion_stacked(const struct map_entry *e) {
  // pop_input_char unlinks a source with its last character. With a mapped to "ab", the a is read
  // while b still waits, so the entry counts as stacked and a is not expanded again.
  for (struct input_source *s = input_stack; s; s = s->next)
    if (s->from == e) return true;
  return false;
}

void too_many_expansions() {
  flush_input();
  command_error("431##Interrupt");
}

// The entry of exactly this left side: a character entry whose whole left
// side it is (also when a longer one beginning the same way comes first),
// else what the key lookup finds (a "#name"), else a named entry.
int find_slot(int kind, const char *lhs) {
  struct map_entry *t = map_tables[kind];
  if (lhs[0])
    for (int i = 0; i < MAP_SLOTS; ++i)
      if (used(t[i]) && !named(t[i]) && t[i].key == (unsigned char)lhs[0] && !strcmp(t[i].lhs ? t[i].lhs : "", lhs + 1))
        return i;
  struct map_entry *e = 0;
  // For tables 0 and 1, "#up" is looked up as '#' followed by "up" and gives the function key's
  // entry. A partial match is not accepted here.
  if (lhs[0] && find_map(kind, (unsigned char)lhs[0], lhs + 1, &e) == 1) return (int)(e - map_tables[kind]);
  if (find_named_map(kind, lhs, &e)) return (int)(e - map_tables[kind]);
  return -1;
}

}  // namespace

int is_word_char(int c) { return isalnum(c) || c == '_'; }

void load_function_keys(void) {
  for (int k = 0; k < 3; ++k) {
    for (int i = 0; i < MAP_SLOTS; ++i) map_tables[k][i] = {-1, 0, 0};
    map_tables[k][MAP_SLOTS] = {-2, 0, 0};
  }
  for (int i = 0; function_key_table[i].code != 0xFFFFFFFEu && i < MAP_SLOTS; ++i) {
    const struct function_key &f = function_key_table[i];
    if (f.code == 0xFFFFFFFFu) continue;
    // Both tables point at the same copy of the name, so neither may free it; remove_map leaves
    // the lhs of a function key entry alone.
    char *name = copy_text(f.name);
    map_tables[0][i] = {(int32_t)f.code, name, copy_text(f.command)};
    map_tables[1][i] = {(int32_t)f.code, name, copy_text(f.insert)};
  }
  for (int k = 0; k < 3; ++k) index_table(k);
}

// Returns 1 for a full match, -1 when the keys begin a longer left side, and 0 for none. The first
// slot that fits decides, so a longer entry in an earlier slot hides a later exact one. The entry
// found may have a null rhs.
int find_map(int kind, key_code key, const char *rest, struct map_entry **entry) {
  if (key < 0) return 0;
  // first_chars covers bytes alone, so codes from 256 up skip this test. So does '#' in tables 0
  // and 1, since it may begin a "#name" whose entry index_table leaves out.
  if (key < 256 && !(kind < 2 && key == '#') && !(first_chars[kind][key >> 5] & (1u << (key & 31))))
    return 0;
  struct map_entry *t = map_tables[kind];
  size_t rl = strlen(rest);
  for (int i = 0; i < MAP_SLOTS; ++i) {
    struct map_entry &e = t[i];
    if (!used(e)) continue;
    if (named(e)) {
      if (key == e.key) {
        *entry = &e;
        return 1;
      }
      if (kind < 2 && key == '#' && e.lhs) {
        if (!strcmp(rest, e.lhs)) {
          *entry = &e;
          return 1;
        }
        if (rl < strlen(e.lhs) && !strncmp(rest, e.lhs, rl)) {
          *entry = &e;
          return -1;
        }
      }
      continue;
    }
    if (e.key != key) continue;
    const char *l = e.lhs ? e.lhs : "";
    if (!strcmp(l, rest)) {
      *entry = &e;
      return 1;
    }
    if (kind < 2 && rl < strlen(l) && !strncmp(rest, l, rl)) {
      *entry = &e;
      return -1;
    }
  }
  return 0;
}

int find_named_map(int kind, const char *name, struct map_entry **entry) {
  struct map_entry *t = map_tables[kind];
  for (int i = 0; i < MAP_SLOTS; ++i)
    if (used(t[i]) && named(t[i]) && t[i].lhs && !strcmp(t[i].lhs, name)) {
      *entry = &t[i];
      return 1;
    }
  return 0;
}

void define_map(int kind, const char *lhs, const char *rhs) {
  if (kind < 2 && strlen(lhs) > 1 && isalpha((unsigned char)lhs[0]))
    command_error("1994##Too dangerous to map that.");
  if (!strcmp(lhs, rhs)) command_error("1995##No identity mappings allowed.");
  struct map_entry *t = map_tables[kind];
  int slot = find_slot(kind, lhs);
  if (slot < 0) {
    for (int i = 0; i < MAP_SLOTS; ++i)
      if (!used(t[i])) {
        slot = i;
        break;
      }
    if (slot < 0) command_error("1996##No more space for mapping.");
    // The left side is split: ";w" is stored as key ';' with lhs "w".
    t[slot].key = (unsigned char)lhs[0];
    t[slot].lhs = copy_text(lhs + 1);
    t[slot].rhs = 0;
  }
  // Copied before the old text is freed, so running out of memory leaves an existing mapping
  // whole. Freeing it does not disturb an expansion being read, as push_input made its own copy.
  char *r = copy_text(rhs);
  free(t[slot].rhs);
  t[slot].rhs = r;
  index_table(kind);
  note_map(kind, slot, 1);
}

void remove_map(int kind, const char *lhs) {
  int slot = find_slot(kind, lhs);
  if (slot < 0) command_error("1998##Mapping \"%s\" is not defined", lhs);
  struct map_entry &e = map_tables[kind][slot];
  if (!named(e)) {
    free(e.lhs);
    e.lhs = 0;
    e.key = -1;
  }
  free(e.rhs);
  e.rhs = 0;
  index_table(kind);
  note_map(kind, slot, 0);
}

void list_maps(int kind) {
  begin_line_output();
  for (int i = 0; i < MAP_SLOTS; ++i) {
    struct map_entry &e = map_tables[kind][i];
    if (!used(e) || !e.rhs) continue;
    if (named(e)) fputs("#", stdout);
    else if (e.key >= 1 && e.key <= 26) printf("^%c", e.key + 64);
    else fputs(m_printable(e.key), stdout);
    for (const char *p = e.lhs ? e.lhs : ""; *p; ++p) fputs(m_printable((unsigned char)*p), stdout);
    putchar('\t');
    for (const char *p = e.rhs; *p; ++p) fputs(m_printable((unsigned char)*p), stdout);
    putchar('\n');
  }
}

// Works in place, with r ahead of w by one byte for each escape dropped. With escape 22 and blank
// as delimiter, the bytes a, 22, blank, b, blank, c become "a b c", and the result points at the
// second blank. An escape in last place is kept as text.
char *unescape(char *text, int escape, const char *delimiters) {
  char *r = text, *w = text;
  while (*r) {
    if (*r == escape && r[1]) {
      ++r;
      *w++ = *r++;
      continue;
    }
    if (strchr(delimiters, *r)) break;
    *w++ = *r++;
  }
  // The text after the delimiter stays where it was.
  if (w < r) {
    char *end = r;
    // Move the delimiter and the rest down to the end of the copied text.
    memmove(w, end, strlen(end) + 1);
  }
  return w;
}

char *map_command(char *text, int kind) {
  char *p = skip_blanks(text);
  if (is_command_end(*p) && *p != '|') {
    list_maps(kind);
    return p;
  }
  if (*p == '|') {
    list_maps(kind);
    return p;
  }
  char *lhs = p;
  char *end = unescape(lhs, 22, " \t\n");
  if (!*end || *end == '\n') command_error("1901##Missing rhs");
  *end = 0;
  char *q = end + 1;
  while (is_blank(*q)) ++q;
  if (!*q || *q == '\n') command_error("1901##Missing rhs");
  char *rhs = q;
  char *rend = unescape(rhs, 22, "\n");
  // The delimiter is overwritten to end rhs and put back afterwards, so the caller can go on
  // parsing from it.
  char after = *rend;
  *rend = 0;
  if (kind == MAP_ABBREV)
    for (const char *c = lhs; *c; ++c)
      if (!is_word_char((unsigned char)*c)) command_error("2748##Abbreviate lhs must be a valid word");
  define_map(kind, lhs, rhs);
  *rend = after;
  return rend;
}

// ---------------------------------------------------------------- the stack

void push_input(int kind, const char *text, struct map_entry *from) {
  if (!text) {
    beep();
    return;
  }
  struct input_source *s = (struct input_source *)malloc(sizeof *s);
  char *copy = s ? strdup(text) : 0;
  if (!copy) {
    free(s);
    char d[128];
    copy_limited(d, resolve_text("1999##to push an input string."), sizeof d);
    command_error("1907##Insufficient memory@%s", d);
  }
  // Empty texts are not stacked, so a source always has an unread character. read_key relies on
  // this when it takes a non-empty stack to mean that a key is waiting.
  if (!*copy) {
    free(copy);
    free(s);
    return;
  }
  s->next = input_stack;
  s->kind = kind;
  s->text = copy;
  s->pos = copy;
  s->from = from;
  input_stack = s;
}

int pop_input_char(void) {
  pump_messages();
  while (input_stack) {
    struct input_source *s = input_stack;
    if (*s->pos) {
      int c = (unsigned char)*s->pos++;
      // The source goes with its last character, not one call later, so the pending tests and
      // expansion_stacked do not see a finished text as active.
      if (!*s->pos) {
        input_stack = s->next;
        free(s->text);
        free(s);
      }
      return c;
    }
    input_stack = s->next;
    free(s->text);
    free(s);
  }
  return 0;
}

void flush_input(void) {
  while (input_stack) {
    struct input_source *s = input_stack;
    input_stack = s->next;
    free(s->text);
    free(s);
  }
}

int command_input_pending(void) { return input_stack && input_stack->kind == INPUT_COMMAND; }
int mapped_input_pending(void) { return input_stack && input_stack->kind == INPUT_EXPANSION; }
int repeat_input_pending(void) { return input_stack && input_stack->kind == INPUT_REPEAT; }

// ---------------------------------------------------------------- reading

int line_mode_key(void) {
  if (!isatty(fileno(stdin))) return -1;
  int k = read_stdin_key();
  return k ? k : -1;
}

static void record_key(key_code c) {
  if (!recording) return;
  if ((c >= 1 && c <= 7) || (c >= 9 && c <= 255)) {
    // At the 129th byte the recording is marked as overflowed, and repeat_command then refuses it.
    // The 130 bytes of repeat_buf leave room for the terminator.
    if (repeat_end >= 128) repeat_key = -1;
    else repeat_buf[repeat_end++] = (char)c;
  } else if (c == 8 || c == QK_BACKSPACE) {
    if (repeat_end > 0) --repeat_end;
  }
}

key_code read_key(void) {
  key_code c;
  bool stacked = input_stack != 0;
  if (stacked) {
    if (interrupted) too_many_expansions();
    c = pop_input_char();
    if (curses_up && isendwin() == 0) wrefresh(stdscr);
  } else {
    // Reset when the stack has run dry, so the count covers everything a single typed key sets
    // off, executed buffers included.
    expansions_this_key = 0;
    if (curses_up && isendwin() == 0) c = wgetch(stdscr);
    else c = line_mode_key();
  }
  record_key(c);
  return c;
}

void trim_recording(int n) {
  repeat_end = repeat_end > n ? repeat_end - n : 0;
}

// Gathers keys in pending while they begin a left side, then stacks the right side of a full match
// and reads on from there. Kind 2 asks for plain keys without mapping.
key_code mapped_read_key(int kind) {
  char pending[256];
  int npend = 0;
  bool expanded = false;
  for (;;) {
    key_code key = read_key();
    if (kind == 2) return key;
    if (!opt_remap && expanded) return key;
    struct map_entry *e = 0;
    int r = find_map(kind, key, "", &e);
    if (r == 0 && (npend == 0 || key >= 256 || key < 0)) return key;
    if (r == 1 && npend == 0) {
      // fall through to the expansion below
    } else {
      if (key >= 256 || key < 0) return key;
      if (npend == 255) return key;
      pending[npend++] = (char)key;
      pending[npend] = 0;
      r = find_map(kind, (unsigned char)pending[0], pending + 1, &e);
      if (r == -1) continue;
      if (r == 0) {
        // The first key is handed out and the others go back to be read afresh. With ";w" mapped
        // and ";x" typed, ';' is returned and "x" stacked. Its recording is dropped because
        // read_key will record it again.
        if (npend > 1) {
          push_input(INPUT_EXPANSION, pending + 1, 0);
          trim_recording(npend - 1);
        }
        return (unsigned char)pending[0];
      }
    }
    // Function key entries stay in the table without a right side, so a match can still mean that
    // nothing is mapped.
    if (!e->rhs) return key;
    if (expansion_stacked(e)) {
      if (npend > 1) {
        push_input(INPUT_EXPANSION, pending + 1, 0);
        trim_recording(npend - 1);
        return (unsigned char)pending[0];
      }
      return npend ? (unsigned char)pending[0] : key;
    }
    // Stops maps that keep feeding each other. A right side ending in its own left side is caught
    // here too, since its source is already gone when that last character is looked up.
    if (++expansions_this_key > max_expansions || interrupted) too_many_expansions();
    // The left side was recorded as it was read, and the right side will be in turn; without this
    // a repeat would replay both. Function key codes are not recorded.
    if (!named(*e)) trim_recording(npend ? npend : 1);
    push_input(INPUT_EXPANSION, e->rhs, e);
    expanded = true;
    npend = 0;
  }
}

key_code expand_abbreviation(key_code key, char *line_start, char **insert_pos) {
  char *p = *insert_pos;
  char *end = p;
  while (end > line_start && !is_word_char((unsigned char)end[-1])) --end;
  // A 22 counts as part of the word. map_command admits no abbreviation with one, so a word
  // containing it stays as typed.
  char *start = end;
  while (start > line_start && (is_word_char((unsigned char)start[-1]) || start[-1] == 22)) --start;
  if (start == end) return key;
  // No abbreviation begins with the word's first character: none to look for.
  unsigned char c0 = (unsigned char)start[0];
  if (!(first_chars[MAP_ABBREV][c0 >> 5] & (1u << (c0 & 31)))) return key;
  char word[LINE_MAX_TEXT];
  size_t n = (size_t)(end - start);
  memcpy(word, start, n);
  word[n] = 0;
  struct map_entry *t = map_tables[MAP_ABBREV];
  struct map_entry *hit = 0;
  for (int i = 0; i < MAP_SLOTS; ++i)
    if (used(t[i]) && t[i].rhs && t[i].key == (unsigned char)word[0] && !strcmp(t[i].lhs ? t[i].lhs : "", word + 1)) {
      hit = &t[i];
      break;
    }
  if (!hit) return key;
  trim_recording((int)n);
  memmove(start, p, strlen(p) + 1);
  *insert_pos = start;
  held_changed();
  char k[2] = {(char)key, 0};
  // The latest push is read first, so the key that ended the word goes on before the right side
  // and is read after it.
  push_input(INPUT_EXPANSION, k, 0);
  push_input(INPUT_EXPANSION, hit->rhs, hit);
  return mapped_read_key(1);
}

// ---------------------------------------------------------------- repeat

void start_repeat(key_code key, int count) {
  if (recording || command_input_pending() || replaying) return;
  repeat_key = key;
  repeat_count = count;
  repeat_end = 0;
  recording = 1;
}

void stop_repeat(void) {
  if (!recording) return;
  recording = 0;
  repeat_buf[repeat_end] = 0;
}

// Also clears replaying, which stays set when the command run by repeat_command ends through
// command_error.
void reset_repeat(void) {
  recording = 0;
  repeat_buf[repeat_end] = 0;
  replaying = 0;
}

int recording_at_start(void) { return recording && repeat_end == 0; }

// Returns the recorder's own buffer, which the next recording overwrites. Called right after
// start_repeat, it cuts off the older text that insert_previous would push.
const char *recorded_text(void) {
  repeat_buf[repeat_end] = 0;
  return repeat_buf;
}

cursor_pair repeat_command(key_code key, int count) {
  (void)key;
  if (repeat_key == 0) command_error("2000##Nothing to repeat");
  if (repeat_key == -1) command_error("2001##Last repeatable command overflowed the repeat buffer");
  if (count == -1) count = repeat_count;
  // Stacked before the command runs, so the command reads its motion or text from the recording.
  // replaying keeps start_repeat from overwriting that recording meanwhile.
  push_input(INPUT_REPEAT, repeat_buf, 0);
  int k = repeat_key;
  replaying = 1;
  cursor_pair c = visual_command_table[k](k, count);
  replaying = 0;
  return c;
}

cursor_pair execute_buffer(key_code key, int count) {
  (void)key, (void)count;
  int name = read_key();
  if (name == '@') name = last_buffer_executed;
  if (name < 'a' || name > 'z') {
    beep();
    return visual_cursor();
  }
  struct yank_buffer *b = find_buffer(name);
  if (!b->lines || !b->lines->count) command_error("1929##Nothing in buffer '%c'.", name);
  if (++expansions_this_key > max_expansions || interrupted) too_many_expansions();
  static char line[LINE_MAX_TEXT + 2];
  for (uint32_t i = b->lines->count; i >= 1; --i) {
    buffer_get_line(b, i, line);
    if (b->whole) strcat(line, "\r");
    push_input(INPUT_COMMAND, line, 0);
  }
  last_buffer_executed = name;
  return visual_cursor();
}

int insert_previous(void) {
  // start_repeat sets repeat_end to 0 but leaves the bytes, so the previous text is there until
  // the first key recorded overwrites it.
  if (repeat_end != 0 || !repeat_buf[0]) {
    beep();
    return 0;
  }
  push_input(INPUT_REPEAT, repeat_buf, 0);
  return 1;
}
