// Start-up and exit of the window program, handler tables, the window and
// dialog procedures and the message pump.
#include <quavw/framework.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <zeb/fd.h>
#include <zeb/proc.h>
#include <zeb/slots.h>

// Runs a program's life as a window application and routes its messages. window_start records the
// start-up state, leaves window_init_app in m_premain and enters _main; window_exit, reached
// through m_exithook, tears things down. A handler table is attached to a window as a property,
// and window_proc and dialog_proc look up the message's slot there. The pump offers a message to
// the filter, the accelerators and the modeless dialogs before dispatching it, and raises a
// pending signal afterwards.
extern "C" __attribute__((noreturn)) void _main(void);

app_record app;
HWND main_window;
volatile int pending_signal;
int run_loop_at_exit = 1;
int window_proc_depth;
void (*pump_display_hook)(void);
int pump_suspended;
int (*pump_filter)(MSG *);
const char window_class_name[] = "ZEBWindowClass";
const window_spec window_template = {
    0, 0, 0, 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, {0, 0}};

// Set by the default callback: the program linked no create_main_window.
int window_no_callback;

namespace {

const char handler_prop[] = "WinHandler";
// Entry i belongs to handler slot REGISTERED_BASE + i. Entries are only appended, so an index
// stays valid once given out.
UINT registered[MAX_REGISTERED];
int registered_count;
item_list *modeless_list;
item_list *accel_list;

struct accel_pair {
  HWND hwnd;
  HACCEL accel;
};

int compare_bytes(const void *a, const void *b, unsigned size) { return memcmp(a, b, size); }

handler_table *table_of(HWND hwnd) { return (handler_table *)GetPropA(hwnd, handler_prop); }

int registered_index(UINT msg) {
  for (int i = 0; i < registered_count; ++i)
    if (registered[i] == msg) return i;
  return -1;
}

// Keeps the file name up to its first dot: C:\bin\ed.exe gives "ed", and a.b.exe gives "a".
void set_app_name() {
  char path[MAX_PATH + 1];
  DWORD n = GetModuleFileNameA(0, path, MAX_PATH);
  // On truncation the call returns the full buffer size and may leave no terminator, so the extra
  // byte of path holds one.
  path[n < MAX_PATH ? n : MAX_PATH] = 0;
  const char *base = path;
  for (const char *p = path; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') base = p + 1;
  size_t len = 0;
  while (base[len] && base[len] != '.' && len < sizeof app.module_name - 1) ++len;
  memcpy(app.module_name, base, len);
  app.module_name[len] = 0;
}

int translate_accelerators(MSG *m) {
  for (accel_pair *p = (accel_pair *)list_first(accel_list); p; p = (accel_pair *)list_next(accel_list))
    if (TranslateAcceleratorA(p->hwnd, p->accel, m)) return 1;
  return 0;
}

// The cursor of the modeless list is shared with a handler that may open or
// close a dialog while a message is offered, so the walk takes a copy of the
// handles first.
int is_modeless_message(MSG *m) {
  if (!modeless_list || !modeless_list->head) return 0;
  for (item_node *n = modeless_list->head; n; n = n->next) {
    HWND h = *(HWND *)n->item;
    if (IsWindow(h) && IsDialogMessageA(h, m)) return 1;
  }
  return 0;
}

void raise_pending() {
  if (pending_signal) {
    int sig = pending_signal;
    // Cleared before raising, because a signal handler may pump messages again or not return at
    // all; the same signal would then be raised twice.
    pending_signal = 0;
    raise(sig);
  }
}

void exit_message_loop() {
  MSG m;
  // GetMessageA gives 0 for WM_QUIT and -1 for an error; both end the loop.
  while (GetMessageA(&m, 0, 0, 0) > 0) {
    if (translate_accelerators(&m) || is_modeless_message(&m)) continue;
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

}  // namespace

// The program's entry point: the stack the system hands over is only 4-byte
// aligned.
extern "C" __attribute__((noreturn, force_align_arg_pointer)) void window_entry(void) {
  window_start();
  for (;;) {
  }
}

extern "C" void window_start(void) {
  HINSTANCE inst = GetModuleHandleA(0);
  STARTUPINFOA si;
  memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  GetStartupInfoA(&si);
  // wShowWindow means something only when the flag is set. Only a minimised, inactive start is
  // passed on as such; a request like SW_HIDE becomes SW_SHOWDEFAULT.
  int show = (si.dwFlags & STARTF_USESHOWWINDOW) && si.wShowWindow == SW_SHOWMINNOACTIVE ? SW_SHOWMINNOACTIVE
                                                                                         : SW_SHOWDEFAULT;
  m_winmode.instance = inst;
  m_winmode.show = show;
  app.instance = inst;
  app.show = show;
  m_premain = window_init_app;
  _main();
}

int window_init_app(void) {
  for (int fd = 0; fd < 3 && fd < m_fdcount; ++fd) m_fdtab[fd] = INVALID_HANDLE_VALUE;
  app.instance = (HINSTANCE)m_winmode.instance;
  app.previous = 0;
  app.show = m_winmode.show;
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  set_app_name();
  if (!register_window_class(1)) return 0;
  load_3d_controls();
  HWND w = create_main_window();
  // Tested before the handle, since the default callback also returns null and that must not count
  // as a failed start.
  if (window_no_callback) return 1;
  // A callback that made no window has reported why; going on would run the
  // editor without a terminal.
  if (!w || !IsWindow(w)) return 0;
  main_window = w;
  return 1;
}

// Returns nonzero on success, but 1 rather than the atom when the class already exists, so test
// the result only against zero.
ATOM register_window_class(int icon) {
  WNDCLASSA wc;
  if (app.previous || GetClassInfoA(app.instance, window_class_name, &wc)) return 1;
  memset(&wc, 0, sizeof wc);
  wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_OWNDC | CS_BYTEALIGNCLIENT | CS_BYTEALIGNWINDOW;
  wc.lpfnWndProc = window_proc;
  wc.cbClsExtra = 4;
  wc.cbWndExtra = 4;
  wc.hInstance = app.instance;
  wc.hIcon = LoadIconA(app.instance, MAKEINTRESOURCEA(icon));
  wc.hCursor = LoadCursorA(0, IDC_ARROW);
  wc.hbrBackground = (HBRUSH)5;
  wc.lpszClassName = window_class_name;
  return RegisterClassA(&wc);
}

HWND create_window(const window_spec *s, int update, int show) {
  HWND h = CreateWindowExA(0, window_class_name, s->title, s->style, s->x, s->y, s->width, s->height, s->parent,
                           s->menu, app.instance, s->param);
  if (h && IsWindow(h)) {
    ShowWindow(h, show);
    // Without update the pending paint is cancelled, so the caller has to draw the first contents
    // itself.
    if (update) UpdateWindow(h);
    else ValidateRect(h, 0);
  }
  return h;
}

int install_handlers(HWND hwnd, void (*init)(HWND)) {
  handler_table *old = table_of(hwnd);
  if (old) {
    RemovePropA(hwnd, handler_prop);
    free(old);
  }
  // calloc leaves the slots null, which dispatch_handler takes as "not handled".
  handler_table *t = (handler_table *)calloc(1, sizeof *t);
  if (!t) return 0;
  // The property must be set before init runs, because set_handler finds the table through it.
  SetPropA(hwnd, handler_prop, t);
  if (init) init(hwnd);
  return 1;
}

void remove_handlers(HWND hwnd) {
  handler_table *t = (handler_table *)RemovePropA(hwnd, handler_prop);
  free(t);
}

// Returns the handler that was there before, so that a caller can chain to it. Null can also mean
// a slot out of range or a window without a table.
msg_handler set_handler(HWND hwnd, unsigned slot, msg_handler fn) {
  handler_table *t;
  if (slot >= HANDLER_SLOTS || !(t = table_of(hwnd))) return 0;
  msg_handler old = t->slot[slot];
  t->slot[slot] = fn;
  return old;
}

msg_handler get_handler(HWND hwnd, unsigned slot) {
  handler_table *t;
  if (slot >= HANDLER_SLOTS || !(t = table_of(hwnd))) return 0;
  return t->slot[slot];
}

int dispatch_handler(HWND hwnd, unsigned slot, win_message *msg) {
  handler_table *t;
  if (slot >= HANDLER_SLOTS || !(t = table_of(hwnd)) || !t->slot[slot]) return 0;
  // The table is not touched after this call: the handler may destroy its own window, which frees
  // it.
  t->slot[slot](msg);
  return 1;
}

// A name registered before (by another window of the program) keeps its
// index, so every window that registers it is reached through the same slot.
int register_message(HWND hwnd, const char *name, msg_handler fn) {
  UINT n = RegisterWindowMessageA(name);
  if (!n) return -1;
  int i = registered_index(n);
  if (i < 0) {
    if (registered_count >= MAX_REGISTERED) return -1;
    i = registered_count++;
    registered[i] = n;
  }
  set_handler(hwnd, REGISTERED_BASE + (unsigned)i, fn);
  return i;
}

LRESULT CALLBACK window_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_CREATE) {
    // The param of the window_spec arrives here, so it must be null or point to a window_init.
    window_init *wi = (window_init *)((CREATESTRUCTA *)l)->lpCreateParams;
    // Installed before dispatch, so a WM_CREATE handler set by init receives this very message.
    // Earlier messages find no table and get default handling.
    install_handlers(h, wi ? wi->init : 0);
  }
  win_message msg = {h, (uint32_t)w, (uint32_t)l, 0};
  unsigned slot = m;
  // Registered messages have numbers from 0xC000 up, too large to index the table directly; the
  // third name registered uses slot REGISTERED_BASE + 2.
  if (m >= 0xC000) {
    int i = registered_index(m);
    if (i < 0) return DefWindowProcA(h, m, w, l);
    slot = REGISTERED_BASE + (unsigned)i;
  }
  ++window_proc_depth;
  int took = dispatch_handler(h, slot, &msg);
  --window_proc_depth;
  // Removed only after dispatch, so the WM_DESTROY handler still runs; later messages go to
  // DefWindowProcA.
  if (m == WM_DESTROY) remove_handlers(h);
  if (took) return msg.result;
  return DefWindowProcA(h, m, w, l);
}

BOOL CALLBACK dialog_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_INITDIALOG) {
    dialog_init *rec = (dialog_init *)l;
    if (rec && rec->init) install_handlers(h, rec->init);
  }
  win_message msg = {h, (uint32_t)w, (uint32_t)l, 0};
  ++window_proc_depth;
  int took = m < HANDLER_SLOTS ? dispatch_handler(h, m, &msg) : 0;
  --window_proc_depth;
  if (m == WM_DESTROY) {
    remove_handlers(h);
    // Catches a dialog that closes by a way other than destroy_modeless_dialog. Modal dialogs pass
    // here too, though they were never listed.
    list_remove(modeless_list, &h);
  }
  // Tells the dialog manager only whether a handler ran; msg.result is not passed back.
  return took;
}

