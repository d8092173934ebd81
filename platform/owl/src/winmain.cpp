// The layer's WinMain: keeps the instance, the show state and a copy of the
// command line, then calls the program's OwlMain.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "owl/window.h"

namespace owl {
extern HINSTANCE g_instance;
extern std::string g_cmdLine;
extern int g_cmdShow;
}  // namespace owl

int WINAPI WinMain(HINSTANCE inst, HINSTANCE, LPSTR cmdLine, int show) {
  owl::g_instance = inst;
  owl::g_cmdLine = cmdLine ? cmdLine : "";
  owl::g_cmdShow = show;
  return OwlMain(__argc, __argv);
}
