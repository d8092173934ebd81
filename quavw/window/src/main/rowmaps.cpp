// Row maps: which buffer line each screen row shows, so that a click can be
// turned into a line and column.
#include <stdlib.h>
#include "main_int.h"

namespace {
int32_t *row_lines;
int map_rows;
}  // namespace

int alloc_row_maps(void) {
  int rows = LINES > 0 ? LINES : 1;
  int32_t *r = (int32_t *)malloc((size_t)(rows + 1) * sizeof(int32_t));
  int32_t *v = (int32_t *)realloc(visual_state.row_of_line, (size_t)(rows + 1) * sizeof(int32_t));
  if (!r || !v) {
    free(r);
    if (v) visual_state.row_of_line = v;
    return 0;
  }
  visual_state.row_of_line = v;
  for (int i = 0; i <= rows; ++i) r[i] = -1, v[i] = -1;
  free(row_lines);
  row_lines = r;
  map_rows = rows;
  return 1;
}

void free_row_maps(void) {
  free(row_lines);
  row_lines = 0;
  map_rows = 0;
}

// The line's display width starts at 8 under `number`; each time it reaches
// COLS the following row, while within the window, shows the same line.
void map_line_rows(int row, int32_t line, const char *text) {
  if (!row_lines || row < 0 || row >= map_rows) return;
  row_lines[row] = line;
  if (line < 0 || !text) return;
  int last = opt_window > 0 && opt_window <= map_rows ? opt_window - 1 : map_rows - 1;
  int width = opt_number ? 8 : 0, column = 0;
  for (const unsigned char *p = (const unsigned char *)text; *p; ++p) {
    int w = char_width(*p, column);
    column += w;
    width += w;
    if (width >= COLS) {
      if (row >= last) break;
      row_lines[++row] = line;
      width = 0;
    }
  }
}

int32_t row_to_line(int row) {
  if (!row_lines) return -1;
  if (row >= map_rows) row = map_rows - 1;
  for (; row >= 0; --row)
    if (row_lines[row] >= 0) return row_lines[row];
  return -1;
}

int first_row_of_line(int32_t line) {
  for (int r = 0; row_lines && r < map_rows; ++r)
    if (row_lines[r] == line) return r;
  return LINES - 1;
}