int modal_dialog(HWND parent, const char *name, void (*init)(HWND), LPARAM value) {
  // The record can live on the stack because DialogBoxParamA returns only after the dialog has
  // ended.
  dialog_init rec = {init, value};
  return DialogBoxParamA(app.instance, name, parent, dialog_proc, (LPARAM)&rec);
}

HWND modeless_dialog(HWND parent, const char *name, void (*init)(HWND), LPARAM value) {
  dialog_init rec = {init, value};
  HWND h = CreateDialogParamA(app.instance, name, parent, dialog_proc, (LPARAM)&rec);
  if (!h || !IsWindow(h)) return 0;
  if (!modeless_list) modeless_list = list_make(compare_bytes);
  if (!modeless_list || !list_push_back(modeless_list, &h, sizeof h)) {
    // An unlisted dialog would get no keyboard navigation from the pump, so it is not kept.
    DestroyWindow(h);
    return 0;
  }
  return h;
}

void destroy_modeless_dialog(HWND hwnd) {
  DestroyWindow(hwnd);
  list_remove(modeless_list, &hwnd);
}

int modeless_count(void) {
  int n = 0;
  if (modeless_list)
    for (item_node *p = modeless_list->head; p; p = p->next) ++n;
  return n;
}

// Pairs are tried in the order added, so the earlier table wins when two share a key. Returns zero
// on failure.
int add_accelerators(HWND hwnd, HACCEL accel) {
  if (!accel_list) accel_list = list_make(compare_bytes);
  accel_pair p = {hwnd, accel};
  return accel_list && list_push_back(accel_list, &p, sizeof p);
}

