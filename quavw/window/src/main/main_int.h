// The editor's main window: what its source files share.
#ifndef QUAVW_MAIN_INT_H
#define QUAVW_MAIN_INT_H
#include <quavw/curses.h>
#include <setjmp.h>

enum { PANE_TEXT = 2048 };

extern "C" {
extern HWND edit_window;
extern const char main_caption[];   // "Quav for Windows"
extern const char box_caption[];    // "QUAV for Windows"
extern char pane_text[3][PANE_TEXT];
extern int command_mode_shown;
extern uint8_t user_maps[3][MAP_SLOTS];
extern int scroll_step;
extern int scroll_updates;
extern HFONT class_font;
extern item_list *search_history, *replace_history;

// Runs fn(arg) under a jump context of its own, error_jump put back after:
// 1 when it completed, 0 when a command error ended it.
int guarded_call(void (*fn)(void *), void *arg);
// Command text pushed for the editor under that guard: 1, or 0 when it
// could not be pushed.
int push_command_text(const char *text);

// Pane texts: kept, and drawn when the status bar shows.
void set_pane(int pane, const char *text, int centred);
void show_pane(int pane, int centred);
// The edit window's pointer for a mode key (0: back to the I-beam).
void set_edit_pointer(key_code key);
int scroll_units_to_line(int n);

// Status bar.
int status_bar_create(HWND main, int count, const int *widths);
void status_bar_free(HWND main);
int status_bar_height(HWND main);
void status_bar_set_visible(HWND main, int on);
void status_bar_paint(HWND main, HDC dc);
void status_bar_flush(HWND main);
void scroll_bar_flush(void);
void set_pane_text(HWND main, int pane, const char *text, UINT format);
void set_pane_text_colours(HWND main, int pane, const char *text, COLORREF fg, COLORREF bg, UINT format);
int get_pane_text(HWND main, int pane, char *buf, int size);

// Settings file.
void read_window_settings(int *x, int *y, int *width, int *height);
void write_window_settings(int x, int y, int width, int height);
void read_font_settings(LOGFONTA *lf);
void write_font_settings(const LOGFONTA *lf);
void copy_instance_settings(void);

// Edit classes and the command-line bar.
int register_edit_class(HINSTANCE instance);
int register_combo_class(HINSTANCE instance);
int register_dialog_class(HINSTANCE instance);
void release_edit_font(void);
int edit_font_file_added(void);
bool edit_quoting_char(HWND edit, WNDPROC base, WPARAM c);
bool command_line_char(HWND edit, WNDPROC base, WPARAM c);
int create_command_line(HINSTANCE instance, HWND main);
void place_command_line(int x, int y, int width);
int command_line_height(void);
void enable_command_line(int on);
void destroy_command_line(void);
HWND command_line_combo(void);

// Main window services.
int save_changes_prompt(HWND hwnd);
void visual_refresh(void);
void cursor_to_current_line(void);
void resize_editor(void);
int curses_ready(void);
void editor_became_idle(void);
const char *last_help_call(void);

// Dialogs, selection, clipboard and printing.
void print_buffer(void);
void printer_setup(void);
void free_printer_setup(void);
void selection_operator(int op);
void buffer_to_clipboard(yank_buffer *b);
int clipboard_to_buffer(void);
void paste_clipboard(void);
int search_dialog(int direction);
void macros_dialog(void);
void option_dialog(int id);
void font_dialog(void);
void options_save(void);
void edit_lbuttondown(win_message *m, msg_handler console_handler);
void edit_lbuttonup(win_message *m);
void edit_mousemove(win_message *m);
void edit_timer(win_message *m);
}

#endif
