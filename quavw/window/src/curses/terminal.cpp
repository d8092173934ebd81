// The 13 terminal operations on the console window of the terminal's output
// descriptor; each does nothing without one. Only standout and reverse
// change the colours.
#include <quavw/curses.h>

namespace {

// The operations take no arguments and return nothing: a caller leaves numbers in term_params and
// calls through console_operations. Each call finds the window afresh from cur_term, so switching
// terminals redirects the next operation. The console_ functions do the actual work.
console_window *out() { return cur_term ? console_of_fd(cur_term->outfd) : 0; }

void op_bell() {
  if (out()) MessageBeep(MB_OK);
}
void op_clear() {
  if (console_window *w = out()) console_clear_screen(w);
}
void op_clear_eol() {
  if (console_window *w = out()) console_clear_eol(w);
}
void op_clear_eos() {
  if (console_window *w = out()) console_clear_eos(w);
}
void op_move() {
  if (console_window *w = out()) console_move(w, term_params[0], term_params[1]);
}
void op_cursor_invisible() {
  console_window *w = out();
  // A non-null window implies a non-null cur_term, so modes can be read here without another test.
  if (w && (cur_term->modes & T_OUT_CONSOLE)) console_caret_show(w, 0);
}
void op_cursor_normal() {
  if (console_window *w = out()) console_caret_show(w, 1);
}
void op_cursor_visible() {
  if (console_window *w = out()) console_caret_show(w, 1);
}
void op_delete_line() {
  if (console_window *w = out()) console_delete_lines(w, 1);
}
void op_insert_line() {
  if (console_window *w = out()) console_insert_lines(w, 1);
}
void op_delete_lines() {
  if (console_window *w = out()) console_delete_lines(w, term_params[0]);
}
void op_insert_lines() {
  if (console_window *w = out()) console_insert_lines(w, term_params[0]);
}
void op_set_attributes() {
  // Either parameter turns standout on: 1,0,0 and 0,0,1 make the same call, and zero in both turns
  // it off.
  if (console_window *w = out()) console_set_standout(w, term_params[0] || term_params[2]);
}

}  // namespace

const terminal_op console_operations[TERMINAL_OPS] = {
    op_bell,        op_clear,        op_clear_eol,    op_clear_eos,    op_move,
    op_cursor_invisible, op_cursor_normal, op_cursor_visible, op_delete_line, op_insert_line,
    op_delete_lines, op_insert_lines, op_set_attributes};
