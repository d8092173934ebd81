// Numbers shared by the layer's test program and its resources.
#pragma once

#define IDM_MAIN 100
#define IDA_MAIN 100
#define IDI_MAIN 1
#define IDB_GLYPH 300
#define IDD_TEST 200
#define IDD_MISSING 299

// File menu
#define CM_NEWCHILD 101
#define CM_DIALOG 102
#define CM_MISSING 103
#define CM_PRINTEMF 104
#define CM_PRINT 105
#define CM_APPONLY 201
#define CM_SHARED 202
#define CM_FOCUSED 203
#define CM_NOBODY 204
#define CM_REFUSED 205
#define CM_TICKED 206
#define CM_SELFDESTROY 207
#define CM_THROW 208

// Tool bar buttons
#define CM_TOOL 301
#define CM_TOOLNOBODY 302
#define CM_TOOLLATCH 303

// Dialog controls
#define IDC_COMBO 211
#define IDC_CHECK 212
#define IDC_DIGITS 213

// Child controls
#define IDC_MEASURED 10
#define IDC_REMOVE 11
#define IDC_FOCUSLIST 12
#define IDC_REPORT 13

// Frame decorations
#define IDW_TOOLBAR 501
#define IDW_STATUS 502
