// The visual key table: every key 0-128 in exactly one row, with the
// handler of its row.
#include <string.h>
#include "../../runtime/tests/check.h"
#include "../core/src/core.h"

// Declared outside the unnamed namespace on purpose: inside it these would name separate functions
// with internal linkage, not the program's handlers.
cursor_pair interrupt_key(key_code, int);
cursor_pair status_key(key_code, int);
cursor_pair repaint_key(key_code, int);
cursor_pair edit_alternate(key_code, int);
cursor_pair repeat_substitute(key_code, int);
cursor_pair quit_visual(key_code, int);

namespace {
struct row {
  const char *keys;   // the row's keys; "\x80" is the wake-up key
  size_t n;
  visual_handler handler;
};
// The length comes from sizeof, less the closing zero, because the first row begins with key 0 and
// strlen would stop there at once.
#define ROW(k, h) {k, sizeof(k) - 1, h}
const row rows[] = {
    ROW("\x00\x01\x09\x0b\x0f\x11\x13\x14\x16\x17\x18\x1b\x1c\x1f#*=KV\\_gqv\x7f", beep_key),
    ROW("\x03", interrupt_key),
    ROW("\x02\x04\x05\x06\x15\x19z", scroll_command),
    ROW("\x07", status_key),
    ROW("\x08\x0a\x0d\x0e\x10 $%()+-0BEW[]^behjklw{|}", motion_command),
    ROW("\x0c\x12", repaint_key),
    ROW("\x1a", stop_command),
    ROW("\x1d", tag_word_command),
    ROW("\x1e", edit_alternate),
    ROW("!\"<>ACDIOPRSXYacdiopsxy", mode_command),
    ROW("&", repeat_substitute),
    ROW("'`m", mark_command),
    ROW(",;FTft", find_command_key),
    ROW(".", repeat_command),
    ROW("/?Nn", search_command),
    ROW(":", colon_command),
    ROW("@", execute_buffer),
    ROW("G", goto_line_command),
    ROW("HLM", window_line_command),
    ROW("J", join_key),
    ROW("Q", quit_visual),
    ROW("Uu", undo_key_wrapper),
    ROW("Z", zz_key),
    ROW("r", replace_char),
    ROW("~", toggle_case),
    ROW("\x80", current_position_command),
    ROW("123456789", beep_key),
};
}  // namespace

int main() {
  init_visual_table();
  int seen[129] = {0};
  for (const row &r : rows)
    for (size_t i = 0; i < r.n; ++i) {
      // Without the cast, "\x80" would give a negative index where char is signed.
      int k = (unsigned char)r.keys[i];
      ++seen[k];
      // A mismatch is counted by hand so that the message can name the key, and the loop goes on
      // to the remaining keys.
      if (visual_command_table[k] != r.handler) {
        check::out("key ");
        check::num(k);
        check::out(" has another handler\n");
        ++check::failures;
      }
    }
  // A count of 0 means a key missing from the rows, 2 a key listed twice.
  for (int k = 0; k <= 128; ++k) CHECK_EQ_INT(seen[k], 1);
  return CHECK_DONE();
}
