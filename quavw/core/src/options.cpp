// The option table and the set command.
#include <ctype.h>
#include <string.h>
#include "core.h"

// Keeps the editor's settings in global variables and lets the set command show and change them
// through one table. Each row ties a name and a short form to a variable, with a type that says
// how to read the cell and flags that say whether it is fixed or changed. set_command takes the
// names from left to right, looks each up and stores or shows its value. An error ends the
// command, but settings made earlier on the same line stay.
char opt_directory[OPT_STRING_SIZE] = "/tmp";
char opt_paragraphs[OPT_STRING_SIZE] = "IPLPPPQPP LIpplpipbp";
char opt_sections[OPT_STRING_SIZE] = "SHNHH HU";
char opt_shell[OPT_STRING_SIZE] = "command.com";
char opt_shellopt[OPT_STRING_SIZE] = "/c";
char opt_shelliopt[OPT_STRING_SIZE] = "";
char opt_tags[OPT_STRING_SIZE] = "tags";
char opt_term[OPT_STRING_SIZE] = "";
char opt_cdpath[OPT_STRING_SIZE] = ".";
char opt_home[OPT_STRING_SIZE] = "";
char opt_pwd[OPT_STRING_SIZE] = "";
char opt_scrupdate[OPT_STRING_SIZE] = "0";
char opt_snow[OPT_STRING_SIZE] = "0";
// Booleans, numbers and hex values are all plain ints, so a table row can reach them through an
// int pointer.
int opt_attrib = 0, opt_errattrib = 0, opt_autoindent = 0, opt_autoprint = 1, opt_autowrite = 0,
    opt_beautify = 0, opt_cursor = 100, opt_cursorins = 20, opt_edcompatible = 0,
    opt_eightbits = 0, opt_errorbells = 1, opt_quilrc = 0, opt_ignorecase = 0,
    opt_linedelete = 0x15, opt_lisp = 0, opt_list = 0, opt_magic = 1, opt_maxbuffers = 500,
    opt_mesg = 1, opt_national = 0, opt_number = 0, opt_prompt = 1, opt_quiet = 0,
    opt_readonly = 0, opt_redraw = 0, opt_remap = 1, opt_report = 5, opt_restrict = 0,
    opt_scroll = 0, opt_shiftwidth = 8, opt_showmatch = 0, opt_showmode = 0, opt_slowopen = 0,
    opt_tabs = 1, opt_tabstop = 8, opt_taglength = 0, opt_terse = 0, opt_tosscr = 1,
    opt_warn = 1, opt_window = 0, opt_wrapmargin = 0, opt_wrapscan = 1, opt_writeany = 0,
    opt_native = 0;

// A string row points at the array itself, which must hold OPT_STRING_SIZE characters because
// set_command copies values up to that size. The other two macros take the address of an int.
#define S(n, a, v, f) {n, a, OPT_STRING, v, f}
#define B(n, a, v) {n, a, OPT_BOOL, &v, 0}
#define N(n, a, v) {n, a, OPT_NUMBER, &v, 0}
// The order here is the order of the listings, and the row with a null name ends each search. A
// null short form means there is none.
struct option_entry option_table[] = {
    S("directory", "dir", opt_directory, 0),
    S("paragraphs", "para", opt_paragraphs, 0),
    S("sections", "sect", opt_sections, 0),
    S("shell", "sh", opt_shell, 0),
    S("shellopt", 0, opt_shellopt, 0),
    S("shelliopt", 0, opt_shelliopt, 0),
    S("tags", 0, opt_tags, 0),
    S("term", 0, opt_term, OPT_FIXED),
    S("cdpath", 0, opt_cdpath, 0),
    S("home", 0, opt_home, 0),
    S("pwd", 0, opt_pwd, OPT_FIXED),
    {"attrib", 0, OPT_HEX, &opt_attrib, OPT_FIXED},
    {"errattrib", 0, OPT_HEX, &opt_errattrib, OPT_FIXED},
    B("autoindent", "ai", opt_autoindent),
    B("autoprint", "ap", opt_autoprint),
    B("autowrite", "aw", opt_autowrite),
    B("beautify", "bf", opt_beautify),
    N("cursor", 0, opt_cursor),
    N("cursorins", 0, opt_cursorins),
    B("edcompatible", 0, opt_edcompatible),
    B("eightbits", "8bits", opt_eightbits),
    B("errorbells", "eb", opt_errorbells),
    B("quilrc", 0, opt_quilrc),
    B("ignorecase", "ic", opt_ignorecase),
    {"linedelete", "ld", OPT_HEX, &opt_linedelete, 0},
    B("lisp", 0, opt_lisp),
    B("list", 0, opt_list),
    B("magic", 0, opt_magic),
    N("maxbuffers", 0, opt_maxbuffers),
    B("mesg", 0, opt_mesg),
    B("national", 0, opt_national),
    B("number", "nu", opt_number),
    B("prompt", 0, opt_prompt),
    B("quiet", 0, opt_quiet),
    B("readonly", "ro", opt_readonly),
    B("redraw", 0, opt_redraw),
    B("remap", 0, opt_remap),
    N("report", 0, opt_report),
    B("restrict", 0, opt_restrict),
    N("scroll", 0, opt_scroll),
    N("shiftwidth", "sw", opt_shiftwidth),
    B("showmatch", "sm", opt_showmatch),
    B("showmode", 0, opt_showmode),
    B("slowopen", 0, opt_slowopen),
    B("tabs", 0, opt_tabs),
    N("tabstop", "ts", opt_tabstop),
    N("taglength", "tl", opt_taglength),
    B("terse", 0, opt_terse),
    B("tosscr", 0, opt_tosscr),
    B("warn", 0, opt_warn),
    N("window", 0, opt_window),
    N("wrapmargin", "wm", opt_wrapmargin),
    B("wrapscan", "ws", opt_wrapscan),
    B("writeany", "wa", opt_writeany),
    B("native", 0, opt_native),
    S("scrupdate", 0, opt_scrupdate, OPT_FIXED),
    S("snow", 0, opt_snow, OPT_FIXED),
    {0, 0, 0, 0, 0},
};
#undef S
#undef B
#undef N

