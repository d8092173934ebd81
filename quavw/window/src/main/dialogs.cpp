// The modal dialogs of the Options, Edit and Macro menus. None changes the
// editor's state itself: the option dialogs issue the editor's own set
// commands for the values the user changed, Search & Replace composes a
// search or substitute command for the editor to read at its prompt, and
// the macros dialog runs the map parser and removals. Every dialog closes
// before its commands run, and they run under the guard, so a failing
// command never leaves a dialog half closed.
#include <ctype.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "dlgcommon.h"

namespace {

// ---------------------------------------------------------------------------
// Shared pieces

char issued[2048];

// The table ends at an entry with a null name. An unknown name gives null, and the option dialogs
// then skip that control.
option_entry *option_named(const char *name) {
  for (option_entry *r = option_table; r->name; ++r)
    if (!strcmp(r->name, name)) return r;
  return 0;
}

// A signed decimal number with optional blanks around it that fits an int.
bool parse_number(const char *text, int *out) {
  const char *p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool neg = false;
  // The sign is consumed while it is tested: "-5" leaves p on the 5 with neg true, "+5" leaves neg
  // false.
  if (*p == '+' || *p == '-') neg = *p++ == '-';
  if (!isdigit((unsigned char)*p)) return false;
  long long v = 0;
  while (isdigit((unsigned char)*p)) {
    v = v * 10 + (*p++ - '0');
    // The bound is one above INT_MAX so that 2147483648 lasts until the sign is applied, which
    // lets -2147483648 through. Testing after each digit also stops long input before v could
    // overflow.
    if (v > (long long)INT_MAX + 1) return false;
  }
  while (*p == ' ' || *p == '\t') ++p;
  // Anything left after the trailing blanks, as in "12x", refuses the whole text, and *out stays
  // untouched.
  if (*p) return false;
  if (neg) v = -v;
  // Without a minus sign, 2147483648 passes the loop and is refused here.
  if (v > INT_MAX || v < INT_MIN) return false;
  *out = (int)v;
  return true;
}

// The result is a new block that the caller frees, or null when memory runs out.
char *join(const char *a, const char *b, const char *c) {
  size_t n = strlen(a) + strlen(b) + strlen(c) + 1;
  char *t = (char *)malloc(n);
  if (t) snprintf(t, n, "%s%s%s", a, b, c);
  return t;
}

// guarded_call takes a function with one void pointer, so this and the two adapters below unpack
// their arguments from it.
void set_now(void *words) { set_command((char *)words); }

struct map_call {
  int kind;
  char *text;
};
void map_now(void *p) {
  map_call *c = (map_call *)p;
  map_command(c->text, c->kind);
}

struct remove_call {
  int kind;
  const char *name;
};
void remove_now(void *p) {
  remove_call *c = (remove_call *)p;
  remove_map(c->kind, c->name);
}

// A command line queued for the editor while it is in input mode: the
// delivered ":" ends input first, then the editor reads the line.
void queue_line(const char *line) {
  // The text is pushed before the key, so that the prompt opened by ":" finds it waiting. If the
  // push fails no key is delivered, and no empty prompt opens.
  if (push_command_text(line)) post_command_key(':');
}

}  // namespace

// A missing control reads as an empty string, just like an empty field; null means that memory ran
// out. The caller frees the result.
char *control_text(HWND dialog, int id) {
  HWND c = GetDlgItem(dialog, id);
  int n = c ? GetWindowTextLengthA(c) : 0;
  char *t = (char *)malloc((size_t)n + 2);
  if (!t) return 0;
  t[0] = 0;
  if (c && n > 0) GetWindowTextA(c, t, n + 1);
  return t;
}

char *escape_set_value(const char *text) {
  char *out = (char *)malloc(2 * strlen(text) + 1), *o = out;
  if (!out) return 0;
  for (const char *p = text; *p; ++p) {
    if (strchr("\\ \t|", *p)) *o++ = '\\';
    *o++ = *p;
  }
  *o = 0;
  return out;
}

// Puts ^V (22) before characters that would otherwise end or split the mapping. With lhs nonzero
// every blank is quoted; with zero only the blanks ahead of the first other character are, so in "
// a b" the first blank gets a ^V and the second does not. Line ends and ^V itself are quoted in
// both cases.
char *escape_map_text(const char *text, int lhs) {
  char *out = (char *)malloc(2 * strlen(text) + 1), *o = out;
  if (!out) return 0;
  bool leading = true;
  for (const char *p = text; *p; ++p) {
    bool blank = *p == ' ' || *p == '\t';
    if (*p == 22 || *p == '\r' || *p == '\n' || (blank && (lhs || leading))) *o++ = 22;
    if (!blank) leading = false;
    *o++ = *p;
  }
  *o = 0;
  return out;
}

