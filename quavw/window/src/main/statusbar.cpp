// The status bar at the bottom of the main window: three sunken panes of
// text (position, mode, messages) on a raised grey bar.
#include <stdlib.h>
#include <string.h>
#include "main_int.h"

namespace {

const char bar_prop[] = "StatusBar";
const COLORREF FACE = 0xC0C0C0, SHADOW = 0x808080, HIGHLIGHT = 0xFFFFFF;

struct pane {
  int width;  // characters
  RECT frame, text_rect;
  char *text;
  COLORREF text_colour, back_colour;
  UINT format;
  int bk_mode;
  // Set when set_pane_text_colours changes a pane, cleared once status_bar_flush or
  // status_bar_paint has drawn it.
  int dirty;
};

struct status_bar {
  HFONT font;
  int text_height, char_width;
  HPEN highlight, shadow;
  HBRUSH face;
  int count;
  pane *panes;
  RECT rect;
  int visible;
};

status_bar *bar_of(HWND main) { return main ? (status_bar *)GetPropA(main, bar_prop) : 0; }

void line(HDC dc, HPEN pen, int x0, int y0, int x1, int y1) {
  SelectObject(dc, pen);
  MoveToEx(dc, x0, y0, 0);
  LineTo(dc, x1, y1);
}

// Raised: light left and top, dark right and bottom; sunken the other way.
void frame(HDC dc, status_bar *b, const RECT &r, bool raised) {
  HPEN lt = raised ? b->highlight : b->shadow, rb = raised ? b->shadow : b->highlight;
  // LineTo leaves out its end point, so each side starts on the corner the one before left
  // undrawn, and the four together cover each corner once.
  line(dc, lt, r.left, r.bottom - 1, r.left, r.top);
  line(dc, lt, r.left, r.top, r.right - 1, r.top);
  line(dc, rb, r.right - 1, r.top, r.right - 1, r.bottom - 1);
  line(dc, rb, r.right - 1, r.bottom - 1, r.left, r.bottom - 1);
}

void layout(HWND main, status_bar *b) {
  RECT c;
  GetClientRect(main, &c);
  int h = status_bar_height(main);
  // rect.right is the last pixel column, not one past it; status_bar_paint adds the 1 back before
  // filling.
  b->rect = {0, c.bottom - h, c.right - 1, c.bottom};
  // With a text height of 16 the bar is 28 high and inset is 4, so a frame is 20 high and its
  // text_rect 16, just one line of text.
  int inset = (h - b->text_height - 4) / 2;
  int x = b->char_width / 2;
  for (int i = 0; i < b->count; ++i) {
    pane &p = b->panes[i];
    p.frame = {x, b->rect.top + inset, x + (p.width + 1) * b->char_width, b->rect.bottom - inset};
    // Only the last pane gives way in a narrow window: it is cut to stay 4 pixels inside the bar,
    // and is not widened in a wide one.
    if (i == b->count - 1 && p.frame.right > b->rect.right - 4) p.frame.right = b->rect.right - 4;
    p.text_rect = {p.frame.left + 2, p.frame.top + 2, p.frame.right - 2, p.frame.bottom - 2};
    x = p.frame.right + 4 + b->char_width / 2;
  }
}

void draw_pane(HDC dc, status_bar *b, pane &p) {
  frame(dc, b, p.frame, false);
  RECT r = p.text_rect;
  r.right -= 2;
  // DrawTextA paints the background only behind its characters, so the whole rectangle is filled
  // first; otherwise the end of a longer old text would stay.
  if (p.bk_mode == OPAQUE) {
    HBRUSH br = CreateSolidBrush(p.back_colour);
    FillRect(dc, &p.text_rect, br);
    DeleteObject(br);
  }
  HGDIOBJ old = SelectObject(dc, b->font);
  SetTextColor(dc, p.text_colour);
  SetBkColor(dc, p.back_colour);
  SetBkMode(dc, p.bk_mode);
  // text is null until the pane is first set, which leaves a blank pane. DT_NOPREFIX shows "&" as
  // itself instead of underlining the next letter.
  if (p.text) DrawTextA(dc, p.text, -1, &r, p.format | DT_NOPREFIX);
  SelectObject(dc, old);
}

}  // namespace

