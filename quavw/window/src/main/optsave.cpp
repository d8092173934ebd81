// Options/Save: the options changed since start and the maps the user
// defined, written as a start file of line-mode commands that the editor
// reads back at its next start.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "dlgcommon.h"

namespace {

enum { NAME_SIZE = 261 };

// HOME, a slash unless it ends in one, and "quil.rc", every slash a
// backslash; just "quil.rc" without HOME or when that does not fit.
void suggested_name(char *name) {
  const char *home = getenv("HOME");
  const char *file = "quil.rc";
  size_t n = home ? strlen(home) : 0;
  bool slash = n && (home[n - 1] == '/' || home[n - 1] == '\\');
  if (!home || n + (slash ? 0 : 1) + strlen(file) >= NAME_SIZE) {
    strcpy(name, file);
    return;
  }
  snprintf(name, NAME_SIZE, "%s%s%s", home, slash ? "" : "/", file);
  for (char *p = name; *p; ++p)
    if (*p == '/') *p = '\\';
}

bool put(FILE *f, const char *a, const char *b = "", const char *c = "", const char *d = "") {
  return fputs(a, f) >= 0 && fputs(b, f) >= 0 && fputs(c, f) >= 0 && fputs(d, f) >= 0;
}

bool write_options(FILE *f) {
  char line[OPT_STRING_SIZE + 64];
  for (const option_entry *r = option_table; r->name; ++r) {
    if (!(r->flags & OPT_CHANGED)) continue;
    int v = r->type == OPT_STRING ? 0 : *(const int *)r->value;
    if (r->type == OPT_STRING) {
      char *e = escape_set_value((const char *)r->value);
      if (!e) return false;
      bool ok = put(f, "set ", r->name, "=", e) && put(f, "\n");
      free(e);
      if (!ok) return false;
      continue;
    }
    if (r->type == OPT_BOOL) snprintf(line, sizeof line, "set %s%s\n", v ? "" : "no", r->name);
    else if (r->type == OPT_HEX) snprintf(line, sizeof line, "set %s=0x%04.4x\n", r->name, v);
    else snprintf(line, sizeof line, "set %s=%d\n", r->name, v);
    if (!put(f, line)) return false;
  }
  return true;
}

// One line per slot the user defined that has a replacement. A side that
// holds a line feed cannot be read back as one line and is left out.
bool write_maps(FILE *f) {
  static const char *const words[3] = {"map ", "map! ", "ab "};
  for (int kind = 0; kind < 3; ++kind)
    for (int slot = 0; slot < MAP_SLOTS; ++slot) {
      const map_entry *e = &map_tables[kind][slot];
      if (!user_maps[kind][slot] || e->key < 0 || !e->rhs) continue;
      if (strchr(e->rhs, '\n') || (e->lhs && strchr(e->lhs, '\n'))) continue;
      char *left = map_left_side(e);
      char *l = left ? escape_map_text(left, 1) : 0;
      char *r = escape_map_text(e->rhs, 0);
      bool ok = l && r && put(f, words[kind], l, " ", r) && put(f, "\n");
      free(left);
      free(l);
      free(r);
      if (!ok) return false;
    }
  return true;
}

void write_start_file(void *p) {
  const char *name = (const char *)p;
  FILE *f = fopen(name, "w");
  if (!f) system_error(name);
  bool ok = write_options(f) && write_maps(f);
  if (fclose(f) != 0) ok = false;
  if (!ok) system_error(name);
}

}  // namespace

void options_save(void) {
  dialog_guard guard;
  if (guard.refused) return;
  static char name[NAME_SIZE];
  suggested_name(name);
  OPENFILENAMEA ofn;
  memset(&ofn, 0, sizeof ofn);
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = main_window;
  ofn.hInstance = app.instance;
  ofn.lpstrFilter = "Start Files (*.rc)\0*.rc\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = name;
  ofn.nMaxFile = NAME_SIZE;
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
  if (!GetSaveFileNameA(&ofn) || !name[0]) return;
  guarded_call(write_start_file, name);
}
