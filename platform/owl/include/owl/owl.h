// The window-class layer: everything at once.
#pragma once

#include "owl/commdlg.h"
#include "owl/dialog.h"
#include "owl/frame.h"
#include "owl/gadget.h"
#include "owl/gdi.h"
#include "owl/print.h"
#include "owl/profile.h"
#include "owl/time.h"
#include "owl/window.h"
