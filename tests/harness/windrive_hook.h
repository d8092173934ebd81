// What the window driver and its hook library say to each other.
//
// The driver installs the hook (WH_GETMESSAGE) on a program's thread and
// posts the registered message kHookMessage to one of the thread's windows,
// wParam = the driver's reply window, lParam = (sequence << 4) | operation.
// The hook sees the message when the thread takes it from its queue (so
// everything posted before it has been handled), does the operation in the
// program's own process and answers with WM_COPYDATA to the reply window:
// dwData = the request's lParam, the data as below.
#pragma once

#define WINDRIVE_HOOK_MESSAGE "ZEB_WINDRIVE_HOOK"
#define WINDRIVE_HOOK_PROC "WindriveGetMsg"

enum WindriveHookOp {
  // Answers "pong".
  kHookPing = 1,
  // The menu bar of the window the message was posted to, as a person sees
  // it: WM_INITMENU, then WM_INITMENUPOPUP for each pop-up before its items
  // are read. One line per item: depth, tab, id, tab, flags, tab, text;
  // flags are letters: p pop-up, s separator, g greyed or disabled,
  // c checked, d default. No menu answers an empty text.
  kHookMenu = 2,
  // The window's system menu, the same way.
  kHookSysMenu = 3,
  // Not a request: the answer to the marker key (below), dwData =
  // (scan code << 4) | kHookMarker, no data.
  kHookMarker = 4,
  // The program's GDI handle high-water mark: the highest handle slot that
  // 2,000 new brushes take (freed slots are taken first, so objects the
  // program still holds make it grow), as a decimal number. Wine's
  // GetGuiResources answers 0.
  kHookGdi = 5,
};

// Real input (SendInput) reaches a thread after what was posted to it, so a
// posted request cannot tell when it has been taken. The driver ends its
// input with this key (an unassigned virtual key) pressed and released,
// with a sequence number as its scan code; when the hook sees its release
// it answers the reply window of this class (a message-only window).
#define WINDRIVE_MARKER_KEY 0xE8
#define WINDRIVE_REPLY_CLASS "ZebWindriveReply"
