// The window framework: start-up and exit of the window program, handler
// tables for windows and dialogs, the message pump, item lists and the small
// boxes used before the editor runs.
#ifndef QUAVW_FRAMEWORK_H
#define QUAVW_FRAMEWORK_H
#include <stdint.h>
#include <quavw/front.h>
#include <quavw/win.h>

extern "C" {

// The record a message handler receives; it reports its result in `result`.
struct win_message {
  HWND hwnd;
  uint32_t wparam;
  uint32_t lparam;
  int32_t result;
};
typedef void (*msg_handler)(win_message *);

enum { HANDLER_SLOTS = 1216, REGISTERED_BASE = 1152, MAX_REGISTERED = 64 };

struct handler_table {
  msg_handler slot[HANDLER_SLOTS];
};

// The create parameter of every framework window.
struct window_init {
  void (*init)(HWND);
  uint32_t more;
};

// The creation record given to create_window.
struct window_spec {
  window_init *param;
  HINSTANCE instance;
  HMENU menu;
  HWND parent;
  int32_t height, width, y, x;
  uint32_t style;
  const char *title;
  uint32_t spare[2];
};

// The record a modal or modeless dialog gets as its init parameter.
struct dialog_init {
  void (*init)(HWND);
  LPARAM value;
};

struct app_record {
  HINSTANCE instance;
  HINSTANCE previous;
  int show;
  char module_name[67];
};

// A doubly linked list of item copies with one iteration cursor.
struct item_node {
  void *item;
  unsigned size;
  item_node *next, *prev;
};
struct item_list {
  item_node *head, *tail, *cursor;
  int (*compare)(const void *a, const void *b, unsigned size);
};

extern app_record app;
extern HWND main_window;
extern volatile int pending_signal;
extern int run_loop_at_exit;
extern const window_spec window_template;
extern const char window_class_name[];

// The program's link-time callback; a default that creates nothing stands in
// when the program has none.
HWND create_main_window(void);

void window_start(void);
int window_init_app(void);
ATOM register_window_class(int icon);
HWND create_window(const window_spec *create, int update, int show);
int install_handlers(HWND hwnd, void (*init)(HWND));
void remove_handlers(HWND hwnd);
msg_handler set_handler(HWND hwnd, unsigned slot, msg_handler fn);
msg_handler get_handler(HWND hwnd, unsigned slot);
int dispatch_handler(HWND hwnd, unsigned slot, win_message *msg);
int register_message(HWND hwnd, const char *name, msg_handler fn);
LRESULT CALLBACK window_proc(HWND, UINT, WPARAM, LPARAM);
BOOL CALLBACK dialog_proc(HWND, UINT, WPARAM, LPARAM);
int modal_dialog(HWND parent, const char *name, void (*init)(HWND), LPARAM value);
HWND modeless_dialog(HWND parent, const char *name, void (*init)(HWND), LPARAM value);
void destroy_modeless_dialog(HWND hwnd);
int modeless_count(void);
int add_accelerators(HWND hwnd, HACCEL accel);
void about_dialog(HWND parent);
// The pump, stopping after the message that made done(arg) true: a reader
// waiting for keys takes them before more are queued into its ring.
int pump_messages_until(int (*done)(void *), void *arg);
void window_exit(void);
void load_3d_controls(void);
void unload_3d_controls(void);
// While above 0 the pump takes no message (a handler reading the input
// stack must not see the next keys come in under it).
extern int pump_suspended;
// Looks at each message before it is dispatched; 1 takes it away.
extern int (*pump_filter)(MSG *m);
// Run by the pump after the messages it handled (the consoles' display).
extern void (*pump_display_hook)(void);
// Nesting depth of the framework's window and dialog procedures.
extern int window_proc_depth;
// The build stamp shown by the ABOUT dialog.
extern const char build_stamp[];

item_list *list_make(int (*compare)(const void *, const void *, unsigned));
void list_free(item_list *list);
int list_push_front(item_list *list, const void *item, unsigned size);
int list_push_back(item_list *list, const void *item, unsigned size);
int list_remove(item_list *list, const void *key);
void *list_first(item_list *list);
void *list_next(item_list *list);
}

#endif
