// Options/Font: the common font dialog over the edit window's font, with
// the printer's fonts when there is a default printer; the choice goes to
// the edit window and, in points, to quavw.ini.
#include <stdio.h>
#include <string.h>
#include <quavw/console.h>
#include "dlgcommon.h"

namespace {

CHOOSEFONTA choice;
LOGFONTA font;
bool set_up;

// The style label and list have no meaning for the fixed fonts offered.
UINT_PTR CALLBACK font_hook(HWND h, UINT m, WPARAM, LPARAM) {
  if (m == WM_INITDIALOG) {
    ShowWindow(GetDlgItem(h, 1089), SW_HIDE);
    ShowWindow(GetDlgItem(h, 1137), SW_HIDE);
    return TRUE;
  }
  return FALSE;
}

// The default printer from the profile's "windows"/"device" entry:
// name, driver and port separated by commas.
HDC printer_dc() {
  char device[256];
  GetProfileStringA("windows", "device", "", device, sizeof device);
  char *driver = strchr(device, ',');
  if (!driver) return 0;
  *driver++ = 0;
  char *port = strchr(driver, ',');
  if (port) *port++ = 0;
  if (!device[0] || !*driver) return 0;
  return CreateDCA(driver, device, port, 0);
}

}  // namespace

void font_dialog(void) {
  dialog_guard guard;
  if (guard.refused || !edit_window) return;
  if (!set_up) {
    read_font_settings(&font);
    font.lfHeight = points_to_pixels(edit_window, font.lfHeight);
    memset(&choice, 0, sizeof choice);
    choice.lStructSize = sizeof choice;
    choice.hwndOwner = main_window;
    choice.lpLogFont = &font;
    choice.nFontType = REGULAR_FONTTYPE;
    choice.lpfnHook = font_hook;
    set_up = true;
  }
  HDC dc = printer_dc();
  dialog_issued_reset();
  note_issued("fonts of ", dc ? "screen and printer" : "screen");
  choice.hDC = dc;
  choice.Flags = CF_ENABLEHOOK | CF_INITTOLOGFONTSTRUCT | CF_FIXEDPITCHONLY | CF_FORCEFONTEXIST |
                 (dc ? CF_BOTH : CF_SCREENFONTS);
  if (ChooseFontA(&choice) && set_console_font(edit_window, &font)) {
    LOGFONTA saved = font;
    saved.lfHeight = pixels_to_points(edit_window, font.lfHeight);
    write_font_settings(&saved);
    RECT r;
    GetClientRect(edit_window, &r);
    if (resize_console(edit_window, r.right, r.bottom)) resize_editor();
    else InvalidateRect(edit_window, 0, TRUE);
  }
  if (dc) DeleteDC(dc);
}