// A key of 256 or more does not fit a char, so its text starts with "#" and lhs follows. An
// ordinary key stands for itself: key g with lhs "x" gives "gx". The caller frees the result.
char *map_left_side(const map_entry *e) {
  const char *rest = e->lhs ? e->lhs : "";
  char key[2] = {(char)e->key, 0};
  return join(e->key >= 256 ? "#" : key, rest, "");
}

int dialogs_open;

const char *dialog_issued(void) { return issued; }
void dialog_issued_reset(void) { issued[0] = 0; }

// One command per entry, joined by ";", without its newline.
void note_issued(const char *prefix, const char *text) {
  // Appends behind the n characters already there and passes only the remaining size, so a full
  // log is cut short and not overrun. With "set number" noted, "set " and "list" make it "set
  // number;set list".
  size_t n = strlen(issued);
  snprintf(issued + n, sizeof issued - n, "%s%s%.*s", n ? ";" : "", prefix, (int)strcspn(text, "\n"), text);
}

// In input mode all words travel as one queued set line; otherwise each word runs as a guarded
// call of its own. The first failing word ends the loop with 0, and the words after it are not
// run. The words stay the caller's to free.
int issue_sets(char **words, int n) {
  if (n <= 0) return 1;
  if (input_mode) {
    // The 8 covers "set", the newline and the terminator; each word adds its length and one blank.
    size_t len = 8;
    for (int i = 0; i < n; ++i) len += strlen(words[i]) + 1;
    char *line = (char *)malloc(len);
    if (!line) return 0;
    strcpy(line, "set");
    for (int i = 0; i < n; ++i) {
      strcat(line, " ");
      strcat(line, words[i]);
      note_issued("set ", words[i]);
    }
    strcat(line, "\n");
    queue_line(line);
    free(line);
    return 1;
  }
  for (int i = 0; i < n; ++i) {
    note_issued("set ", words[i]);
    if (!guarded_call(set_now, words[i])) return 0;
  }
  return 1;
}

// Maps run at once, also in input mode (a replacement may hold ESC or a
// line end, which a queued command line could not carry); a command error
// there must not end the input the user is still typing.
int guarded_in_input(void (*fn)(void *), void *arg) {
  // The mode and its pane text are saved before the call, as a failing command may end input mode
  // on its way out through the guard.
  int was = input_mode;
  char mode[64];
  snprintf(mode, sizeof mode, "%s", pane_text[1]);
  int ok = guarded_call(fn, arg);
  // Repairs only the case of a failure that ended input mode: the flag, the caret size and the
  // pane text go back to what the user was typing under. After a success the state stays as the
  // command left it.
  if (!ok && was && !input_mode) {
    input_mode = 1;
    set_caret_size(opt_cursorins);
    set_pane(1, mode, 1);
    command_mode_shown = 0;
  }
  return ok;
}

int issue_map(int kind, const char *text) {
  // Indexed by kind, in the same order as the mode buttons of the macros dialog. The words go into
  // the log only; the parser is told the kind as a number.
  static const char *const words[3] = {"map ", "map! ", "ab "};
  note_issued(words[kind], text);
  // The parser takes a writable string, so it works on a private copy, which is freed once the
  // guard has returned, after a failure too.
  map_call c = {kind, strdup(text)};
  if (!c.text) {
    notice_box("Out of memory for map");
    return 0;
  }
  int ok = guarded_in_input(map_now, &c);
  free(c.text);
  return ok;
}

// ---------------------------------------------------------------------------
// Option dialogs

