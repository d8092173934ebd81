// The window classes of the editor's edit fields: ZEBEDITCLASS (^V quoting,
// literal Tab, the class font), ZEBCOMBOCLASS (a combo box whose edit gets
// the command line's keys) and ZEBDLGCLASS (the grey dialog class of the
// command-line bar). The class font is the face "QUAVW" of the font file
// beside the program, else the stock OEM_FIXED_FONT.
#include <stdio.h>
#include <string.h>
#include "main_int.h"

// Registers window classes built on the system's EDIT and COMBOBOX procedures, and a grey dialog
// class, and gives the fields one shared font. The edit class has to come first, since its
// registration saves the base procedure, adds the font file and makes class_font; the combo
// registration calls it for that reason. Messages then go through a procedure here that handles a
// few of them and passes the rest to the saved one. A window property on the edit field remembers
// a pending ^V from one key message to the next.
HFONT class_font;
WNDPROC edit_base_proc, combo_base_proc;

namespace {

const char quote_prop[] = "BREAL";
const char old_proc_prop[] = "OldProc";
char font_path[MAX_PATH + 16];
bool font_added, edit_registered, combo_registered, dialog_registered;
HBRUSH grey_brush;
const COLORREF GREY = 0xC0C0C0;

// Being called at all proves that the face exists, so it sets the caller's int and returns 0 to
// stop the enumeration.
int CALLBACK found_face(const LOGFONTA *, const TEXTMETRICA *, DWORD, LPARAM found) {
  *(int *)found = 1;
  return 0;
}

void make_class_font() {
  if (class_font) return;
  int found = 0;
  HDC dc = GetDC(0);
  EnumFontFamiliesA(dc, "QUAVW", found_face, (LPARAM)&found);
  ReleaseDC(0, dc);
  if (found) {
    LOGFONTA lf;
    memset(&lf, 0, sizeof lf);
    lf.lfHeight = 9;
    lf.lfWeight = FW_DONTCARE;
    lf.lfCharSet = ANSI_CHARSET;
    lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    lf.lfQuality = DEFAULT_QUALITY;
    lf.lfPitchAndFamily = 3;
    strcpy(lf.lfFaceName, "QUAVW");
    class_font = CreateFontIndirectA(&lf);
    if (!class_font) warning_box("Cannot create ZEB font");
  }
  // The handle is null here when the face is missing and also when its creation failed; both cases
  // fall back to the stock font.
  if (!class_font) class_font = (HFONT)GetStockObject(OEM_FIXED_FONT);
}

// The font file by the full path of the program's own directory, so that no
// working directory decides which file is read.
void add_font_file() {
  char dir[MAX_PATH + 1];
  DWORD n = GetModuleFileNameA(0, dir, MAX_PATH);
  // A truncated path fills the buffer and may lack its terminator, so the end is set by hand; dir
  // has one byte more than the size passed.
  dir[n < MAX_PATH ? n : MAX_PATH] = 0;
  char *slash = strrchr(dir, '\\');
  if (slash) slash[1] = 0;
  else dir[0] = 0;
  snprintf(font_path, sizeof font_path, "%squavwf.fon", dir);
  font_added = AddFontResourceA(font_path) > 0;
  if (!font_added) warning_box("Can not register ZEB Font");
}

}  // namespace

// ^V quoting and a literal Tab, shared by both kinds of edit field: true
// when the key was handled here.
bool edit_quoting_char(HWND h, WNDPROC base, WPARAM c) {
  // This is the key after ^V. The ^V character inserted earlier stands just before the caret, so
  // selecting end - 1 to end and replacing it swaps the placeholder for the literal key: with the
  // caret at 5, the range 4 to 5 is replaced.
  if (GetPropA(h, quote_prop)) {
    RemovePropA(h, quote_prop);
    DWORD end = 0;
    CallWindowProcA(base, h, EM_GETSEL, 0, (LPARAM)&end);
    if (end > 0) CallWindowProcA(base, h, EM_SETSEL, end - 1, end);
    char text[2] = {(char)c, 0};
    CallWindowProcA(base, h, EM_REPLACESEL, TRUE, (LPARAM)text);
    return true;
  }
  if (c == '\t') {
    CallWindowProcA(base, h, EM_REPLACESEL, TRUE, (LPARAM) "\t");
    return true;
  }
  if (c == 22) {
    CallWindowProcA(base, h, EM_REPLACESEL, TRUE, (LPARAM) "\x16");
    SetPropA(h, quote_prop, (HANDLE)1);
    return true;
  }
  return false;
}

namespace {

LRESULT CALLBACK edit_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_CREATE: {
      LRESULT r = CallWindowProcA(edit_base_proc, h, m, w, l);
      CallWindowProcA(edit_base_proc, h, WM_SETFONT, (WPARAM)class_font, FALSE);
      return r;
    }
    // Whatever font the sender asks for is replaced by the class font; its redraw flag in l is
    // kept.
    case WM_SETFONT: return CallWindowProcA(edit_base_proc, h, m, (WPARAM)class_font, l);
    case WM_CHAR:
      if (edit_quoting_char(h, edit_base_proc, w)) return 0;
      break;
    case WM_GETDLGCODE: {
      LRESULT r = CallWindowProcA(edit_base_proc, h, m, w, l);
      // While a quoted key is awaited the field claims all keys, or the dialog manager would take
      // Return, Escape and Tab for itself.
      if (GetPropA(h, quote_prop)) r |= DLGC_WANTALLKEYS;
      return r;
    }
    case WM_DESTROY: RemovePropA(h, quote_prop); break;
  }
  return CallWindowProcA(edit_base_proc, h, m, w, l);
}

