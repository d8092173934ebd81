// Numbers of vxsched's resources: commands, strings, pictures, dialogs.
#pragma once

// Menu and accelerator table; the second table holds only F1.
#define IDM_MAIN 100
#define IDA_HELPONLY 1

// Commands (also the numbers of their hint strings).
#define CM_RUN 102
#define CM_TOOLBAR 103
#define CM_SCHEDULE 104
#define CM_PROPERTIES 106
#define CM_HELPSEARCH 108
#define CM_PAUSE 110
#define CM_HELPCONTENTS 998
#define CM_EXIT 24310
#define CM_ADDITEM 24332
#define CM_DELETEITEM 24339
#define CM_NOHANDLER 24353
#define CM_ABOUT 24389

// Strings.
#define IDS_NOSELECTION 36
#define IDS_UNKNOWNERROR 37
#define IDS_NOICONS 38
#define IDS_BADTIME 39
#define IDS_BADDATE 40
#define IDS_BADEXCLUDE 41
#define IDS_BADDATESEL 42
#define IDS_BADINTERVAL 43
#define IDS_TIPFIRST 2000
// The program's own texts.
#define IDS_WRITEFAILED 6600
#define IDS_NOMEMORY 6601

// Icons: the program's own, paused, the clock face.
#define IDI_APP 1
#define IDI_PAUSED 101
#define IDI_CLOCK 102

// Tool-bar pictures: the small ones carry the commands' numbers; the
// icon-and-text ones 1000-1005 and 1007, the text ones 1008-1014.
#define IDB_ICONTEXT_FIRST 1000
#define IDB_TEXT_FIRST 1008

// Dialogs.
#define IDD_SCHEDULE 2
#define IDD_TBOPTIONS 3
#define IDD_ABOUT 22000

// Properties dialog controls.
#define IDC_P_DESCRIPTION 102
#define IDC_P_PROGRAM 103
#define IDC_P_ARGUMENTS 104
#define IDC_P_WORKDIR 105
#define IDC_P_BROWSE 106
#define IDC_P_SCHEDULE 107
#define IDC_P_GROUP 108
#define IDC_P_SPIN 110
#define IDC_P_ICONFILE 111
#define IDC_P_MAXIMIZED 113
#define IDC_P_NORMAL 115
#define IDC_P_MINIMIZED 116
#define IDC_P_ICON 200
#define IDC_HELPBUTTON 998

// Schedule dialog controls.
#define IDC_S_EXBEGIN 100
#define IDC_S_EXEND 101
#define IDC_S_LONGDATE 102
#define IDC_S_SPINEXEND 103
#define IDC_S_SPINEXBEGIN 104
#define IDC_S_SPININTERVAL 105
#define IDC_S_SPININCEND 106
#define IDC_S_SPININCBEGIN 107
#define IDC_S_SPINONCE 108
#define IDC_S_SPINDATE 109
#define IDC_S_INTERVAL 110
#define IDC_S_INCEND 111
#define IDC_S_INCBEGIN 112
#define IDC_S_TIMERECURS 113
#define IDC_S_ONCE 114
#define IDC_S_TIMEONCE 115
#define IDC_S_TIMEGROUP 116
#define IDC_S_MONTHS 117
#define IDC_S_DAYS 118
#define IDC_S_FREQUENCY 119
#define IDC_S_DATE 120
#define IDC_S_DATEONCE 121
#define IDC_S_DAILY 122
#define IDC_S_DATERECURS 123
#define IDC_S_INCGROUP 124
#define IDC_S_EXGROUP 125
#define IDC_S_DATEGROUP 126

// Toolbar Options dialog controls.
#define IDC_T_LOCATION 101
#define IDC_T_TOP 102
#define IDC_T_BOTTOM 103
#define IDC_T_OPTIONS 104
#define IDC_T_ICON 105
#define IDC_T_TEXT 106

// About dialog controls.
#define IDC_A_ICON 100
#define IDC_A_VERSION 22001
#define IDC_A_COPYRIGHT 22002

// The Properties dialog's own message: a look-up failed (wParam the text's
// index).
#define WM_PROPERTIES_INVALID 1690
