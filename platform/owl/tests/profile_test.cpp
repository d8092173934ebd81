// Profiles: strings cut to their buffers, long and binary lines read
// without overrun, integers, writing and reading back.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "check.h"
#include "owl/profile.h"

// Writes a profile by hand and checks what Profile reads from its section S, then writes section T
// through the class and reads it back. The file is deleted at the end, and the status is 1 if a
// check failed.
int main() {
  char dir[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, dir);
  std::string path = std::string(dir) + "\\owl_profile_test.ini";
  // A line of 100,000 characters and one of binary bytes.
  FILE *f = fopen(path.c_str(), "wb");
  fputs("[S]\r\nlong=", f);
  for (int i = 0; i < 100000; ++i) fputc('a' + i % 26, f);
  fputs("\r\nbin=", f);
  // Starts at 1 and leaves out the two line-end bytes, so the other 253 values stay on one line.
  for (int i = 1; i < 256; ++i)
    if (i != '\r' && i != '\n') fputc(i, f);
  fputs("\r\nnum=  42abc\r\nneg=-7\r\n", f);
  fclose(f);

  owl::Profile p("S", path.c_str());
  char small[8];
  memset(small, 'X', sizeof small);
  int n = p.GetString("long", small, sizeof small);
  CHECK_EQ_INT(n, 7);
  // Compares eight bytes, so the terminating zero after the seven letters is checked too.
  CHECK(memcmp(small, "abcdefg", 8) == 0);
  char guard[40];
  memset(guard, 'Z', sizeof guard);
  n = p.GetString("bin", guard, 32);
  CHECK(n <= 31);
  CHECK(guard[31] == 0);
  // The byte just past the 32 offered must keep its fill.
  CHECK(guard[32] == 'Z');
  CHECK_EQ_INT(p.GetInt("num", 5), 42);
  CHECK_EQ_INT(p.GetInt("neg", 5), -7);
  CHECK_EQ_INT(p.GetInt("absent", 5), 5);
  n = p.GetString("absent", small, sizeof small, "dflt");
  CHECK(!strcmp(small, "dflt"));
  CHECK_EQ_INT(p.GetString("absent", small, 0), 0);

  owl::Profile w("T", path.c_str());
  CHECK(w.WriteString("k", "v 1"));
  CHECK(w.WriteInt("i", -12));
  w.Flush();
  char back[16];
  w.GetString("k", back, sizeof back);
  CHECK(!strcmp(back, "v 1"));
  CHECK_EQ_INT(w.GetInt("i", 0), -12);
  DeleteFileA(path.c_str());
  return check::failures ? 1 : 0;
}
