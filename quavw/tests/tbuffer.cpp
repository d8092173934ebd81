// The edit buffer from inside: line tables across page boundaries, a file
// much larger than a 32-page cache, and the line limit.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include "../../runtime/tests/check.h"
#include "../core/src/core.h"

namespace {

char text[LINE_MAX_TEXT];

// Runs fn and reports whether it ended in a command error.
template <typename F>
bool fails(F fn) {
  jmp_buf saved;
  memcpy(saved, error_jump, sizeof saved);
  bool failed = true;
  if (!setjmp(error_jump)) {
    fn();
    failed = false;
  }
  memcpy(error_jump, saved, sizeof saved);
  return failed;
}

// The buffer against a model of line ids.
int model[2000];
uint32_t model_n;

void model_insert(uint32_t after, int id) {
  memmove(model + after + 1, model + after, (model_n - after) * sizeof(int));
  model[after] = id;
  ++model_n;
}

void model_delete(uint32_t line, uint32_t count) {
  memmove(model + line - 1, model + line - 1 + count, (model_n - (line - 1 + count)) * sizeof(int));
  model_n -= count;
}

void insert(uint32_t after, int id) {
  char s[32];
  snprintf(s, sizeof s, "L%d", id);
  insert_line_offset(after, put_line(s));
  model_insert(after, id);
}

bool same_as_model() {
  if (line_count() != model_n) return false;
  for (uint32_t i = 1; i <= model_n; ++i) {
    get_line(i, text);
    char s[32];
    snprintf(s, sizeof s, "L%d", model[i - 1]);
    if (strcmp(text, s)) return false;
  }
  return true;
}

void page_boundaries() {
  clear_buffer();
  model_n = 0;
  for (int i = 0; i < 600; ++i) insert(line_count(), i);
  CHECK(same_as_model());
  static const uint32_t at[] = {254, 255, 256, 257, 511, 512, 513};
  int id = 1000;
  for (uint32_t a : at) {
    insert(a, id++);
    CHECK(same_as_model());
  }
  for (uint32_t a : at) {
    delete_line(a);
    model_delete(a, 1);
    CHECK(same_as_model());
  }
  // A block of lines across two page boundaries, and undo of it.
  ltsave(250);
  delete_lines(250, 270);
  model_delete(250, 270);
  CHECK(same_as_model());
  CHECK_EQ_INT(undo_swap(), 250);
  CHECK_EQ_INT(line_count(), model_n + 270);
  // A second undo redoes.
  undo_swap();
  CHECK(same_as_model());
  // Marks follow their text through insertions.
  marks[0].offset = line_offset(300);
  get_line(300, text);
  char marked[32];
  strcpy(marked, text);
  for (int i = 0; i < 10; ++i) insert(0, id++);
  int32_t m = find_line(marks[0].offset);
  CHECK_EQ_INT(m, 310);
  get_line((uint32_t)m, text);
  CHECK_EQ_STR(text, marked);
}

// A generated 5 MB file loaded through a 32-page cache reads back exactly.
void big_file() {
  const char *name = "tbuffer-big.txt";
  FILE *fp = fopen(name, "wb");
  const int lines = 100000;
  for (int i = 0; i < lines; ++i) fprintf(fp, "line %06d %040d\n", i, i * 7);
  fclose(fp);
  fp = fopen(name, "rb");
  clear_buffer();
  uint32_t last = load_file(fp, -1, name, 1, 0);
  fclose(fp);
  CHECK_EQ_INT(last, lines);
  CHECK_EQ_INT(line_count(), lines);
  char want[80];
  for (int i = 0; i < lines; i += 997) {
    get_line((uint32_t)i + 1, text);
    snprintf(want, sizeof want, "line %06d %040d", i, i * 7);
    CHECK_EQ_STR(text, want);
  }
  // Delete half, undo, and every line is back in place.
  ltsave(1);
  delete_lines(1, lines / 2);
  CHECK_EQ_INT(line_count(), lines / 2);
  get_line(1, text);
  snprintf(want, sizeof want, "line %06d %040d", lines / 2, lines / 2 * 7);
  CHECK_EQ_STR(text, want);
  undo_swap();
  CHECK_EQ_INT(line_count(), lines);
  bool all = true;
  for (int i = 0; i < lines && all; ++i) {
    get_line((uint32_t)i + 1, text);
    snprintf(want, sizeof want, "line %06d %040d", i, i * 7);
    all = !strcmp(text, want);
  }
  CHECK(all);
  remove(name);
}

// 500000 lines is the limit: one more fails, and nothing is lost.
void lines_limit() {
  const char *name = "tbuffer-limit.txt";
  FILE *fp = fopen(name, "wb");
  for (uint32_t i = 0; i < MAX_LINES + 1; ++i) fputs("x\n", fp);
  fclose(fp);
  fp = fopen(name, "rb");
  clear_buffer();
  CHECK(fails([&] { load_file(fp, -1, name, 1, 0); }));
  fclose(fp);
  CHECK_EQ_INT(line_count(), MAX_LINES);
  CHECK(fails([] { insert_line_offset(line_count(), put_line("y")); }));
  CHECK(fails([] { insert_line_offset(0, put_line("y")); }));
  CHECK_EQ_INT(line_count(), MAX_LINES);
  get_line(MAX_LINES, text);
  CHECK_EQ_STR(text, "x");
  remove(name);
}

}  // namespace

int main() {
  stdin_interactive = 1;
  startup_done = 1;
  strcpy(opt_directory, ".");
  opt_maxbuffers = 40;
  opt_quiet = 1;
  buffer_init();
  if (setjmp(error_jump)) {
    check::out("unexpected command error\n");
    remove_temp_files();
    return 1;
  }
  page_boundaries();
  CHECK_EQ_INT(opt_maxbuffers, 32);
  big_file();
  lines_limit();
  remove_temp_files();
  return CHECK_DONE();
}