LRESULT CALLBACK combo_edit_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  WNDPROC old = (WNDPROC)GetPropA(h, old_proc_prop);
  if (!old) return DefWindowProcA(h, m, w, l);
  switch (m) {
    // The command-line keys belong to the bar's combo box; in a dialog's
    // combo box Return and Escape keep their dialog meaning.
    case WM_CHAR:
      if (GetParent(h) == command_line_combo() ? command_line_char(h, old, w) : edit_quoting_char(h, old, w))
        return 0;
      break;
    case WM_GETDLGCODE:
      if (GetParent(h) == command_line_combo() || GetPropA(h, quote_prop))
        return CallWindowProcA(old, h, m, w, l) | DLGC_WANTALLKEYS;
      break;
    case WM_DESTROY:
      // The original procedure is put back before the message is passed on, so messages after
      // WM_DESTROY no longer come here, where the property is gone.
      SetWindowLongA(h, GWL_WNDPROC, (LONG)old);
      RemovePropA(h, old_proc_prop);
      RemovePropA(h, quote_prop);
      return CallWindowProcA(old, h, m, w, l);
  }
  return CallWindowProcA(old, h, m, w, l);
}

LRESULT CALLBACK combo_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_CREATE: {
      LRESULT r = CallWindowProcA(combo_base_proc, h, m, w, l);
      if (r == -1) return r;
      // The low two bits of the style hold the combo type. Of the three types, the plain drop-down
      // list has no edit child to subclass.
      DWORD style = (DWORD)GetWindowLongA(h, GWL_STYLE) & 3;
      if (style == CBS_SIMPLE || style == CBS_DROPDOWN) {
        HWND edit = GetWindow(h, GW_CHILD);
        if (edit) {
          // The property is stored before the procedure is swapped, because combo_edit_proc falls
          // back to DefWindowProcA when it finds none.
          SetPropA(edit, old_proc_prop, (HANDLE)GetWindowLongA(edit, GWL_WNDPROC));
          SetWindowLongA(edit, GWL_WNDPROC, (LONG)combo_edit_proc);
        }
      }
      CallWindowProcA(combo_base_proc, h, WM_SETFONT, (WPARAM)class_font, FALSE);
      return r;
    }
    case WM_SETFONT: return 0;
    case WM_MOVE: CallWindowProcA(combo_base_proc, h, CB_SHOWDROPDOWN, FALSE, 0); break;
  }
  return CallWindowProcA(combo_base_proc, h, m, w, l);
}

LRESULT CALLBACK dialog_class_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORLISTBOX: return (LRESULT)grey_brush;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
      // Text is drawn on the device context's background colour, which has to match the brush or
      // labels would stand in boxes of another colour.
      SetBkColor((HDC)w, GREY);
      return (LRESULT)grey_brush;
  }
  return DefDlgProcA(h, m, w, l);
}

}  // namespace

int register_edit_class(HINSTANCE instance) {
  WNDCLASSA wc;
  // This fills wc with the system class's values, so only the fields that differ are set below.
  if (!GetClassInfoA(0, "EDIT", &wc)) return 0;
  edit_base_proc = wc.lpfnWndProc;
  if (!edit_registered) {
    add_font_file();
    wc.lpfnWndProc = edit_proc;
    wc.hInstance = instance;
    wc.lpszClassName = "ZEBEDITCLASS";
    wc.style &= ~0x4000u;  // not CS_GLOBALCLASS
    if (!RegisterClassA(&wc)) return 0;
    edit_registered = true;
  }
  make_class_font();
  return 1;
}

int register_combo_class(HINSTANCE instance) {
  if (!register_edit_class(instance)) return 0;
  if (combo_registered) return 1;
  WNDCLASSA wc;
  if (!GetClassInfoA(0, "COMBOBOX", &wc)) return 0;
  combo_base_proc = wc.lpfnWndProc;
  wc.lpfnWndProc = combo_proc;
  wc.hInstance = instance;
  wc.lpszClassName = "ZEBCOMBOCLASS";
  wc.style &= ~0x4000u;
  if (!RegisterClassA(&wc)) return 0;
  combo_registered = true;
  return 1;
}

int register_dialog_class(HINSTANCE instance) {
  if (dialog_registered) return 1;
  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  // When the instance already has this class, its brush is taken over, as dialog_class_proc hands
  // grey_brush out for the controls.
  if (GetClassInfoA(instance, "ZEBDLGCLASS", &wc)) {
    grey_brush = wc.hbrBackground;
    dialog_registered = true;
    return 1;
  }
  if (!grey_brush) grey_brush = CreateSolidBrush(GREY);
  wc.lpfnWndProc = dialog_class_proc;
  // A class that uses DefDlgProcA must reserve DLGWINDOWEXTRA bytes, 30 on 32-bit Windows, for the
  // dialog manager.
  wc.cbWndExtra = 30;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(0, IDC_ARROW);
  wc.hbrBackground = grey_brush;
  wc.lpszClassName = "ZEBDLGCLASS";
  if (!RegisterClassA(&wc)) return 0;
  dialog_registered = true;
  return 1;
}

void release_edit_font(void) {
  if (font_added) RemoveFontResourceA(font_path);
  font_added = false;
  // The stock font belongs to the system, so only a font created here is deleted.
  if (class_font && class_font != (HFONT)GetStockObject(OEM_FIXED_FONT)) DeleteObject(class_font);
  class_font = 0;
}

int edit_font_file_added(void) { return font_added; }
