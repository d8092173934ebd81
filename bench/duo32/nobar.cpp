// duo32 without its tool bar, for the benchmark's window row: the frame's
// BuildToolBar answers no bar, so the program is duo32 in every other way.
#include "toolbar.h"

ZEBTipControlBar *BuildToolBar(owl::Window *) { return nullptr; }