namespace {

// Only an exact match counts, so "auto" finds nothing while "autoindent" and "ai" find the same
// row.
struct option_entry *find_option(const char *name) {
  for (struct option_entry *r = option_table; r->name; ++r)
    if (!strcmp(r->name, name) || (r->abbrev && !strcmp(r->abbrev, name))) return r;
  return 0;
}

// Options whose values name programs or places to write.
bool restricted_option(const struct option_entry *r) {
  static const char *const names[] = {"shell", "shellopt", "shelliopt", "directory", "tags", "cdpath"};
  for (const char *n : names)
    if (!strcmp(r->name, n)) return true;
  return false;
}

}  // namespace

// Kept out of the compiler's format checks: the precision with the zero flag
// is the library's own form.
const char *hex_format = "%s=0x%04.4x";

// The text is in a static buffer that the next call overwrites, so it has to be used before
// formatting another option.
const char *format_option(const struct option_entry *row) {
  static char text[OPT_STRING_SIZE + 40];
  switch (row->type) {
    case OPT_BOOL:
      snprintf(text, sizeof text, "%s%s", *(int *)row->value ? "" : "no", row->name);
      break;
    case OPT_STRING:
      snprintf(text, sizeof text, "%s=%s", row->name, (char *)row->value);
      break;
    case OPT_HEX:
      // Hex values show at least four digits: 0x15 in linedelete gives "linedelete=0x0015".
      snprintf(text, sizeof text, hex_format, row->name, *(int *)row->value);
      break;
    default:
      snprintf(text, sizeof text, "%s=%d", row->name, *(int *)row->value);
      break;
  }
  return text;
}

void list_all_options(void) {
  begin_line_output();
  int k = 0;
  for (const struct option_entry *r = option_table; r->name; ++r) {
    // Each entry is padded or cut to 25 characters, so three of them fill 75 columns.
    printf("%-25.25s", format_option(r));
    if (++k % 3 == 0) putchar('\n');
  }
  // Ends a last row that has fewer than three entries.
  if (k % 3) putchar('\n');
}

// Any flag is enough to show a row, so the fixed options are listed along with those that were
// changed.
void list_changed_options(void) {
  for (const struct option_entry *r = option_table; r->name; ++r)
    if (r->flags) show_message("%s", format_option(r));
}

// "0x" hexadecimal, "0" octal (8 and 9 kept as digits), else decimal; the
// value saturates instead of wrapping.
int parse_option_number(const char **pp) {
  // "0x1F" gives 31, "017" gives 15, and "019" gives 1 * 8 + 9 = 17. On return *pp stands at the
  // first character that is not a digit.
  const char *p = *pp;
  int base = 10;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  } else if (p[0] == '0') {
    base = 8;
  }
  long long v = 0;
  for (;; ++p) {
    int d;
    if (*p >= '0' && *p <= '9') d = *p - '0';
    else if (base == 16 && *p >= 'a' && *p <= 'f') d = *p - 'a' + 10;
    else if (base == 16 && *p >= 'A' && *p <= 'F') d = *p - 'A' + 10;
    else break;
    v = v * base + d;
    // Cutting back after each digit also keeps the next multiplication well within a long long,
    // however many digits follow.
    if (v > 0x7FFFFFFF) v = 0x7FFFFFFF;
  }
  *pp = p;
  return (int)v;
}