// calloc leaves the bar hidden and its panes without text until the setters are called. If memory
// runs out the result is 0 and nothing is attached to the window.
int status_bar_create(HWND main, int count, const int *widths) {
  status_bar *b = (status_bar *)calloc(1, sizeof *b);
  if (!b) return 0;
  b->panes = (pane *)calloc((size_t)count, sizeof(pane));
  if (!b->panes) {
    free(b);
    return 0;
  }
  b->count = count;
  // A stock object, so status_bar_free does not delete it as it does the pens and the brush.
  b->font = (HFONT)GetStockObject(ANSI_VAR_FONT);
  HDC dc = GetDC(main);
  HGDIOBJ old = SelectObject(dc, b->font);
  TEXTMETRICA tm;
  memset(&tm, 0, sizeof tm);
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(main, dc);
  b->text_height = tm.tmHeight;
  b->char_width = tm.tmAveCharWidth + 1;
  b->highlight = CreatePen(PS_SOLID, 1, HIGHLIGHT);
  b->shadow = CreatePen(PS_SOLID, 1, SHADOW);
  b->face = CreateSolidBrush(FACE);
  for (int i = 0; i < count; ++i) {
    b->panes[i].width = widths[i];
    b->panes[i].text_colour = 0;
    b->panes[i].back_colour = FACE;
    b->panes[i].format = DT_LEFT | DT_SINGLELINE | DT_VCENTER;
    b->panes[i].bk_mode = OPAQUE;
  }
  SetPropA(main, bar_prop, b);
  return 1;
}

void status_bar_free(HWND main) {
  // Detaching the record first means that later calls, a second free included, find no bar and
  // return.
  status_bar *b = (status_bar *)RemovePropA(main, bar_prop);
  if (!b) return;
  DeleteObject(b->highlight);
  DeleteObject(b->shadow);
  DeleteObject(b->face);
  for (int i = 0; i < b->count; ++i) free(b->panes[i].text);
  free(b->panes);
  free(b);
}

// Follows from the font alone, so a hidden bar reports the same height as a visible one.
int status_bar_height(HWND main) {
  status_bar *b = bar_of(main);
  return b ? 2 * b->text_height - 4 : 0;
}

void status_bar_set_visible(HWND main, int on) {
  if (status_bar *b = bar_of(main)) b->visible = on;
}

void set_pane_text_colours(HWND main, int index, const char *text, COLORREF fg, COLORREF bg, UINT format) {
  status_bar *b = bar_of(main);
  if (!b || index < 0 || index >= b->count) return;
  pane &p = b->panes[index];
  if (!text) text = "";
  format |= DT_SINGLELINE | DT_VCENTER;
  // format is compared after the forced flags are added, as it is stored that way. A null p.text
  // counts as a change, so even a first empty text marks the pane.
  if (p.text && !strcmp(p.text, text) && p.text_colour == fg && p.back_colour == bg && p.format == format) return;
  // The copy is made before the old text is freed: a failed malloc keeps the old pane whole, and
  // text may point into p.text.
  char *copy = (char *)malloc(strlen(text) + 1);
  if (!copy) return;
  strcpy(copy, text);
  free(p.text);
  p.text = copy;
  p.text_colour = fg;
  p.back_colour = bg;
  p.format = format;
  // Drawn with the next display update, as the edit window's cells are, so
  // that a burst of keys does not draw every position it passes.
  p.dirty = 1;
}

void status_bar_flush(HWND main) {
  status_bar *b = bar_of(main);
  // Dirty marks survive while the bar is hidden or the window minimised, so a later flush still
  // draws those panes.
  if (!b || !b->visible || IsIconic(main)) return;
  HDC dc = 0;
  for (int i = 0; i < b->count; ++i) {
    if (!b->panes[i].dirty) continue;
    if (!dc) {
      // Done once per flush, at the first dirty pane, since the client area may have changed size
      // since the last drawing.
      layout(main, b);
      dc = GetDC(main);
    }
    draw_pane(dc, b, b->panes[i]);
    b->panes[i].dirty = 0;
  }
  if (dc) ReleaseDC(main, dc);
}

void set_pane_text(HWND main, int index, const char *text, UINT format) {
  set_pane_text_colours(main, index, text, 0, FACE, format);
}

int get_pane_text(HWND main, int index, char *buf, int size) {
  status_bar *b = bar_of(main);
  if (!b || index < 0 || index >= b->count || size <= 0) return 0;
  const char *t = b->panes[index].text ? b->panes[index].text : "";
  strncpy(buf, t, (size_t)size - 1);
  // strncpy adds no terminator when it cuts the text: with size 5, "Hello" becomes "Hell" and the
  // result is 4.
  buf[size - 1] = 0;
  return (int)strlen(buf);
}

void status_bar_paint(HWND main, HDC dc) {
  status_bar *b = bar_of(main);
  if (!b) return;
  layout(main, b);
  RECT r = b->rect;
  r.right += 1;
  FillRect(dc, &r, b->face);
  frame(dc, b, r, true);
  for (int i = 0; i < b->count; ++i) {
    draw_pane(dc, b, b->panes[i]);
    // The pane has just been drawn, so the next flush need not repeat it.
    b->panes[i].dirty = 0;
  }
}

// The editor's panes: kept in the window's pane model and on the bar.
void show_pane(int index, int centred) {
  set_pane_text(main_window, index, pane_text[index], centred ? DT_CENTER : DT_LEFT);
}
