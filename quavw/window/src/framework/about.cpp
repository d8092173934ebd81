// The ABOUT dialog: icon, title, version and the program's build stamp.
#include <quavw/framework.h>

const char build_stamp[] = __DATE__ " " __TIME__;

namespace {
enum { STAMP_ITEM = 3844 };

void about_init(win_message *m) { SetDlgItemTextA(m->hwnd, STAMP_ITEM, build_stamp); }

void about_command(win_message *m) {
  if ((m->wparam & 0xFFFF) == IDOK || (m->wparam & 0xFFFF) == IDCANCEL) EndDialog(m->hwnd, IDOK);
}

void about_handlers(HWND h) {
  set_handler(h, WM_INITDIALOG, about_init);
  set_handler(h, WM_COMMAND, about_command);
}
}  // namespace

void about_dialog(HWND parent) { modal_dialog(parent, "ABOUT", about_handlers, 0); }