namespace {

enum control_kind { NUMBER, CHECK, TEXT };
struct control_row {
  int id;
  const char *option;
  control_kind kind;
};

// Each row ties a control of the dialog to an option. The kind also decides how the option's value
// is read, as an int for NUMBER and CHECK and as characters for TEXT, so it must agree with the
// option's storage. A row with id 0 ends the table.
const control_row display_rows[] = {
    {262, "tabstop", NUMBER},   {261, "shiftwidth", NUMBER}, {265, "scroll", NUMBER},
    {266, "wrapmargin", NUMBER}, {259, "autoindent", CHECK},  {260, "beautify", CHECK},
    {263, "number", CHECK},     {264, "list", CHECK},        {775, "showmatch", CHECK},
    {771, "paragraphs", TEXT},  {772, "sections", TEXT},     {0, 0, CHECK}};
const control_row search_rows[] = {{1027, "wrapscan", CHECK},
                                   {2056, "ignorecase", CHECK},
                                   {1030, "magic", CHECK},
                                   {1029, "edcompatible", CHECK},
                                   {0, 0, CHECK}};
const control_row message_rows[] = {{515, "warn", CHECK},  {516, "terse", CHECK},   {518, "errorbells", CHECK},
                                    {517, "quiet", CHECK}, {519, "report", NUMBER}, {0, 0, CHECK}};
const control_row file_rows[] = {{1283, "readonly", CHECK}, {1284, "writeany", CHECK}, {1285, "autowrite", CHECK},
                                 {774, "taglength", NUMBER}, {1800, "directory", TEXT}, {773, "tags", TEXT},
                                 {0, 0, CHECK}};
const control_row dos_rows[] = {{1795, "linedelete", NUMBER},
                                {1799, "maxbuffers", NUMBER},
                                {1796, "native", CHECK},
                                {1798, "tosscr", CHECK},
                                {0, 0, CHECK}};

struct option_dialog_spec {
  int menu_id;
  const char *name;
  const control_row *rows;
};
// Maps a menu command to the dialog's template and to the rows that fill it and read it back.
const option_dialog_spec option_dialogs[] = {{1025, "OPTIONSDISPLAY", display_rows},
                                             {1028, "OPTIONSSEARCH", search_rows},
                                             {1026, "OPTIONSMESSAGES", message_rows},
                                             {1029, "OPTIONSFILES", file_rows},
                                             {1031, "OPTIONSDOS", dos_rows}};

// The words the OK of an option dialog collected, run after it closed.
enum { MAX_WORDS = 16 };
// The array owns its strings until drop_pending frees them. One word per row is the most that can
// arise, and the longest table, display_rows, has 11 rows, so the 16 places suffice; a longer
// table would lose words in add_word.
char *pending_words[MAX_WORDS];
int pending_count;
// The handlers receive nothing but the message, so option_dialog leaves the table of the open
// dialog here before it opens it.
const control_row *open_rows;

void drop_pending() {
  for (int i = 0; i < pending_count; ++i) free(pending_words[i]);
  pending_count = 0;
}

// Takes ownership of w, freeing it when the array is full. Null is ignored, so results of strdup
// and join can be passed unchecked.
void add_word(char *w) {
  if (!w) return;
  if (pending_count < MAX_WORDS) pending_words[pending_count++] = w;
  else free(w);
}

void options_init(win_message *m) {
  HWND h = m->hwnd;
  for (const control_row *c = open_rows; c->id; ++c) {
    option_entry *r = option_named(c->option);
    if (!r) continue;
    switch (c->kind) {
      case NUMBER: SetDlgItemInt(h, c->id, (UINT) * (int *)r->value, TRUE); break;
      case CHECK: CheckDlgButton(h, c->id, *(int *)r->value ? BST_CHECKED : BST_UNCHECKED); break;
      case TEXT:
        // The limit leaves room for the terminator in an option string of OPT_STRING_SIZE bytes.
        SendDlgItemMessageA(h, c->id, EM_LIMITTEXT, OPT_STRING_SIZE - 1, 0);
        SetDlgItemTextA(h, c->id, (const char *)r->value);
        break;
    }
  }
  m->result = 1;
}

// One word per control whose value differs from its option, in the order
// of the rows.
void collect_changes(HWND h) {
  drop_pending();
  char word[64];
  for (const control_row *c = open_rows; c->id; ++c) {
    option_entry *r = option_named(c->option);
    if (!r) continue;
    if (c->kind == CHECK) {
      int on = IsDlgButtonChecked(h, c->id) == BST_CHECKED;
      // The stored value is reduced to 0 or 1 first, so that any nonzero value equals a checked
      // box. Clearing the box of a set "number" yields the word "nonumber".
      if (on == (*(int *)r->value != 0)) continue;
      snprintf(word, sizeof word, "%s%s", on ? "" : "no", r->name);
      add_word(strdup(word));
      continue;
    }
    char *text = control_text(h, c->id);
    if (!text) continue;
    if (c->kind == NUMBER) {
      int v;
      // Only a valid number is issued; anything else leaves the option.
      if (parse_number(text, &v) && v != *(int *)r->value) {
        // A changed tabstop of 4, for example, becomes the word "tabstop=4".
        snprintf(word, sizeof word, "%s=%d", r->name, v);
        add_word(strdup(word));
      }
    } else if (strcmp(text, (const char *)r->value)) {
      // The comparison used the plain text; the escapes are added just for the command, as a value
      // with them would always look changed.
      char *e = escape_set_value(text);
      if (e) add_word(join(r->name, "=", e));
      free(e);
    }
    free(text);
  }
}

void options_command(win_message *m) {
  unsigned id = m->wparam & 0xFFFF;
  if (id == IDOK) {
    // The controls have to be read while the dialog still exists. The words are only stored here,
    // and option_dialog runs them once modal_dialog has returned.
    collect_changes(m->hwnd);
    EndDialog(m->hwnd, IDOK);
  } else if (id == IDCANCEL) {
    EndDialog(m->hwnd, IDCANCEL);
  }
}

void options_handlers(HWND h) {
  set_handler(h, WM_INITDIALOG, options_init);
  set_handler(h, WM_COMMAND, options_command);
}

}  // namespace