int notice_box(const char *format, ...) {
  char *buf = (char *)malloc(2048);
  if (!buf) return 0;
  va_list ap;
  va_start(ap, format);
  vsnprintf(buf, 2048, format, ap);
  va_end(ap);
  MessageBoxA(0, buf, "ZEB Notice", MB_OK);
  free(buf);
  return pump_messages();
}

int pump_messages(void) { return pump_messages_until(0, 0); }

// Handles what is queued without waiting for more. done is asked before each message and can stop
// the pump early; a null done means until the queue is empty.
int pump_messages_until(int (*done)(void *), void *arg) {
  if (pump_suspended) return 0;
  MSG m;
  // Peeking without removal leaves WM_QUIT queued, where exit_message_loop can still find it and
  // end.
  while (!(done && done(arg)) && PeekMessageA(&m, 0, 0, 0, PM_NOREMOVE)) {
    if (m.message == WM_QUIT) exit((int)m.wParam);
    if (!PeekMessageA(&m, 0, 0, 0, PM_REMOVE)) break;
    // The second peek may fetch a different message from the first, so the test is repeated.
    if (m.message == WM_QUIT) exit((int)m.wParam);
    if (pump_filter && pump_filter(&m)) {
      raise_pending();
      continue;
    }
    if (translate_accelerators(&m) || is_modeless_message(&m)) continue;
    TranslateMessage(&m);
    DispatchMessageA(&m);
    raise_pending();
  }
  // A signal key that reached a window through a sent message.
  raise_pending();
  // Runs once per call, even if no message came, but not while the pump is suspended.
  if (pump_display_hook) pump_display_hook();
  return 0;
}

void window_exit(void) {
  // The loop waits for WM_QUIT, which only a window can bring.
  if (run_loop_at_exit && main_window && IsWindow(main_window)) exit_message_loop();
  // Must precede freeing the lists: destroying the window also destroys dialogs it owns, and their
  // WM_DESTROY still uses modeless_list.
  if (main_window && IsWindow(main_window)) DestroyWindow(main_window);
  main_window = 0;
  list_free(modeless_list);
  modeless_list = 0;
  list_free(accel_list);
  accel_list = 0;
  unload_3d_controls();
}

extern "C" void m_exithook(int) { window_exit(); }

void minimize_main_window(int) {
  if (main_window && IsWindow(main_window)) ShowWindow(main_window, SW_MINIMIZE);
}