// Returns a pointer to the end of the command, where the caller can go on. The code relies on
// command_error not coming back: after an unknown name, r would be null.
char *set_command(char *text) {
  char *p = skip_blanks(text);
  if (is_command_end(*p)) {
    list_changed_options();
    return p;
  }
  while (!is_command_end(*p)) {
    char name[32];
    int n = 0;
    const char *start = p;
    while (isalnum((unsigned char)*p)) {
      // Only 31 characters are kept, but n counts the whole word, so the length test below still
      // sees a longer one.
      if (n < 31) name[n] = *p;
      ++n, ++p;
    }
    // Names of 30 characters or more are refused without a lookup.
    if (n >= 30 || n == 0) {
      name[n < 31 ? n : 31] = 0;
      if (n == 0) {
        // Not a name at all: report the character that stopped it.
        name[0] = *p ? *p : 0;
        name[1] = 0;
      }
      command_error("1921##%s: No such option@- 'set all' gives all option values", name);
    }
    name[n] = 0;
    (void)start;
    // Tested before the lookup, as "all" is not in the table. Names after it on the same line are
    // still handled.
    if (!strcmp(name, "all")) {
      list_all_options();
      p = skip_blanks(p);
      continue;
    }
    bool off = false;
    struct option_entry *r = find_option(name);
    // The "no" form is tried only when the whole word is not an option: "nonu" fails, then "nu" is
    // found and off is set.
    if (!r && !strncmp(name, "no", 2)) {
      r = find_option(name + 2);
      off = r != 0;
    }
    if (!r)
      command_error("1921##%s: No such option@- 'set all' gives all option values",
                    strncmp(name, "no", 2) ? name : name + 2);
    // A question mark only shows the value, for every type, and changes nothing.
    if (*p == '?') {
      ++p;
      show_message("%s", format_option(r));
    } else if (r->type == OPT_BOOL) {
      // Once restrict is on, neither "restrict" nor "norestrict" is accepted, so the set command
      // cannot lift it.
      if (opt_restrict && (r->value == &opt_restrict)) command_error("1908##Restricted@environment");
      *(int *)r->value = off ? 0 : 1;
      r->flags |= OPT_CHANGED;
      // Set for "noreadonly" as well as "readonly".
      if (r->value == &opt_readonly) readonly_from_cmdline = 1;
    } else if (r->type == OPT_STRING) {
      if (*p == '=') {
        ++p;
        // The value is built here first, so one that is too long leaves the option as it was.
        char value[OPT_STRING_SIZE];
        int k = 0;
        while (*p && !is_blank(*p) && !is_command_end(*p)) {
          if (*p == '\\' && p[1] && p[1] != '\n') ++p;
          // Leaves room for the closing zero: at most OPT_STRING_SIZE - 1 characters fit.
          if (k >= OPT_STRING_SIZE - 1) command_error("1922##String too long@in option assignment");
          value[k++] = *p++;
        }
        value[k] = 0;
        // For a fixed option the value is read past and dropped without an error, so the rest of
        // the line is still handled.
        if (!(r->flags & OPT_FIXED)) {
          if (opt_restrict && restricted_option(r)) command_error("1908##Restricted@environment");
          strcpy((char *)r->value, value);
          r->flags |= OPT_CHANGED;
        }
      } else {
        show_message("%s", format_option(r));
      }
    } else {
      if (*p == '=') {
        ++p;
        // The first character must be a digit, which rules out negative values and an empty one.
        if (!(*p >= '0' && *p <= '9')) command_error("2008##Digits required after =");
        const char *q = p;
        int v = parse_option_number(&q);
        p = (char *)q;
        if (!(r->flags & OPT_FIXED)) {
          int *cell = (int *)r->value;
          *cell = v;
          r->flags |= OPT_CHANGED;
          // A tab stop outside 1 to 255 falls back to 8, so ts=0 gives 8.
          if (cell == &opt_tabstop && (v < 1 || v > 255)) opt_tabstop = 8;
          if (cell == &opt_window) {
            // The window keeps at least one row. The new size is applied at once only while the
            // screen is up; otherwise just the value is stored.
            if (opt_window < 1) opt_window = 1;
            if (curses_up) apply_window();
          }
          // Runs after an assignment to any number or hex option that is not fixed, not just
          // cursor.
          if (curses_up) set_caret_size(opt_cursor);
        }
      } else {
        // A number or hex option named without "=" is shown, as a string option is.
        show_message("%s", format_option(r));
      }
    }
    while (is_blank(*p)) ++p;
  }
  return p;
}