void option_dialog(int id) {
  dialog_guard guard;
  if (guard.refused) return;
  for (const option_dialog_spec &d : option_dialogs) {
    if (d.menu_id != id) continue;
    issued[0] = 0;
    open_rows = d.rows;
    pending_count = 0;
    int r = modal_dialog(main_window, d.name, options_handlers, 0);
    // Any other result issues nothing, and drop_pending frees the words in either case.
    if (r == IDOK) issue_sets(pending_words, pending_count);
    drop_pending();
    return;
  }
}

// ---------------------------------------------------------------------------
// Search & Replace

namespace {

enum {
  ID_PATTERN = 2051, ID_REPLACE = 2052, ID_GLOBAL = 2054, ID_IGNORECASE = 2056, ID_FORWARD = 2057,
  ID_BACKWARD = 2058, ID_START = 2059, ID_END = 2060, ID_CONFIRM = 2064, ID_ENTIRE = 2065,
  ID_WRAPSCAN = 1027
};

// The strings come from control_text and belong to the request; the numbers are 0 or 1. It
// outlives the dialog, so that compose_search can work after the window has closed.
struct search_request {
  char *pattern, *replace, *start, *end;
  int entire, forward, ignorecase, wrapscan, confirm, global;
};
search_request request;
int search_direction;

void free_request() {
  free(request.pattern);
  free(request.replace);
  free(request.start);
  free(request.end);
  // Clearing the pointers makes a repeated call harmless, which search_command and search_dialog
  // rely on.
  memset(&request, 0, sizeof request);
}

void fill_history(HWND h, int id, item_list *list) {
  // Appended oldest first; each goes in at the top, so the newest leads.
  for (const char *s = (const char *)list_first(list); s; s = (const char *)list_next(list))
    SendDlgItemMessageA(h, id, CB_INSERTSTRING, 0, (LPARAM)s);
}

void search_init(win_message *m) {
  HWND h = m->hwnd;
  fill_history(h, ID_PATTERN, search_history);
  fill_history(h, ID_REPLACE, replace_history);
  CheckDlgButton(h, ID_ENTIRE, BST_CHECKED);
  CheckRadioButton(h, ID_FORWARD, ID_BACKWARD, search_direction == '?' ? ID_BACKWARD : ID_FORWARD);
  CheckDlgButton(h, ID_IGNORECASE, opt_ignorecase ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(h, ID_WRAPSCAN, opt_wrapscan ? BST_CHECKED : BST_UNCHECKED);
  m->result = 1;
}

bool checked(HWND h, int id) { return IsDlgButtonChecked(h, id) == BST_CHECKED; }

void search_command(win_message *m) {
  HWND h = m->hwnd;
  unsigned id = m->wparam & 0xFFFF, code = m->wparam >> 16;
  if (id == ID_PATTERN && code == CBN_SETFOCUS) {
    // Start 0 and end -1 select the whole text, so typing replaces the old pattern.
    SendDlgItemMessageA(h, ID_PATTERN, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
    return;
  }
  if (id == ID_PATTERN && code == CBN_EDITCHANGE) {
    // Emptying the pattern closes the dialog with 0, which search_dialog returns as it is;
    // cancelling gives 2.
    if (GetWindowTextLengthA(GetDlgItem(h, ID_PATTERN)) == 0) EndDialog(h, 0);
    return;
  }
  if (id == IDCANCEL) {
    EndDialog(h, 2);
    return;
  }
  if (id != IDOK) return;
  free_request();
  request.pattern = control_text(h, ID_PATTERN);
  request.replace = control_text(h, ID_REPLACE);
  request.start = control_text(h, ID_START);
  request.end = control_text(h, ID_END);
  // An empty pattern, an end without a start, or a failed allocation is treated like a cancel, and
  // nothing is composed.
  if (!request.pattern || !request.replace || !request.start || !request.end || !request.pattern[0] ||
      (request.end[0] && !request.start[0])) {
    free_request();
    EndDialog(h, 2);
    return;
  }
  request.entire = checked(h, ID_ENTIRE);
  request.forward = checked(h, ID_FORWARD);
  request.ignorecase = checked(h, ID_IGNORECASE);
  request.wrapscan = checked(h, ID_WRAPSCAN);
  request.confirm = checked(h, ID_CONFIRM);
  request.global = checked(h, ID_GLOBAL);
  // Only the result 1 makes search_dialog go on to compose_search with the request filled above.
  EndDialog(h, 1);
}

void search_handlers(HWND h) {
  set_handler(h, WM_INITDIALOG, search_init);
  set_handler(h, WM_COMMAND, search_command);
}

// A pattern or replacement between delimiters: "\" before every delimiter
// that is not escaped already, and a lone backslash at the end doubled, so
// that it cannot take the closing delimiter.
char *delimited(const char *text, char delim) {
  // Each character yields at most two, so twice the length and the terminator always fit.
  char *out = (char *)malloc(2 * strlen(text) + 2), *o = out;
  if (!out) return 0;
  for (const char *p = text; *p; ++p) {
    // A backslash is copied together with the character after it, so an escaped delimiter is not
    // escaped again. With "/" as delimiter, "a/b" becomes "a\/b", "a\/b" stays as it is, and a
    // final lone backslash becomes two.
    if (*p == '\\') {
      *o++ = *p;
      *o++ = p[1] ? *++p : '\\';
      continue;
    }
    if (*p == delim) *o++ = '\\';
    *o++ = *p;
  }
  *o = 0;
  return out;
}

// The command text of the request and the key that makes the editor read
// it; 2 when nothing could be pushed.
int compose_search() {
  // The two switches are set at once, also in input mode: setting a
  // switch cannot fail.
  char scan[] = "wrapscan", noscan[] = "nowrapscan", icase[] = "ignorecase", noicase[] = "noignorecase";
  // The option is reduced to 0 or 1 before it is compared with the request, and the command is
  // issued only when the two differ.
  if (request.wrapscan != (opt_wrapscan != 0)) {
    note_issued("set ", request.wrapscan ? scan : noscan);
    guarded_call(set_now, request.wrapscan ? scan : noscan);
  }
  if (request.ignorecase != (opt_ignorecase != 0)) {
    note_issued("set ", request.ignorecase ? icase : noicase);
    guarded_call(set_now, request.ignorecase ? icase : noicase);
  }

  // The delimiter is also the key for a plain search, "/" forward or "?" backward. It gives way to
  // ":" below when an editor command is needed, but still delimits the pattern there.
  char delim = request.forward ? '/' : '?';
  int key = delim;
  // Input still pending is dropped before the new text is pushed, as the prompt would read it
  // first.
  flush_input();
  char *pattern = delimited(request.pattern, delim);
  char *replace = delimited(request.replace, delim);
  // Beyond the four strings at most 9 characters are needed: a comma, the s, three delimiters, g,
  // c, the newline and the terminator. The 16 covers them.
  size_t len = (pattern ? strlen(pattern) : 0) + (replace ? strlen(replace) : 0) + strlen(request.start) +
               strlen(request.end) + 16;
  char *text = (char *)malloc(len);
  if (!pattern || !replace || !text) {
    free(pattern);
    free(replace);
    free(text);
    return 2;
  }
  bool has_replace = request.replace[0] != 0, has_start = request.start[0] != 0;
  char *o = text;
  if (has_replace || has_start) {
    key = ':';
    // The entire file takes precedence over a typed range and writes a single "%". Otherwise
    // pattern "foo", replacement "bar", start 3, end 9 and the global box give "3,9s/foo/bar/g";
    // with no start the command has no range in front.
    if (request.entire) o += sprintf(o, "%%");
    else {
      o += sprintf(o, "%s", request.start);
      if (request.end[0]) o += sprintf(o, ",%s", request.end);
    }
    o += sprintf(o, "s%c%s%c", delim, pattern, delim);
    if (has_replace) {
      o += sprintf(o, "%s%c", replace, delim);
      if (request.global) *o++ = 'g';
      if (request.confirm) *o++ = 'c';
    }
  } else {
    // A plain search carries no opening delimiter, because that is the key returned to the caller:
    // "foo" forward is pushed as "foo/" and the newline.
    o += sprintf(o, "%s%c", pattern, delim);
  }
  *o++ = '\n';
  *o = 0;
  // The ":" is not part of the pushed text, so it is added for the log.
  note_issued(key == ':' ? ":" : "", text);
  int r = push_command_text(text) ? key : 2;
  free(pattern);
  free(replace);
  free(text);
  // The histories keep the text as the user typed it, without the added escapes. The length
  // includes the terminator, since fill_history reads the items as C strings.
  list_push_back(search_history, request.pattern, (unsigned)strlen(request.pattern) + 1);
  if (has_replace) list_push_back(replace_history, request.replace, (unsigned)strlen(request.replace) + 1);
  return r;
}

}  // namespace

// Returns the key that makes the editor read the pushed text ("/", "?" or ":"), 0 when the pattern
// was emptied, and 2 when the dialog was refused or cancelled or nothing could be pushed.
int search_dialog(int direction) {
  dialog_guard guard;
  if (guard.refused) return 2;
  issued[0] = 0;
  search_direction = direction;
  free_request();
  int r = modal_dialog(main_window, "EDITSEARCH", search_handlers, 0);
  if (r == 1) r = compose_search();
  else if (r != 0) r = 2;
  free_request();
  return r;
}

// ---------------------------------------------------------------------------
// Keystroke macros

namespace {

enum { ID_NAME = 2307, ID_SUBST = 2308, ID_LIST = 2309, ID_DELETE = 2312, ID_MODE = 2313 };

// Serves both as the index into map_tables and as the kind handed to map_command and remove_map.
int macro_mode;
// The escaped "name substitution" text built by OK. macros_dialog runs it after the dialog has
// closed and then frees it.
char *macro_text;

void fill_macro_list(HWND h) {
  HWND list = GetDlgItem(h, ID_LIST);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  for (int i = 0; i < MAP_SLOTS; ++i) {
    const map_entry *e = &map_tables[macro_mode][i];
    // A slot with a negative key or without a right side is not listed.
    if (e->key < 0 || !e->rhs) continue;
    char *left = map_left_side(e);
    // The line is the left side, one blank and the right side; macro_selected and macro_delete
    // depend on that layout.
    char *line = left ? join(left, " ", e->rhs) : 0;
    if (line) SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)line);
    free(left);
    free(line);
  }
}

void empty_fields(HWND h) {
  SetDlgItemTextA(h, ID_NAME, "");
  SetDlgItemTextA(h, ID_SUBST, "");
}

void macros_init(win_message *m) {
  HWND h = m->hwnd;
  macro_mode = MAP_COMMAND;
  SendDlgItemMessageA(h, ID_LIST, WM_SETFONT, (WPARAM)class_font, FALSE);
  CheckRadioButton(h, ID_MODE, ID_MODE + 2, ID_MODE);
  fill_macro_list(h);
  m->result = 1;
}

char *list_line(HWND list, int i) {
  int n = (int)SendMessageA(list, LB_GETTEXTLEN, (WPARAM)i, 0);
  // A negative length is the list box's error result, for instance for an index out of range. The
  // length leaves out the terminator, hence the extra byte below.
  if (n < 0) return 0;
  char *t = (char *)malloc((size_t)n + 1);
  if (t && SendMessageA(list, LB_GETTEXT, (WPARAM)i, (LPARAM)t) < 0) t[0] = 0;
  return t;
}

void macro_selected(HWND h) {
  HWND list = GetDlgItem(h, ID_LIST);
  int i = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
  // LB_GETCURSEL gives a negative value when no line is selected.
  if (i < 0) return;
  char *t = list_line(list, i);
  if (!t) return;
  // Only the first blank splits the line, so later blanks stay in the substitution: "gx dd p"
  // gives "gx" and "dd p".
  char *blank = strchr(t, ' ');
  const char *subst = "";
  if (blank) {
    *blank = 0;
    subst = blank + 1;
  }
  SetDlgItemTextA(h, ID_NAME, t);
  SetDlgItemTextA(h, ID_SUBST, subst);
  free(t);
}

// Delete: the list line whose left side is the whole name goes, the fields
// are emptied, and the editor removes the entry (reporting one it lacks).
void macro_delete(HWND h) {
  char *name = control_text(h, ID_NAME);
  if (!name) {
    notice_box("Memory error: unable to delete map");
    return;
  }
  HWND list = GetDlgItem(h, ID_LIST);
  size_t n = strlen(name);
  int count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
  for (int i = 0; i < count; ++i) {
    char *t = list_line(list, i);
    if (!t) {
      notice_box("Memory error: unable to delete map");
      break;
    }
    // The blank after the n matching characters makes this a whole match: "g" does not match the
    // line "gx dd". The comparison comes first, as it proves that t reaches at least to index n.
    bool same = !strncmp(t, name, n) && t[n] == ' ';
    free(t);
    if (same) {
      SendMessageA(list, LB_DELETESTRING, (WPARAM)i, 0);
      // The loop ends at the first match, because deleting a line shifts the indexes of those
      // behind it and makes count stale.
      break;
    }
  }
  empty_fields(h);
  if (name[0]) {
    issued[0] = 0;
    static const char *const words[3] = {"unmap ", "unmap! ", "unab "};
    note_issued(words[macro_mode], name);
    // The call borrows name, which is therefore freed only after the guard has returned.
    remove_call c = {macro_mode, name};
    guarded_in_input(remove_now, &c);
  }
  free(name);
}

void macros_command(win_message *m) {
  HWND h = m->hwnd;
  unsigned id = m->wparam & 0xFFFF, code = m->wparam >> 16;
  if (id == ID_LIST && code == LBN_SELCHANGE) {
    macro_selected(h);
  } else if (id >= ID_MODE && id <= ID_MODE + 2 && code == BN_CLICKED) {
    // The three mode buttons have consecutive ids, so the distance from ID_MODE is the table
    // index: 2314 gives 1. The fields are emptied because they belong to the table shown before.
    macro_mode = (int)(id - ID_MODE);
    empty_fields(h);
    fill_macro_list(h);
  } else if (id == ID_DELETE && code == BN_CLICKED) {
    macro_delete(h);
  } else if (id == IDOK) {
    char *name = control_text(h, ID_NAME), *subst = control_text(h, ID_SUBST);
    free(macro_text);
    macro_text = 0;
    if (name && subst && name[0]) {
      // The fields hold the text to map: the parser's escapes keep a blank
      // in the name and a leading blank of the substitution.
      char *l = escape_map_text(name, 1), *r = escape_map_text(subst, 0);
      // With either half missing the text stays null, which leads to the notice below; freeing a
      // null half is harmless.
      macro_text = l && r ? join(l, " ", r) : 0;
      free(l);
      free(r);
      if (!macro_text) notice_box("Out of memory for map");
    } else if (!name || !subst) {
      notice_box("Out of memory for map");
    }
    free(name);
    free(subst);
    // An empty name leaves macro_text null, so the dialog closes with 0 and nothing is mapped.
    EndDialog(h, macro_text ? 1 : 0);
  } else if (id == IDCANCEL) {
    EndDialog(h, 0);
  }
}

void macros_handlers(HWND h) {
  set_handler(h, WM_INITDIALOG, macros_init);
  set_handler(h, WM_COMMAND, macros_command);
}

}  // namespace

void macros_dialog(void) {
  dialog_guard guard;
  if (guard.refused) return;
  issued[0] = 0;
  free(macro_text);
  macro_text = 0;
  int r = modal_dialog(main_window, "MACROS", macros_handlers, 0);
  if (r == 1 && macro_text) {
    // Deletions made while the dialog was open have left their command in the log; it is cleared
    // so that the log shows the map just issued.
    issued[0] = 0;
    issue_map(macro_mode, macro_text);
  }
  // Frees the text after a cancel as well as after a map, so nothing stays behind for the next
  // opening.
  free(macro_text);
  macro_text = 0;
}
