// The 3-D control library: bound by its entry points when it is present in
// the system directory, and no error when it is not.
#include <quavw/framework.h>
#include <string.h>

namespace {
HMODULE ctl3d;
typedef BOOL(WINAPI *ctl3d_fn)(HINSTANCE);
}  // namespace

// Loaded by full path from the system directory only, so that a copy lying in
// the working directory is never run.
void load_3d_controls(void) {
  char path[MAX_PATH + 16];
  UINT n = GetSystemDirectoryA(path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return;
  strcpy(path + n, "\\ctl3d32.dll");
  ctl3d = LoadLibraryA(path);
  if (!ctl3d) return;
  ctl3d_fn reg = (ctl3d_fn)GetProcAddress(ctl3d, "Ctl3dRegister");
  if (!reg) return;
  reg(app.instance);
  ctl3d_fn sub = (ctl3d_fn)GetProcAddress(ctl3d, "Ctl3dAutoSubclass");
  if (sub) sub(app.instance);
}

void unload_3d_controls(void) {
  if (!ctl3d) return;
  ctl3d_fn unreg = (ctl3d_fn)GetProcAddress(ctl3d, "Ctl3dUnRegister");
  if (unreg) unreg(app.instance);
  FreeLibrary(ctl3d);
  ctl3d = 0;
}

// Whether the library was found and bound (the test hook reports it).
int ctl3d_loaded(void) { return ctl3d != 0; }
